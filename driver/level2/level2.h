// The exported Level-2 drivers of the general-matrix families and the kernel
// slots they call, per precision.
//
// Every exported name comes from the variant lists below:
//   ?gemv_thread_L   threaded y += alpha op(A) x
//   ?gbmv_L          band y += alpha op(A) x, on the calling thread
//   ?gbmv_thread_L   the same, threaded
//                    L in n t (real) or n t r c o u s d (complex): A, A^T,
//                    conj(A), A^H, and the same four on conj(x)
//   ?ger_thread      threaded A += alpha x y^T (real)
//   ?ger_thread_F    complex, F in U (x y^T), C (x y^H), V (conj(x) y^T),
//                    D (conj(x) y^H)
// Real drivers take alpha by value; the serial complex band drivers take it
// as two values (re, im), the threaded complex drivers as a pointer.
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

// X(p, letter, code) in table order: the operation codes of gemv and gbmv.
#define TESMIRA_GEMV_REAL_VARIANTS(X, p) X(p, n, 0) X(p, t, 1)
#define TESMIRA_GEMV_COMPLEX_VARIANTS(X, p)                              \
  X(p, n, 0) X(p, t, 1) X(p, r, 2) X(p, c, 3) X(p, o, 4) X(p, u, 5)      \
  X(p, s, 6) X(p, d, 7)
// X(p, form, code): the complex rank-1 update forms.
#define TESMIRA_GER_COMPLEX_VARIANTS(X, p) \
  X(p, U, 0) X(p, C, 1) X(p, V, 2) X(p, D, 3)

// Precision lists: X(p, real type).
#define TESMIRA_L2_REAL_PRECISIONS(X) X(s, float) X(d, double)
#define TESMIRA_L2_COMPLEX_PRECISIONS(X) X(c, float) X(z, double)

// Scalar parameters: real by value, complex serial as two values, complex
// threaded by pointer.
#define TT_L2_ALPHA_REAL(T) T alpha
#define TT_L2_ALPHA_COMPLEX(T) const T* alpha
#define TT_L2_ALPHA2_REAL(T) T alpha
#define TT_L2_ALPHA2_COMPLEX(T) T alpha_r, T alpha_i

#define TESMIRA_GEMV_THREAD_PARAMS(K, T)                                     \
  (TESMIRA_I64 m, TESMIRA_I64 n, TT_L2_ALPHA_##K(T), const T* a,             \
   TESMIRA_I64 lda, const T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy,    \
   T* buffer, int num_threads)
#define TESMIRA_GBMV_PARAMS(K, T)                                            \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 ku, TESMIRA_I64 kl,             \
   TT_L2_ALPHA2_##K(T), const T* a, TESMIRA_I64 lda, const T* x,             \
   TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T* buffer)
#define TESMIRA_GBMV_THREAD_PARAMS(K, T)                                     \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 ku, TESMIRA_I64 kl,             \
   TT_L2_ALPHA_##K(T), const T* a, TESMIRA_I64 lda, const T* x,              \
   TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T* buffer, int num_threads)
#define TESMIRA_GER_THREAD_PARAMS(K, T)                                      \
  (TESMIRA_I64 m, TESMIRA_I64 n, TT_L2_ALPHA_##K(T), const T* x,             \
   TESMIRA_I64 incx, const T* y, TESMIRA_I64 incy, T* a, TESMIRA_I64 lda,    \
   T* buffer, int num_threads)

// Declarations, one macro per precision kind K (REAL or COMPLEX).
#define TT_L2_DECL_LETTER(p, l, c, K, T)                                      \
  TESMIRA_API int p##gemv_thread_##l TESMIRA_GEMV_THREAD_PARAMS(K, T);        \
  TESMIRA_API int p##gbmv_##l TESMIRA_GBMV_PARAMS(K, T);                      \
  TESMIRA_API int p##gbmv_thread_##l TESMIRA_GBMV_THREAD_PARAMS(K, T);
#define TT_L2_DECL_R(p, l, c) TT_L2_DECL_LETTER(p, l, c, REAL, TT_L2_T)
#define TT_L2_DECL_C(p, l, c) TT_L2_DECL_LETTER(p, l, c, COMPLEX, TT_L2_T)
#define TT_L2_DECL_GER_C(p, f, c) \
  TESMIRA_API int p##ger_thread_##f TESMIRA_GER_THREAD_PARAMS(COMPLEX, TT_L2_T);
#define TT_L2_DECL_REAL(p, T)                    \
  TESMIRA_GEMV_REAL_VARIANTS(TT_L2_DECL_R, p)    \
  TESMIRA_API int p##ger_thread TESMIRA_GER_THREAD_PARAMS(REAL, T);
