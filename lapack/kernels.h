// What the LAPACK drivers of one precision call: the kernel slots of the
// current table (named by their role, so that one template serves the real
// and the complex forms), the exported triangle kernels of the rank-k
// updates, and the Level-2 and Level-3 drivers called by name.
//
// Roles whose real and complex members differ:
//   dot        (through the Level-1 driver, driver/level1) real: ?dot_k;
//              complex: ?dotc_k (the first vector conjugated), of which the
//              callers use only the real part
//   gemv_nc    y += alpha A conj(x)    (real: ?gemv_n; complex: ?gemv_o)
//   gemv_tc    y += alpha A^T conj(x)  (real: ?gemv_t; complex: ?gemv_u)
//   chol_*     the Cholesky forms: A = U^T U / L L^T, complex U^H U / L L^H
//   lauum_*    the triangle products: U U^T / L^T L, complex U U^H / L^H L
//
// Every wrapper takes real scalars; a complex slot receives (value, 0).
#pragma once
#include <immintrin.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdint>

#include "driver/level1/level1.h"
#include "driver/level2/tri_drivers.h"
#include "driver/level3/level3.h"
#include "driver/level3/syrk.h"
#include "include/tesmira_records.h"
#include "lapack/lapack.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::lapack {

using i64 = std::int64_t;

template <class Pr> struct lapack_slots;

// Members every precision has, with p its letter.
#define TT_LAPACK_COMMON(p)                                                   \
  using R = prec_##p::real;                                                   \
  static constexpr auto gemv_n = &target_table::p##gemv_n;                    \
  static constexpr auto iamax = &target_table::i##p##amax_k;                  \
  static constexpr auto swap = &target_table::p##swap_k;                      \
  static constexpr auto scal = &target_table::p##scal_k;                      \
  static constexpr auto trsm_iltucopy = &target_table::p##trsm_iltucopy;      \
  static constexpr auto trsm_iunncopy = &target_table::p##trsm_iunncopy;      \
  static constexpr auto trsm_oltncopy = &target_table::p##trsm_oltncopy;      \
  static constexpr auto trmm_outncopy = &target_table::p##trmm_outncopy;      \
  static constexpr auto trmm_ilnncopy = &target_table::p##trmm_ilnncopy;      \
  static constexpr auto trsm_LT = &target_table::p##trsm_kernel_LT;           \
  static constexpr auto laswp_plus = &::p##laswp_plus;                        \
  static constexpr auto laswp_minus = &::p##laswp_minus;                      \
  /* index uplo * 2 + diag (uplo U 0, L 1; diag U 0, N 1) */                  \
  static constexpr driver_fn trmm_left_n[4] = {                               \
      &p##trmm_LNUU, &p##trmm_LNUN, &p##trmm_LNLU, &p##trmm_LNLN};            \
  static constexpr driver_fn trsm_right_n[4] = {                              \
      &p##trsm_RNUU, &p##trsm_RNUN, &p##trsm_RNLU, &p##trsm_RNLN};            \
  static constexpr driver_fn gemm_nn = &p##gemm_nn;                           \
  static constexpr auto trmv = tri_drivers<prec_##p>::trmv;                 \
  static constexpr auto trsv = tri_drivers<prec_##p>::trsv;

// The trsm drivers of the left side in driver-table order (index diag +
// 2 uplo + 4 op).
#define TT_LAPACK_TRSM_LEFT(p, op)                                           \
  &p##trsm_L##op##UU, &p##trsm_L##op##UN, &p##trsm_L##op##LU,                \
      &p##trsm_L##op##LN

#define TT_LAPACK_REAL(p)                                                     \
  template <> struct lapack_slots<prec_##p> {                                 \
    TT_LAPACK_COMMON(p)                                                       \
    static constexpr auto gemv_nc = &target_table::p##gemv_n;                 \
    static constexpr auto gemv_tc = &target_table::p##gemv_t;                 \
    static constexpr auto chol_solve_U = &target_table::p##trsm_kernel_LT;    \
    static constexpr auto chol_solve_L = &target_table::p##trsm_kernel_RN;    \
    static constexpr auto lauum_trmm_U = &target_table::p##trmm_kernel_RT;    \
    static constexpr auto lauum_trmm_L = &target_table::p##trmm_kernel_LN;    \
    static constexpr auto chol_update_U = &::p##syrk_kernel_U;                \
    static constexpr auto chol_update_L = &::p##syrk_kernel_L;                \
    static constexpr auto lauum_update_U = &::p##syrk_kernel_U;               \
    static constexpr auto lauum_update_L = &::p##syrk_kernel_L;               \
    static constexpr driver_fn trsm_left[8] = {TT_LAPACK_TRSM_LEFT(p, N),     \
                                               TT_LAPACK_TRSM_LEFT(p, T)};    \
    static constexpr driver_fn chol_trsm_U = &p##trsm_LTUN;                   \
    static constexpr driver_fn chol_trsm_L = &p##trsm_RTLN;                   \
    static constexpr driver_fn chol_rank_U = &p##syrk_UT;              \
    static constexpr driver_fn chol_rank_L = &p##syrk_LN;              \
    static constexpr driver_fn lauum_rank_U = &p##syrk_UN;             \
    static constexpr driver_fn lauum_rank_L = &p##syrk_LT;             \
    static constexpr driver_fn lauum_trmm_U_drv = &p##trmm_RTUN;              \
    static constexpr driver_fn lauum_trmm_L_drv = &p##trmm_LTLN;              \
  };

#define TT_LAPACK_COMPLEX(p)                                                  \
  template <> struct lapack_slots<prec_##p> {                                 \
    TT_LAPACK_COMMON(p)                                                       \
    static constexpr auto gemv_nc = &target_table::p##gemv_o;                 \
    static constexpr auto gemv_tc = &target_table::p##gemv_u;                 \
    static constexpr auto chol_solve_U = &target_table::p##trsm_kernel_LC;    \
    static constexpr auto chol_solve_L = &target_table::p##trsm_kernel_RR;    \
    static constexpr auto lauum_trmm_U = &target_table::p##trmm_kernel_RC;    \
    static constexpr auto lauum_trmm_L = &target_table::p##trmm_kernel_LR;    \
    static constexpr auto chol_update_U = &::p##herk_kernel_UC;               \
    static constexpr auto chol_update_L = &::p##herk_kernel_LN;               \
    static constexpr auto lauum_update_U = &::p##herk_kernel_UN;              \
    static constexpr auto lauum_update_L = &::p##herk_kernel_LC;              \
    static constexpr driver_fn trsm_left[16] = {                              \
        TT_LAPACK_TRSM_LEFT(p, N), TT_LAPACK_TRSM_LEFT(p, T),                 \
        TT_LAPACK_TRSM_LEFT(p, R), TT_LAPACK_TRSM_LEFT(p, C)};                \
    static constexpr driver_fn chol_trsm_U = &p##trsm_LCUN;                   \
    static constexpr driver_fn chol_trsm_L = &p##trsm_RCLN;                   \
    static constexpr driver_fn chol_rank_U = &p##herk_UC;              \
    static constexpr driver_fn chol_rank_L = &p##herk_LN;              \
    static constexpr driver_fn lauum_rank_U = &p##herk_UN;             \
    static constexpr driver_fn lauum_rank_L = &p##herk_LC;             \
    static constexpr driver_fn lauum_trmm_U_drv = &p##trmm_RCUN;              \
    static constexpr driver_fn lauum_trmm_L_drv = &p##trmm_LCLN;              \
  };

