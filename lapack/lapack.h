// The library's own LU drivers, named by precision and variant:
//   ?laswp_plus, ?laswp_minus     row interchanges, ascending / descending
//   ?getf2_k                      unblocked LU on a column range
//   ?getrf_single                 recursive blocked LU on the calling thread
//   ?getrf_parallel               threaded blocked LU with look-ahead
//   ?getrs_X_single, _parallel    solve with the factors, X = N or T (complex
//                                 also R and C)
// Every name comes from the precision lists below; the LU drivers have the
// driver_fn signature, the interchange kernels the thread server's legacy
// call form.
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

// X(p, real type) for the precisions whose LU drivers and entry points are
// built, and the same split into real and complex ones (the complex solve
// drivers add the R and C forms).
#define TESMIRA_LU_REAL_PRECISIONS(X) X(s, float) X(d, double)
#define TESMIRA_LU_COMPLEX_PRECISIONS(X) X(c, float) X(z, double)
#define TESMIRA_LU_PRECISIONS(X) \
  TESMIRA_LU_REAL_PRECISIONS(X) TESMIRA_LU_COMPLEX_PRECISIONS(X)
// X(p, real type, reals per element) for the interchange kernels, which
// move whole elements and need no kernel slot.
#define TESMIRA_LASWP_PRECISIONS(X) \
  X(s, float, 1) X(d, double, 1) X(c, float, 2) X(z, double, 2)

#define TT_LASWP_REAL_PARAMS(T)                                             \
  (std::int64_t n, std::int64_t k1, std::int64_t k2, T alpha, T * a,        \
   std::int64_t lda, T * b, std::int64_t ldb, const int* ipiv,              \
   std::int64_t incx, T* buffer)
#define TT_LASWP_CPLX_PARAMS(T)                                             \
  (std::int64_t n, std::int64_t k1, std::int64_t k2, T alpha_r, T alpha_i,  \
   T * a, std::int64_t lda, T * b, std::int64_t ldb, const int* ipiv,       \
   std::int64_t incx, T* buffer)
#define TT_LASWP_PARAMS_1(T) TT_LASWP_REAL_PARAMS(T)
#define TT_LASWP_PARAMS_2(T) TT_LASWP_CPLX_PARAMS(T)

#define TT_LASWP_DECL(p, T, c)                                 \
  TESMIRA_API int p##laswp_plus TT_LASWP_PARAMS_##c(T);        \
  TESMIRA_API int p##laswp_minus TT_LASWP_PARAMS_##c(T);
TESMIRA_LASWP_PRECISIONS(TT_LASWP_DECL)
#undef TT_LASWP_DECL

#define TT_LU_DRIVER_PARAMS                                     \
  (tesmira::driver_args * args, tesmira::index_range * range_m, \
   tesmira::index_range * range_n, void* pack_a, void* pack_b,  \
   std::int64_t part_index)
#define TT_LU_SOLVE_DECL(p, X)                                  \
  TESMIRA_API int p##getrs_##X##_single TT_LU_DRIVER_PARAMS;    \
  TESMIRA_API int p##getrs_##X##_parallel TT_LU_DRIVER_PARAMS;
#define TT_LU_DECL(p, Real)                                      \
  TESMIRA_API int p##getf2_k TT_LU_DRIVER_PARAMS;               \
  TESMIRA_API int p##getrf_single TT_LU_DRIVER_PARAMS;          \
  TESMIRA_API int p##getrf_parallel TT_LU_DRIVER_PARAMS;        \
  TT_LU_SOLVE_DECL(p, N) TT_LU_SOLVE_DECL(p, T)
#define TT_LU_DECL_C(p, Real) TT_LU_SOLVE_DECL(p, R) TT_LU_SOLVE_DECL(p, C)
TESMIRA_LU_PRECISIONS(TT_LU_DECL)
TESMIRA_LU_COMPLEX_PRECISIONS(TT_LU_DECL_C)
#undef TT_LU_DECL
#undef TT_LU_DECL_C
#undef TT_LU_SOLVE_DECL
