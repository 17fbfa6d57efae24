// The threaded full-storage symmetric and Hermitian products y += alpha A x
// (?symv_thread_U/L, ?hemv_thread_U/L/V/M) over the table's symv and hemv
// slots. The columns of the stored triangle are cut into parts of about
// equal area; each part adds its columns' share of A x (alpha 1) into a
// slice of its own in the caller's buffer, through one slot call; the
// calling thread then adds the slices over the rows they reach and adds
// alpha times the sum into y.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"

namespace tesmira::level2 {
namespace {

template <class Pr, bool Upper, kind K> struct symv_thread {
  using R = typename Pr::real;
  using V = vec<Pr>;
  using S = slots<Pr>;

  static constexpr auto slot() {
    if constexpr (K == kind::sym)
      return Upper ? S::symv_u : S::symv_l;
    else if constexpr (K == kind::herm)
      return Upper ? S::hemv_u : S::hemv_l;
    else
      return Upper ? S::hemv_v : S::hemv_m;
  }
  // alpha 1 on the m x m matrix at a.
  static void product(i64 m, i64 offset, const R* a, i64 lda, const R* x,
                      i64 incx, R* y, R* work) {
    if constexpr (Pr::is_complex)
      (current_table()->*slot())(m, offset, R(1), R(0), a, lda, x, incx, y, 1, work);
    else
      (current_table()->*slot())(m, offset, R(1), a, lda, x, incx, y, 1, work);
  }

  // Part [b, e): upper on the leading e x e matrix (its last e - b
  // columns), rows 0..e-1 of the slice; lower on the trailing matrix from
  // (b, b) (its first e - b columns), rows b..m-1.
  static int worker(driver_args* args, index_range* range_m,
                    index_range* range_n, void*, void* pack_b, i64) {
    const i64 m = args->m, lda = args->lda, incx = args->ldb;
    const R* a = static_cast<const R*>(args->a);
    const R* x = static_cast<const R*>(args->b);
    R* slice = static_cast<R*>(args->c) +
               *reinterpret_cast<const i64*>(range_n) * Pr::comp;
    const index_range r = part_range(range_m, m);
    R* work = static_cast<R*>(pack_b);
    if constexpr (Upper) {
      V::zero(r.end, slice);
      product(r.end, r.end - r.begin, a, lda, x, incx, slice, work);
    } else {
      const i64 b = r.begin;
      V::zero(m - b, V::at(slice, b));
      product(m - b, r.end - b, a + b * (lda + 1) * Pr::comp, lda,
              x + b * incx * Pr::comp, incx, V::at(slice, b), work);
    }
    return 0;
  }

  static int run(i64 m, const R* alpha, const R* a, i64 lda, const R* x,
                 i64 incx, R* y, i64 incy, R* buffer, int num_threads) {
    if (m <= 0) return 0;
    // Slices at i m; the calling thread's work area after P padded slices.
    const i64 stride = ((m + 255) & ~i64(255)) + 16;
    int threads = clamp_threads(num_threads);
    const int fit = parts_that_fit(threads, stride * elem_bytes<Pr>, 0);
    if (fit < threads) threads = fit < 1 ? 1 : fit;
    const cut c = symv_cut(m, threads, Upper);
    const int parts = c.parts;

    driver_args args{};
    args.a = const_cast<R*>(a);
    args.b = const_cast<R*>(x);
    args.c = buffer;
    args.m = m;
    args.lda = lda;
    args.ldb = incx;
    job j;
    j.fill(parts, &worker, &args, Pr::mode, true);
    // Entry q holds part q (lower) or part P-1-q (upper), so that the part
    // whose slice spans all m rows runs on this thread.
    i64 s = 0;
    for (int i = 0; i < parts; ++i) {
      const int q = Upper ? parts - 1 - i : i;
      j.range[q] = {s, s + c.width[i]};
      j.offset[q] = i * m;
      s += c.width[i];
    }
    j.run(parts, V::at(buffer, parts * stride));

    // Slice i belongs to entry q as above; the sum collects in the slice of
    // entry 0.
    const int sum = Upper ? parts - 1 : 0;
    R* total = V::at(buffer, sum * m);
    for (int q = 1; q < parts; ++q) {
      const int i = Upper ? parts - 1 - q : q;
      const i64 from = Upper ? 0 : j.range[q].begin;
      const i64 to = Upper ? j.range[q].end : m;
      V::axpy(to - from, V::one(), V::at(buffer, i * m + from), 1,
              V::at(total, from), 1);
    }
    V::axpy(m, V::from(alpha), total, 1, y, incy);
    return 0;
  }
};

}  // namespace
}  // namespace tesmira::level2

#define TT_SYM_DEF_SYMV_THREAD(p, op, v, up, kd, af)                          \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return ::tesmira::level2::symv_thread<                                   \
        ::tesmira::prec_##p, up, ::tesmira::level2::kind::kd>::run(          \
        m, TT_SYM_AV_##af(p), a, lda, x, incx, y, incy, buffer, num_threads); \
  }
TESMIRA_L2_SYMV_THREAD(TT_SYM_DEF_SYMV_THREAD)