TT_LAPACK_REAL(s)
TT_LAPACK_REAL(d)
TT_LAPACK_COMPLEX(c)
TT_LAPACK_COMPLEX(z)
#undef TT_LAPACK_COMMON
#undef TT_LAPACK_TRSM_LEFT
#undef TT_LAPACK_REAL
#undef TT_LAPACK_COMPLEX

// Calls of the slots through their roles. Pointers count reals; the sizes
// and offsets the callers form count elements (times Pr::comp).
template <class Pr> struct lk {
  using R = typename Pr::real;
  using S = lapack_slots<Pr>;
  static constexpr i64 C = Pr::comp;

  // Real part of sum conj(x_i) y_i (real: sum x_i y_i).
  static R dot_re(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    if constexpr (Pr::is_complex)
      return level1::cdot<Pr, true>(current_table(), n, x, incx, y, incy).re;
    else
      return level1::dot<Pr>(current_table(), n, x, incx, y, incy);
  }
  template <class Slot>
  static void gemv(Slot s, i64 m, i64 n, R alpha, const R* a, i64 lda,
                   const R* x, i64 incx, R* y, i64 incy, R* buffer) {
    if constexpr (Pr::is_complex)
      (current_table()->*s)(m, n, 0, alpha, R(0), a, lda, x, incx, y, incy, buffer);
    else
      (current_table()->*s)(m, n, 0, alpha, a, lda, x, incx, y, incy, buffer);
  }
  static i64 iamax(i64 n, const R* x, i64 incx) {
    return (current_table()->*S::iamax)(n, x, incx);
  }
  static void swap(i64 n, R* x, i64 incx, R* y, i64 incy) {
    if constexpr (Pr::is_complex)
      (current_table()->*S::swap)(n, 0, 0, R(0), R(0), x, incx, y, incy, nullptr, 0,
                          nullptr);
    else
      (current_table()->*S::swap)(n, 0, 0, R(0), x, incx, y, incy, nullptr, 0,
                          nullptr);
  }
  // x := (ar, ai) x; an alpha of exactly zero stores zeros.
  static void scal(i64 n, R ar, R ai, R* x, i64 incx) {
    if constexpr (Pr::is_complex)
      (current_table()->*S::scal)(n, 0, 0, ar, ai, x, incx, nullptr, 0, nullptr, 0,
                          nullptr);
    else
      (current_table()->*S::scal)(n, 0, 0, ar, x, incx, nullptr, 0, nullptr, 0,
                          nullptr);
  }
  // x := alpha x by multiplication, for an alpha whose product must stay
  // visible (0 times NaN or infinity is NaN).
  static void multiply(i64 n, R ar, R ai, R* x, i64 incx) {
    for (i64 i = 0; i < n; ++i) {
      R* v = x + i * incx * C;
      if constexpr (Pr::is_complex) {
        const R vr = v[0], vi = v[1];
        v[0] = ar * vr - ai * vi;
        v[1] = ar * vi + ai * vr;
      } else {
        v[0] *= ar;
      }
    }
  }
  // The triangular and GEMM kernels: C op= alpha (pa, pb) with the real
  // alpha given.
  template <class Slot>
  static void tri_kernel(Slot s, i64 m, i64 n, i64 k, R alpha, R* pa, R* pb,
                         R* c, i64 ldc, i64 offset) {
    if constexpr (Pr::is_complex)
      (current_table()->*s)(m, n, k, alpha, R(0), pa, pb, c, ldc, offset);
    else
      (current_table()->*s)(m, n, k, alpha, pa, pb, c, ldc, offset);
  }
  static void gemm(i64 m, i64 n, i64 k, R alpha, const R* pa, const R* pb,
                   R* c, i64 ldc) {
    if constexpr (Pr::is_complex)
      (current_table()->*Pr::gemm_kernel_n)(m, n, k, alpha, R(0), pa, pb, c, ldc);
    else
      (current_table()->*Pr::gemm_kernel)(m, n, k, alpha, pa, pb, c, ldc);
  }
  // The interchange kernels with the library's own increments.
  static void laswp_plus(i64 n, i64 k1, i64 k2, R* a, i64 lda,
                         const int* ipiv) {
    if constexpr (Pr::is_complex)
      S::laswp_plus(n, k1, k2, R(0), R(0), a, lda, nullptr, 0, ipiv, 1,
                    nullptr);
    else
      S::laswp_plus(n, k1, k2, R(0), a, lda, nullptr, 0, ipiv, 1, nullptr);
  }
  static void laswp_minus(i64 n, i64 k1, i64 k2, R* a, i64 lda,
                          const int* ipiv) {
    if constexpr (Pr::is_complex)
      S::laswp_minus(n, k1, k2, R(0), R(0), a, lda, nullptr, 0, ipiv, -1,
                     nullptr);
    else
      S::laswp_minus(n, k1, k2, R(0), a, lda, nullptr, 0, ipiv, -1, nullptr);
  }
};