#define TT_L2_DECL_COMPLEX(p, T)                 \
  TESMIRA_GEMV_COMPLEX_VARIANTS(TT_L2_DECL_C, p) \
  TESMIRA_GER_COMPLEX_VARIANTS(TT_L2_DECL_GER_C, p)
#define TT_L2_T float
TT_L2_DECL_REAL(s, float)
TT_L2_DECL_COMPLEX(c, float)
#undef TT_L2_T
#define TT_L2_T double
TT_L2_DECL_REAL(d, double)
TT_L2_DECL_COMPLEX(z, double)
#undef TT_L2_T
#undef TT_L2_DECL_LETTER
#undef TT_L2_DECL_R
#undef TT_L2_DECL_C
#undef TT_L2_DECL_GER_C
#undef TT_L2_DECL_REAL
#undef TT_L2_DECL_COMPLEX

namespace tesmira {

// The kernel slots a precision's Level-2 drivers call, as members of
// target_table: gemv[code] by the operation code, ger[form] (real: the one
// ger slot; complex: u c v d), and the Level-1 slots of the band and rank-1
// drivers. Complex precisions have dotu/dotc and axpyc besides dot/axpy.
// Then the driver tables by code (or form) that the entry points index.
template <class Pr> struct l2_kernels;
template <class Pr> struct l2_drivers;

#define TT_L2_GEMV_SLOT(p, l, c) &target_table::p##gemv_##l,
#define TT_L2_GEMV_THREAD(p, l, c) &p##gemv_thread_##l,
#define TT_L2_GBMV(p, l, c) &p##gbmv_##l,
#define TT_L2_GBMV_THREAD(p, l, c) &p##gbmv_thread_##l,
#define TT_L2_GER_SLOT(p, f, c) &target_table::p##ger##f##_k,
#define TT_L2_GER_THREAD(p, f, c) &p##ger_thread_##f,

#define TT_L2_DRIVERS(p, T, K)                                                \
  template <> struct l2_drivers<prec_##p> {                                   \
    using gemv_thread_fn = int(*) TESMIRA_GEMV_THREAD_PARAMS(K, T);           \
    using gbmv_fn = int(*) TESMIRA_GBMV_PARAMS(K, T);                         \
    using gbmv_thread_fn = int(*) TESMIRA_GBMV_THREAD_PARAMS(K, T);           \
    using ger_thread_fn = int(*) TESMIRA_GER_THREAD_PARAMS(K, T);             \
    static constexpr gemv_thread_fn gemv_thread[] = {                         \
        TESMIRA_GEMV_##K##_VARIANTS(TT_L2_GEMV_THREAD, p)};                   \
    static constexpr gbmv_fn gbmv[] = {                                       \
        TESMIRA_GEMV_##K##_VARIANTS(TT_L2_GBMV, p)};                          \
    static constexpr gbmv_thread_fn gbmv_thread[] = {                         \
        TESMIRA_GEMV_##K##_VARIANTS(TT_L2_GBMV_THREAD, p)};                   \
    static constexpr ger_thread_fn ger_thread[] = {TT_L2_GER_THREADS_##K(p)}; \
  };
#define TT_L2_GER_THREADS_REAL(p) &p##ger_thread
#define TT_L2_GER_THREADS_COMPLEX(p) \
  TESMIRA_GER_COMPLEX_VARIANTS(TT_L2_GER_THREAD, p)

#define TT_L2_REAL(p, T)                                                 \
  template <> struct l2_kernels<prec_##p> {                              \
    using gemv_slot = tf_gemv<T>* target_table::*;                       \
    using ger_slot = tf_ger<T>* target_table::*;                         \
    static constexpr gemv_slot gemv[] = {                                \
        TESMIRA_GEMV_REAL_VARIANTS(TT_L2_GEMV_SLOT, p)};                 \
    static constexpr ger_slot ger[] = {&target_table::p##ger_k};         \
    static constexpr auto copy = &target_table::p##copy_k;               \
    static constexpr auto scal = &target_table::p##scal_k;               \
    static constexpr auto axpy = &target_table::p##axpy_k;               \
    static constexpr auto dot = &target_table::p##dot_k;                 \
  };                                                                     \
  TT_L2_DRIVERS(p, T, REAL)
#define TT_L2_COMPLEX(p, T)                                              \
  template <> struct l2_kernels<prec_##p> {                              \
    using gemv_slot = tf_cgemv<T>* target_table::*;                      \
    using ger_slot = tf_cger<T>* target_table::*;                        \
    static constexpr gemv_slot gemv[] = {                                \
        TESMIRA_GEMV_COMPLEX_VARIANTS(TT_L2_GEMV_SLOT, p)};              \
    static constexpr ger_slot ger[] = {                                  \
        TESMIRA_GER_COMPLEX_VARIANTS(TT_L2_GER_SLOT_C, p)};              \
    static constexpr auto copy = &target_table::p##copy_k;               \
    static constexpr auto scal = &target_table::p##scal_k;               \
    static constexpr auto axpy = &target_table::p##axpy_k;               \
    static constexpr auto axpyc = &target_table::p##axpyc_k;             \
    static constexpr auto dotu = &target_table::p##dotu_k;               \
    static constexpr auto dotc = &target_table::p##dotc_k;               \
  };                                                                     \
  TT_L2_DRIVERS(p, T, COMPLEX)
// The complex ger slots are named ?geru_k, ?gerc_k, ?gerv_k, ?gerd_k.
#define TT_L2_GER_SLOT_C(p, f, c) TT_L2_GER_SLOT_C_##f(p)
#define TT_L2_GER_SLOT_C_U(p) &target_table::p##geru_k,
#define TT_L2_GER_SLOT_C_C(p) &target_table::p##gerc_k,
#define TT_L2_GER_SLOT_C_V(p) &target_table::p##gerv_k,
#define TT_L2_GER_SLOT_C_D(p) &target_table::p##gerd_k,

TESMIRA_L2_REAL_PRECISIONS(TT_L2_REAL)
TESMIRA_L2_COMPLEX_PRECISIONS(TT_L2_COMPLEX)

#undef TT_L2_GEMV_SLOT
#undef TT_L2_GEMV_THREAD
#undef TT_L2_GBMV
#undef TT_L2_GBMV_THREAD
#undef TT_L2_GER_SLOT
#undef TT_L2_GER_THREAD
#undef TT_L2_DRIVERS
#undef TT_L2_GER_THREADS_REAL
#undef TT_L2_GER_THREADS_COMPLEX
#undef TT_L2_REAL
#undef TT_L2_COMPLEX
#undef TT_L2_GER_SLOT_C
#undef TT_L2_GER_SLOT_C_U
#undef TT_L2_GER_SLOT_C_C
#undef TT_L2_GER_SLOT_C_V
#undef TT_L2_GER_SLOT_C_D

// Shared by the band and rank-1 drivers: complex products in the order the
// drivers fix. mul: (ar xr - ai xi, ar xi + ai xr); mul_conj: alpha conj(x)
// = (ar xr + ai xi, ai xr - ar xi).
using l2_int_t = std::int64_t;

template <class R> struct l2_complex {
  R re, im;
};
template <class R> inline l2_complex<R> l2_mul(R ar, R ai, R xr, R xi) {
  return {ar * xr - ai * xi, ar * xi + ai * xr};
}
template <class R> inline l2_complex<R> l2_mul_conj(R ar, R ai, R xr, R xi) {
  return {ar * xr + ai * xi, ai * xr - ar * xi};
}

// y += s x through the axpy slot (Conj: the axpyc slot, s conj(x)), s =
// (sr, si); the imaginary part is not used for real data.
template <class Pr, bool Conj = false>
inline void l2_axpy(l2_int_t len, typename Pr::real sr, typename Pr::real si,
                    const typename Pr::real* x, l2_int_t incx,
                    typename Pr::real* y, l2_int_t incy) {
  using R = typename Pr::real;
  const target_table* t = current_table();
  if constexpr (Pr::is_complex) {
    const auto slot = Conj ? t->*l2_kernels<Pr>::axpyc : t->*l2_kernels<Pr>::axpy;
    slot(len, 0, 0, sr, si, const_cast<R*>(x), incx, y, incy, nullptr, 0,
         nullptr);
  } else {
    (t->*l2_kernels<Pr>::axpy)(len, 0, 0, sr, const_cast<R*>(x), incx, y,
                               incy, nullptr, 0, nullptr);
  }
}

// y[0..len) := 0 through the scal slot: a zero scale with flag 0 stores
// zeros without reading y, so no NaN left in a buffer survives.
template <class Pr>
inline void l2_clear(l2_int_t len, typename Pr::real* y) {
  using R = typename Pr::real;
  const target_table* t = current_table();
  if constexpr (Pr::is_complex)
    (t->*l2_kernels<Pr>::scal)(len, 0, 0, R(0), R(0), y, 1, nullptr, 0,
                               nullptr, 0, nullptr);
  else
    (t->*l2_kernels<Pr>::scal)(len, 0, 0, R(0), y, 1, nullptr, 0, nullptr, 0,
                               nullptr);
}

}  // namespace tesmira
