// Exported LU drivers and the interchange kernels of every
// precision, from the lists of lapack/lapack.h.
#include "lapack/getrf_parallel.h"
#include "lapack/lu_serial.h"

#include "runtime/partition.h"

using namespace tesmira;
using namespace tesmira::lapack;

// alpha, b, ldb and buffer are taken only to fill the legacy call form; the interchanges happen in
// place in a. The last template argument sets the order, and minus undoes plus only when given the
// same k1, k2, ipiv and incx.
#define TT_LASWP_DEF_1(p, T)                                                  \
  TESMIRA_API int p##laswp_plus TT_LASWP_REAL_PARAMS(T) {                     \
    return laswp_rows<T, 1, true>(n, k1, k2, a, lda, ipiv, incx);             \
  }                                                                           \
  TESMIRA_API int p##laswp_minus TT_LASWP_REAL_PARAMS(T) {                    \
    return laswp_rows<T, 1, false>(n, k1, k2, a, lda, ipiv, incx);            \
  }
// Complex kernels take alpha as two reals, hence a separate parameter list. lda still counts
// elements, and laswp_rows doubles it to step in reals.
#define TT_LASWP_DEF_2(p, T)                                                  \
  TESMIRA_API int p##laswp_plus TT_LASWP_CPLX_PARAMS(T) {                     \
    return laswp_rows<T, 2, true>(n, k1, k2, a, lda, ipiv, incx);             \
  }                                                                           \
  TESMIRA_API int p##laswp_minus TT_LASWP_CPLX_PARAMS(T) {                    \
    return laswp_rows<T, 2, false>(n, k1, k2, a, lda, ipiv, incx);            \
  }
// The third list entry is pasted into the macro name, so X(z, double, 2) expands TT_LASWP_DEF_2(z,
// double).
#define TT_LASWP_DEF(p, T, c) TT_LASWP_DEF_##c(p, T)
TESMIRA_LASWP_PRECISIONS(TT_LASWP_DEF)

namespace {

// Has the driver_fn signature so that it can be handed to the thread splitter. Parts share the
// factors and pivots, which they only read, and write only the columns in their range_n.
template <class Pr, int Op>
int getrs_part(driver_args* args, index_range* range_m, index_range* range_n,
               void* pack_a, void* pack_b, std::int64_t) {
  // Vector is false, so even a part one column wide goes through the trsm drivers.
  return getrs_solve<Pr, Op, false>(args, range_m, range_n, pack_a, pack_b);
}

// A solve over many right-hand sides: the columns of B cut among threads,
// each part interchanging and solving its own columns; one right-hand side
// stays on the calling thread, through the triangular Level-2 solves.
template <class Pr, int Op>
int getrs_parallel(driver_args* args, void* pack_a, void* pack_b) {
  // Null ranges mean all columns. Vector = true takes effect only for a single column, so many
  // columns on one thread still use the trsm drivers.
  if (args->n == 1 || args->num_threads <= 1)
    return getrs_solve<Pr, Op, true>(args, nullptr, nullptr, pack_a, pack_b);
  // The extra bit is set only for real T (Op 1); complex precisions pass Pr::mode unchanged for
  // all four forms.
  constexpr int mode = Pr::mode | ((Op & 1) && !Pr::is_complex ? 0x10 : 0);
  gemm_thread_n(mode, args, nullptr, nullptr, &getrs_part<Pr, Op>, pack_a,
                pack_b, args->num_threads);
  // getrs_solve returns 0 on every path, so the parts have no status to collect.
  return 0;
}

}  // namespace

// op must keep its value, since getrs_solve derives the triangle slots from it: N (0) uses 2 then
// 1, T (1) uses 5 then 6. The parallel form ignores the caller's ranges and solves all args->n
// columns.
#define TT_LU_SOLVE_DEF(p, X, op)                                           \
  TESMIRA_API int p##getrs_##X##_single TT_LU_DRIVER_PARAMS {               \
    (void)part_index;                                                       \
    return getrs_single<prec_##p, op>(args, range_m, range_n, pack_a,       \
                                      pack_b);                              \
  }                                                                         \
  TESMIRA_API int p##getrs_##X##_parallel TT_LU_DRIVER_PARAMS {             \
    (void)range_m, (void)range_n, (void)part_index;                         \
    return getrs_parallel<prec_##p, op>(args, pack_a, pack_b);              \
  }
// range_m is dropped because the drivers derive their rows from range_n: the sub-matrix starts at
// (begin, begin) and has m - begin rows.
#define TT_LU_DEF(p, Real)                                                   \
  TESMIRA_API int p##getf2_k TT_LU_DRIVER_PARAMS {                          \
    (void)range_m, (void)pack_a, (void)part_index;                          \
    return getf2<prec_##p>(args, range_n, pack_b);                          \
  }                                                                         \
  TESMIRA_API int p##getrf_single TT_LU_DRIVER_PARAMS {                     \
    (void)range_m, (void)part_index;                                        \
    return getrf_single<prec_##p>(args, range_n, pack_a, pack_b);           \
  }                                                                         \
  TESMIRA_API int p##getrf_parallel TT_LU_DRIVER_PARAMS {                   \
    (void)range_m, (void)part_index;                                        \
    return getrf_parallel<prec_##p>(args, range_n, pack_a, pack_b);         \
  }                                                                         \
  TT_LU_SOLVE_DEF(p, N, 0) TT_LU_SOLVE_DEF(p, T, 1)
// R (2) is even and interchanges before its solves, like N; C (3) is odd and interchanges after
// them, like T.
#define TT_LU_DEF_C(p, Real) TT_LU_SOLVE_DEF(p, R, 2) TT_LU_SOLVE_DEF(p, C, 3)
TESMIRA_LU_PRECISIONS(TT_LU_DEF)
TESMIRA_LU_COMPLEX_PRECISIONS(TT_LU_DEF_C)
