// Threaded rank-1 updates A += alpha x y^T (real: ?ger_thread; complex:
// ?ger_thread_U, _C (y conjugated), _V (x conjugated), _D (both)). The
// columns of A are cut by the even split; a part updates its columns one at
// a time with the axpy slot (axpyc for a conjugated x), scalar alpha y_j or
// alpha conj(y_j), the call made for every column.
//
// A strided x is copied to unit stride in the part's own area first. The
// copy is taken in row blocks of at most 2^20 elements (and never more than
// the worker's area holds), so no length of x can run past the area; each
// element of A still gets one update with the same scalar, so the result
// does not depend on the blocking.
#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"

namespace tesmira {
namespace {

inline constexpr l2_int ger_copy_rows = l2_int(1) << 20;

template <class Pr, int Form> struct ger_thread {
  using R = typename Pr::real;
  static constexpr int comp = Pr::comp;
  static constexpr bool conj_y = (Form & 1) != 0;
  static constexpr bool conj_x = (Form & 2) != 0;

  static int worker(driver_args* args, index_range*, index_range* range_n,
                    void*, void* pack_b, l2_int) {
    const R* x = static_cast<const R*>(args->a);
    const R* y = static_cast<const R*>(args->b);
    R* a = static_cast<R*>(args->c);
    const R* alpha = static_cast<const R*>(args->alpha);
    const l2_int m = args->m, incx = args->lda, incy = args->ldb;
    const l2_int lda = args->ldc;
    l2_int j0 = 0, j1 = args->n;
    if (range_n != nullptr) {
      j0 = range_n->begin;
      j1 = range_n->end;
    }
    l2_int block = m;
    if (incx != 1) {
      const l2_int fit = level2_worker_bytes<Pr>(current_table()) / elem_bytes<Pr>;
      if (block > ger_copy_rows) block = ger_copy_rows;
      if (block > fit && fit > 0) block = fit;
    }
    for (l2_int r0 = 0; r0 < m; r0 += block) {
      const l2_int rows = m - r0 < block ? m - r0 : block;
      const R* xs = x + r0 * incx * comp;
      if (incx != 1) {
        (current_table()->*l2_kernels<Pr>::copy)(rows, xs, incx,
                                         static_cast<R*>(pack_b), 1);
        xs = static_cast<const R*>(pack_b);
      }
      for (l2_int j = j0; j < j1; ++j) {
        const R* yj = y + j * incy * comp;
        R* col = a + (j * lda + r0) * comp;
        if constexpr (Pr::is_complex) {
          const auto s = conj_y ? l2_mul_conj(alpha[0], alpha[1], yj[0], yj[1])
                                : l2_mul(alpha[0], alpha[1], yj[0], yj[1]);
          l2_axpy<Pr, conj_x>(rows, s.re, s.im, xs, 1, col, 1);
        } else {
          l2_axpy<Pr>(rows, alpha[0] * yj[0], R(0), xs, 1, col, 1);
        }
      }
    }
    return 0;
  }

  static int run(l2_int m, l2_int n, const R* alpha, const R* x, l2_int incx,
                 const R* y, l2_int incy, R* a, l2_int lda, R* buffer,
                 int num_threads) {
    if (m <= 0 || n <= 0) return 0;
    driver_args args{};
    args.a = const_cast<R*>(x);
    args.b = const_cast<R*>(y);
    args.c = a;
    args.alpha = const_cast<R*>(alpha);
    args.m = m;
    args.n = n;
    args.lda = incx;
    args.ldb = incy;
    args.ldc = lda;
    level2_job job;
    const int parts =
        level2_even_split(n, level2_parts_cap(num_threads), job.bounds);
    job.run(parts, &worker, &args, false, Pr::mode, buffer);
    return 0;
  }
};

}  // namespace
}  // namespace tesmira

using namespace tesmira;

#define TT_GER_THREAD_REAL(p, T)                                             \
  TESMIRA_API int p##ger_thread TESMIRA_GER_THREAD_PARAMS(REAL, T) {         \
    const T al = alpha;                                                      \
    return ger_thread<prec_##p, 0>::run(m, n, &al, x, incx, y, incy, a, lda, \
                                        buffer, num_threads);                \
  }
#define TT_GER_THREAD_FORM(p, f, c)                                          \
  TESMIRA_API int p##ger_thread_##f TESMIRA_GER_THREAD_PARAMS(COMPLEX,       \
                                                              TT_L2_T) {     \
    return ger_thread<prec_##p, c>::run(m, n, alpha, x, incx, y, incy, a,    \
                                        lda, buffer, num_threads);           \
  }

TESMIRA_L2_REAL_PRECISIONS(TT_GER_THREAD_REAL)
#define TT_L2_T float
TESMIRA_GER_COMPLEX_VARIANTS(TT_GER_THREAD_FORM, c)
#undef TT_L2_T
#define TT_L2_T double
TESMIRA_GER_COMPLEX_VARIANTS(TT_GER_THREAD_FORM, z)
#undef TT_L2_T
