// The exported drivers and triangle kernels of the symmetric and Hermitian
// rank-k and rank-2k updates, named by their variants: ?syrk_XY, ?herk_XY,
// ?syr2k_XY, ?her2k_XY (X = stored triangle U or L, Y = form N, or T / C
// for the transposed / conjugated form), the threaded ?syrk_thread_XY and
// ?herk_thread_XY, and the triangle kernels ?syrk_kernel_X,
// ?herk_kernel_XY, ?syr2k_kernel_X and ?her2k_kernel_XY. Every name is
// produced from the lists below; drivers have the driver_fn signature.
#pragma once
#include <cstdint>

#include "driver/level3/level3.h"
#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

// X(p, letters, upper, transposed form), in driver-table order (index
// uplo << 1 | form, uplo 0 upper).
#define TESMIRA_SYRK_VARIANTS(X, p) \
  X(p, UN, true, false) X(p, UT, true, true) X(p, LN, false, false) X(p, LT, false, true)
#define TESMIRA_HERK_VARIANTS(X, p) \
  X(p, UN, true, false) X(p, UC, true, true) X(p, LN, false, false) X(p, LC, false, true)
// X(p, triangle letter, upper) for the symmetric triangle kernels.
#define TESMIRA_SYRK_KERNEL_VARIANTS(X, p) X(p, U, true) X(p, L, false)

// X(p) over the precisions of each family.
#define TESMIRA_SYRK_PRECISIONS(X) X(s) X(d) X(c) X(z)
#define TESMIRA_HERK_PRECISIONS(X) X(c) X(z)

#define TT_RK_DECL(p, v, up, tr)                              \
  TESMIRA_API int p##syrk_##v TESMIRA_DRIVER_PARAMS;          \
  TESMIRA_API int p##syr2k_##v TESMIRA_DRIVER_PARAMS;         \
  TESMIRA_API int p##syrk_thread_##v TESMIRA_DRIVER_PARAMS;
#define TT_HK_DECL(p, v, up, tr)                              \
  TESMIRA_API int p##herk_##v TESMIRA_DRIVER_PARAMS;          \
  TESMIRA_API int p##her2k_##v TESMIRA_DRIVER_PARAMS;         \
  TESMIRA_API int p##herk_thread_##v TESMIRA_DRIVER_PARAMS;
#define TT_RK_DECL_P(p) TESMIRA_SYRK_VARIANTS(TT_RK_DECL, p)
#define TT_HK_DECL_P(p) TESMIRA_HERK_VARIANTS(TT_HK_DECL, p)
TESMIRA_SYRK_PRECISIONS(TT_RK_DECL_P)
TESMIRA_HERK_PRECISIONS(TT_HK_DECL_P)
#undef TT_RK_DECL
#undef TT_HK_DECL
#undef TT_RK_DECL_P
#undef TT_HK_DECL_P

// Triangle kernels: (m, n, k, alpha, pack_a, pack_b, c, ldc, diag_offset)
// and, for rank-2k, a last 32-bit band_flag. Real kernels and the Hermitian
// rank-k kernels take one real alpha; the complex symmetric kernels and the
// Hermitian rank-2k kernels take (alpha_r, alpha_i).
#define TT_RK_REAL_s float
#define TT_RK_REAL_d double
#define TT_RK_REAL_c float
#define TT_RK_REAL_z double
// Alpha parameters of a precision's symmetric kernels, and their values as
// a (real, imaginary) pair.
#define TT_RK_ALPHA_s float alpha
#define TT_RK_ALPHA_d double alpha
#define TT_RK_ALPHA_c float alpha_r, float alpha_i
#define TT_RK_ALPHA_z double alpha_r, double alpha_i
#define TT_RK_ALPHA_PAIR_s alpha, 0.0f
#define TT_RK_ALPHA_PAIR_d alpha, 0.0
#define TT_RK_ALPHA_PAIR_c alpha_r, alpha_i
#define TT_RK_ALPHA_PAIR_z alpha_r, alpha_i

#define TT_RK_TRI_TAIL(p)                                                   \
  const TT_RK_REAL_##p *pack_a, const TT_RK_REAL_##p *pack_b,               \
      TT_RK_REAL_##p *c, std::int64_t ldc, std::int64_t diag_offset
#define TT_RK_SYRK_KERNEL_PARAMS(p)                                          \
  (std::int64_t m, std::int64_t n, std::int64_t k, TT_RK_ALPHA_##p,          \
   TT_RK_TRI_TAIL(p))
#define TT_RK_SYR2K_KERNEL_PARAMS(p)                                         \
  (std::int64_t m, std::int64_t n, std::int64_t k, TT_RK_ALPHA_##p,          \
   TT_RK_TRI_TAIL(p), int band_flag)
#define TT_RK_HERK_KERNEL_PARAMS(p)                                          \
  (std::int64_t m, std::int64_t n, std::int64_t k, TT_RK_REAL_##p alpha,     \
   TT_RK_TRI_TAIL(p))
#define TT_RK_HER2K_KERNEL_PARAMS(p)                                         \
  (std::int64_t m, std::int64_t n, std::int64_t k, TT_RK_REAL_##p alpha_r,   \
   TT_RK_REAL_##p alpha_i, TT_RK_TRI_TAIL(p), int band_flag)

#define TT_RK_DECL_SK(p, x, up)                                           \
  TESMIRA_API int p##syrk_kernel_##x TT_RK_SYRK_KERNEL_PARAMS(p);         \
  TESMIRA_API int p##syr2k_kernel_##x TT_RK_SYR2K_KERNEL_PARAMS(p);
#define TT_RK_DECL_HK(p, v, up, tr)                                       \
  TESMIRA_API int p##herk_kernel_##v TT_RK_HERK_KERNEL_PARAMS(p);         \
  TESMIRA_API int p##her2k_kernel_##v TT_RK_HER2K_KERNEL_PARAMS(p);
#define TT_RK_DECL_SK_P(p) TESMIRA_SYRK_KERNEL_VARIANTS(TT_RK_DECL_SK, p)
#define TT_RK_DECL_HK_P(p) TESMIRA_HERK_VARIANTS(TT_RK_DECL_HK, p)
TESMIRA_SYRK_PRECISIONS(TT_RK_DECL_SK_P)
TESMIRA_HERK_PRECISIONS(TT_RK_DECL_HK_P)
#undef TT_RK_DECL_SK
#undef TT_RK_DECL_HK
#undef TT_RK_DECL_SK_P
#undef TT_RK_DECL_HK_P
