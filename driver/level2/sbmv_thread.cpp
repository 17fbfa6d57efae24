// The threaded symmetric and Hermitian band products y += alpha A x
// (?sbmv_thread_U/L, ?hbmv_thread_U/L/V/M). The columns are cut by the
// equal-area rule when the band is wide (n < 2k; upper from the last column
// backwards) and evenly otherwise; each part walks its band columns with
// alpha 1 into a partial vector of n elements, and the calling thread adds
// the partial vectors in part order and alpha times the sum into y.
//
// All partial vectors, and the one unit-stride copy of a strided x that the
// parts share, lie in the caller's buffer, so nothing is read from a
// worker's area after the job and a long band never runs past the buffer:
// the number of parts is lowered until they fit, and when not even one
// does, the serial driver (which then works on the caller's strides) runs.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"

namespace tesmira::level2 {
namespace {

template <class Pr, bool Upper, kind K> struct sbmv_thread {
  using R = typename Pr::real;
  using V = vec<Pr>;

  static int worker(driver_args* args, index_range* range_m,
                    index_range* range_n, void*, void*, i64) {
    const i64 n = args->n, k = args->k, lda = args->lda, incx = args->ldb;
    R* part = static_cast<R*>(args->c) +
              *reinterpret_cast<const i64*>(range_n) * Pr::comp;
    const index_range r = part_range(range_m, n);
    V::zero(n, part);
    band_columns<Pr, Upper, K, false>(n, k, r.begin, r.end, V::one(),
                                      static_cast<const R*>(args->a), lda,
                                      static_cast<const R*>(args->b), incx,
                                      part, 1);
    return 0;
  }

  static int run(i64 n, i64 k, const R* alpha, const R* a, i64 lda,
                 const R* x, i64 incx, R* y, i64 incy, R* buffer,
                 int num_threads) {
    if (n <= 0) return 0;
    const i64 stride = ((n + 255) & ~i64(255)) + 16;
    const i64 x_bytes = incx != 1 ? n * elem_bytes<Pr> : 0;
    int threads = clamp_threads(num_threads);
    const int fit = parts_that_fit(threads, stride * elem_bytes<Pr>, x_bytes);
    if (fit < 1)
      return band_product<Pr, Upper, K>(n, k, alpha, a, lda, x, incx, y, incy,
                                        buffer);
    if (fit < threads) threads = fit;
    const bool wide = n < 2 * k;
    const cut c = wide ? equal_area_cut(n, threads) : even_cut(n, threads);
    const int parts = c.parts;

    if (incx != 1) {
      R* copy = V::at(buffer, parts * stride);
      V::copy(n, x, incx, copy, 1);
      x = copy;
      incx = 1;
    }
    driver_args args{};
    args.a = const_cast<R*>(a);
    args.b = const_cast<R*>(x);
    args.c = buffer;
    args.n = n;
    args.k = k;
    args.lda = lda;
    args.ldb = incx;
    job j;
    j.fill(parts, &worker, &args, Pr::mode, true);
    j.place(c, n, Upper && wide);
    for (int p = 0; p < parts; ++p) j.offset[p] = p * stride;
    j.run(parts, nullptr);

    for (int p = 1; p < parts; ++p)
      V::axpy(n, V::one(), V::at(buffer, p * stride), 1, buffer, 1);
    V::axpy(n, V::from(alpha), buffer, 1, y, incy);
    return 0;
  }
};

}  // namespace
}  // namespace tesmira::level2

#define TT_SYM_DEF_SBMV_THREAD(p, op, v, up, kd, af)                          \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return ::tesmira::level2::sbmv_thread<                                   \
        ::tesmira::prec_##p, up, ::tesmira::level2::kind::kd>::run(          \
        n, k, TT_SYM_AV_##af(p), a, lda, x, incx, y, incy, buffer,            \
        num_threads);                                                        \
  }
TESMIRA_L2_SBMV_THREAD(TT_SYM_DEF_SBMV_THREAD)
