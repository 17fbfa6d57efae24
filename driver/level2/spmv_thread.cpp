// The threaded symmetric and Hermitian packed products y += alpha A x
// (?spmv_thread_U/L, ?hpmv_thread_U/L/V/M). The columns are cut by the
// equal-area rule, from the long-column end (upper: from the last column
// backwards); each part walks its packed columns with alpha 1 into a slice
// of its own in the caller's buffer, over the rows its columns reach, and
// copies the stretch of a strided x it reads into its own work area. The
// calling thread adds the slices in part order and alpha times the sum
// into y.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"

namespace tesmira::level2 {
namespace {

template <class Pr, bool Upper, kind K> struct spmv_thread {
  using R = typename Pr::real;
  using V = vec<Pr>;

  static int worker(driver_args* args, index_range* range_m,
                    index_range* range_n, void*, void* pack_b, i64) {
    const i64 m = args->m, incx = args->ldb;
    const R* ap = static_cast<const R*>(args->a);
    const R* x = static_cast<const R*>(args->b);
    R* slice = static_cast<R*>(args->c) +
               *reinterpret_cast<const i64*>(range_n) * Pr::comp;
    const index_range r = part_range(range_m, m);
    // Rows this part reaches: upper 0..end-1, lower begin..m-1.
    const i64 lo = Upper ? 0 : r.begin, hi = Upper ? r.end : m;
    if (incx != 1) {
      R* copy = static_cast<R*>(pack_b);
      V::copy(hi - lo, x + lo * incx * Pr::comp, incx, V::at(copy, lo), 1);
      x = copy;
    }
    V::zero(hi - lo, V::at(slice, lo));
    packed_columns<Pr, Upper, K, false>(m, r.begin, r.end, V::one(), ap, x, 1,
                                        slice, 1);
    return 0;
  }

  static int run(i64 m, const R* alpha, const R* ap, const R* x, i64 incx,
                 R* y, i64 incy, R* buffer, int num_threads) {
    if (m <= 0) return 0;
    // Slices at k m; part 0's copy of x after the padded slices.
    const i64 stride = ((m + 255) & ~i64(255)) + 16;
    int threads = clamp_threads(num_threads);
    const int fit = parts_that_fit(threads, stride * elem_bytes<Pr>,
                                   m * elem_bytes<Pr>);
    if (fit < threads) threads = fit < 1 ? 1 : fit;
    const cut c = equal_area_cut(m, threads);
    const int parts = c.parts;

    driver_args args{};
    args.a = const_cast<R*>(ap);
    args.b = const_cast<R*>(x);
    args.c = buffer;
    args.m = m;
    args.ldb = incx;
    job j;
    j.fill(parts, &worker, &args, Pr::mode, true);
    j.place(c, m, Upper);
    for (int k = 0; k < parts; ++k) j.offset[k] = k * m;
    j.run(parts, V::at(buffer, parts * stride));

    for (int k = 1; k < parts; ++k) {
      const i64 from = Upper ? 0 : j.range[k].begin;
      const i64 to = Upper ? j.range[k].end : m;
      V::axpy(to - from, V::one(), V::at(buffer, k * m + from), 1,
              V::at(buffer, from), 1);
    }
    V::axpy(m, V::from(alpha), buffer, 1, y, incy);
    return 0;
  }
};

}  // namespace
}  // namespace tesmira::level2

#define TT_SYM_DEF_SPMV_THREAD(p, op, v, up, kd, af)                          \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return ::tesmira::level2::spmv_thread<                                   \
        ::tesmira::prec_##p, up, ::tesmira::level2::kind::kd>::run(          \
        m, TT_SYM_AV_##af(p), ap, x, incx, y, incy, buffer, num_threads);     \
  }
TESMIRA_L2_SPMV_THREAD(TT_SYM_DEF_SPMV_THREAD)