// Columns a step of the one-thread LU's solve of the rows of U and of the
// upper Cholesky's block row takes: three unroll_n-wide panels, so that the
// triangular kernel has three independent column groups to work on at
// once (one group alone leaves it waiting on the latency of its few
// chains). The groups are packed side by side as one call a group would
// pack them and are solved independently: the results are the same.
inline constexpr i64 solve_step(i64 unroll_n) { return 3 * unroll_n; }

// The reciprocal of the complex number (ar, ai) by the ratio method; an
// unordered comparison (a NaN part) takes the second branch.
template <class R> inline void ratio_reciprocal(R ar, R ai, R* rr, R* ri) {
  if (std::fabs(ar) >= std::fabs(ai)) {
    const R r = ai / ar;
    const R d = R(1) / ((r * r + R(1)) * ar);
    *rr = d;
    *ri = (-r) * d;
  } else {
    const R r = ar / ai;
    const R d = R(1) / ((r * r + R(1)) * ai);
    *rr = r * d;
    *ri = -d;
  }
}

// x := x / (vr, vi) element by element, by the scaled division (the
// reciprocal of a tiny v would overflow).
template <class R>
inline void divide_complex(i64 n, R vr, R vi, R* x) {
  for (i64 i = 0; i < n; ++i) {
    R* v = x + 2 * i;
    const R xr = v[0], xi = v[1];
    if (std::fabs(vr) >= std::fabs(vi)) {
      const R r = vi / vr, d = vr + r * vi;
      v[0] = (xr + xi * r) / d;
      v[1] = (xi - xr * r) / d;
    } else {
      const R r = vr / vi, d = vi + r * vr;
      v[0] = (xr * r + xi) / d;
      v[1] = (xi * r - xr) / d;
    }
  }
}

}  // namespace tesmira::lapack
