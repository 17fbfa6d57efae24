// The exported Level-2 drivers of the general-matrix families and the kernel
// slots they call, per precision.
//
// Every exported name comes from the variant lists below:
//   ?gemv_thread_L   threaded y += alpha op(A) x, L in n t (real) or
//                    n t r c o u s d (complex)
// Real drivers take alpha by value, complex ones a pointer to (re, im).
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

// X(p, letter, code) in table order: the operation codes of gemv.
#define TESMIRA_GEMV_REAL_VARIANTS(X, p) X(p, n, 0) X(p, t, 1)
#define TESMIRA_GEMV_COMPLEX_VARIANTS(X, p)                              \
  X(p, n, 0) X(p, t, 1) X(p, r, 2) X(p, c, 3) X(p, o, 4) X(p, u, 5)      \
  X(p, s, 6) X(p, d, 7)

// Precision lists: X(p, real type).
#define TESMIRA_L2_REAL_PRECISIONS(X) X(s, float) X(d, double)
#define TESMIRA_L2_COMPLEX_PRECISIONS(X) X(c, float) X(z, double)

#define TESMIRA_GEMV_THREAD_REAL_PARAMS(T)                                  \
  (std::int64_t m, std::int64_t n, T alpha, const T* a, std::int64_t lda,   \
   const T* x, std::int64_t incx, T* y, std::int64_t incy, T* buffer,       \
   int num_threads)
#define TESMIRA_GEMV_THREAD_COMPLEX_PARAMS(T)                               \
  (std::int64_t m, std::int64_t n, const T* alpha, const T* a,              \
   std::int64_t lda, const T* x, std::int64_t incx, T* y, std::int64_t incy, \
   T* buffer, int num_threads)

#define TT_L2_DECL_GEMV(p, l, c, K, T) \
  TESMIRA_API int p##gemv_thread_##l TESMIRA_GEMV_THREAD_##K##_PARAMS(T);
#define TT_L2_DECL_REAL(p, l, c) TT_L2_DECL_GEMV(p, l, c, REAL, TT_L2_T)
#define TT_L2_DECL_COMPLEX(p, l, c) TT_L2_DECL_GEMV(p, l, c, COMPLEX, TT_L2_T)
#define TT_L2_T float
TESMIRA_GEMV_REAL_VARIANTS(TT_L2_DECL_REAL, s)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_L2_DECL_COMPLEX, c)
#undef TT_L2_T
#define TT_L2_T double
TESMIRA_GEMV_REAL_VARIANTS(TT_L2_DECL_REAL, d)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_L2_DECL_COMPLEX, z)
#undef TT_L2_T
#undef TT_L2_DECL_GEMV
#undef TT_L2_DECL_REAL
#undef TT_L2_DECL_COMPLEX

namespace tesmira {

// The Level-2 kernel slots of a precision, as members of target_table
// (gemv[code] by the operation code of gemv), and its threaded gemv drivers
// in code order. K is REAL or COMPLEX.
template <class Pr> struct l2_kernels;
template <class Pr> struct gemv_thread_drivers;

#define TT_L2_GEMV_SLOT(p, l, c) &target_table::p##gemv_##l,
#define TT_L2_GEMV_DRIVER(p, l, c) &p##gemv_thread_##l,
#define TT_L2_FAMILY_REAL tf_gemv
#define TT_L2_FAMILY_COMPLEX tf_cgemv
#define TT_L2_PRECISION(p, T, K)                                              \
  template <> struct l2_kernels<prec_##p> {                                   \
    using gemv_slot = TT_L2_FAMILY_##K<T>* target_table::*;                   \
    static constexpr gemv_slot gemv[] = {                                     \
        TESMIRA_GEMV_##K##_VARIANTS(TT_L2_GEMV_SLOT, p)};                     \
  };                                                                          \
  template <> struct gemv_thread_drivers<prec_##p> {                          \
    using fn = int(*) TESMIRA_GEMV_THREAD_##K##_PARAMS(T);                    \
    static constexpr fn table[] = {                                           \
        TESMIRA_GEMV_##K##_VARIANTS(TT_L2_GEMV_DRIVER, p)};                   \
  };
#define TT_L2_REAL(p, T) TT_L2_PRECISION(p, T, REAL)
#define TT_L2_COMPLEX(p, T) TT_L2_PRECISION(p, T, COMPLEX)
TESMIRA_L2_REAL_PRECISIONS(TT_L2_REAL)
TESMIRA_L2_COMPLEX_PRECISIONS(TT_L2_COMPLEX)
#undef TT_L2_GEMV_SLOT
#undef TT_L2_GEMV_DRIVER
#undef TT_L2_FAMILY_REAL
#undef TT_L2_FAMILY_COMPLEX
#undef TT_L2_PRECISION
#undef TT_L2_REAL
#undef TT_L2_COMPLEX

}  // namespace tesmira
