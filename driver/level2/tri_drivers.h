// The exported triangular Level-2 drivers and their tables, from one variant
// list. Names: ?trmv_XYZ, ?trsv_XYZ (full storage), ?tpmv_XYZ, ?tpsv_XYZ
// (packed), ?tbmv_XYZ, ?tbsv_XYZ (band) and the threaded products
// ?trmv_thread_XYZ, ?tpmv_thread_XYZ, ?tbmv_thread_XYZ; X the op N, T (and
// for complex data R, C), Y the stored triangle U or L, Z the diagonal U
// (unit, not read) or N. In every table the member of letters XYZ stands at
// diag + 2 uplo + 4 op (diag U 0, N 1; uplo U 0, L 1; op N 0, T 1, R 2, C 3).
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "runtime/precision.h"

// X(p, letters, op, upper, unit) in table order.
#define TT_TRI_DIAG(X, p, t, tc, u, up) \
  X(p, t##u##U, tc, up, true) X(p, t##u##N, tc, up, false)
#define TT_TRI_OP(X, p, t, tc) \
  TT_TRI_DIAG(X, p, t, tc, U, true) TT_TRI_DIAG(X, p, t, tc, L, false)
#define TESMIRA_TRI2_REAL_VARIANTS(X, p) TT_TRI_OP(X, p, N, 0) TT_TRI_OP(X, p, T, 1)
#define TESMIRA_TRI2_COMPLEX_VARIANTS(X, p) \
  TESMIRA_TRI2_REAL_VARIANTS(X, p) TT_TRI_OP(X, p, R, 2) TT_TRI_OP(X, p, C, 3)
// Every precision's variants: X(p, letters, op, upper, unit).
#define TESMIRA_TRI_VARIANTS(X)                                           \
  TESMIRA_TRI2_REAL_VARIANTS(X, s) TESMIRA_TRI2_REAL_VARIANTS(X, d)         \
  TESMIRA_TRI2_COMPLEX_VARIANTS(X, c) TESMIRA_TRI2_COMPLEX_VARIANTS(X, z)

// The families: F(name, parameter list, argument list), R the element type.
#define TT_TRI_P_FULL(R) \
  (std::int64_t n, const R* a, std::int64_t lda, R* x, std::int64_t incx, R* buffer)
#define TT_TRI_P_PACKED(R) \
  (std::int64_t n, const R* a, R* x, std::int64_t incx, R* buffer)
#define TT_TRI_P_BAND(R)                                                      \
  (std::int64_t n, std::int64_t k, const R* a, std::int64_t lda, R* x,       \
   std::int64_t incx, R* buffer)
#define TT_TRI_P_FULL_T(R)                                                    \
  (std::int64_t n, const R* a, std::int64_t lda, R* x, std::int64_t incx,    \
   R* buffer, int num_threads)
#define TT_TRI_P_PACKED_T(R) \
  (std::int64_t n, const R* a, R* x, std::int64_t incx, R* buffer, int num_threads)
#define TT_TRI_P_BAND_T(R)                                                    \
  (std::int64_t n, std::int64_t k, const R* a, std::int64_t lda, R* x,       \
   std::int64_t incx, R* buffer, int num_threads)
#define TT_TRI_A_FULL (n, a, lda, x, incx, buffer)
#define TT_TRI_A_PACKED (n, a, x, incx, buffer)
#define TT_TRI_A_BAND (n, k, a, lda, x, incx, buffer)
#define TT_TRI_A_FULL_T (n, a, lda, x, incx, buffer, num_threads)
#define TT_TRI_A_PACKED_T (n, a, x, incx, buffer, num_threads)
#define TT_TRI_A_BAND_T (n, k, a, lda, x, incx, buffer, num_threads)

#define TT_TRI_T(p) ::tesmira::prec_##p::real
#define TT_TRI_DECL_ONE(fam, shape, p, L) \
  TESMIRA_API int p##fam##_##L TT_TRI_P_##shape(TT_TRI_T(p));

// Declarations of every exported driver.
#define TT_TRI_D_trmv(p, L, op, up, unit) TT_TRI_DECL_ONE(trmv, FULL, p, L)
#define TT_TRI_D_trsv(p, L, op, up, unit) TT_TRI_DECL_ONE(trsv, FULL, p, L)
#define TT_TRI_D_tpmv(p, L, op, up, unit) TT_TRI_DECL_ONE(tpmv, PACKED, p, L)
#define TT_TRI_D_tpsv(p, L, op, up, unit) TT_TRI_DECL_ONE(tpsv, PACKED, p, L)
#define TT_TRI_D_tbmv(p, L, op, up, unit) TT_TRI_DECL_ONE(tbmv, BAND, p, L)
#define TT_TRI_D_tbsv(p, L, op, up, unit) TT_TRI_DECL_ONE(tbsv, BAND, p, L)
#define TT_TRI_D_trmv_thread(p, L, op, up, unit) TT_TRI_DECL_ONE(trmv_thread, FULL_T, p, L)
#define TT_TRI_D_tpmv_thread(p, L, op, up, unit) TT_TRI_DECL_ONE(tpmv_thread, PACKED_T, p, L)
#define TT_TRI_D_tbmv_thread(p, L, op, up, unit) TT_TRI_DECL_ONE(tbmv_thread, BAND_T, p, L)

TESMIRA_TRI_VARIANTS(TT_TRI_D_trmv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_trsv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tpmv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tpsv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tbmv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tbsv)
TESMIRA_TRI_VARIANTS(TT_TRI_D_trmv_thread)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tpmv_thread)
TESMIRA_TRI_VARIANTS(TT_TRI_D_tbmv_thread)

namespace tesmira {

// The driver tables of one precision, in table order.
template <class Pr> struct tri_drivers;
#define TT_TRI_PRECISION(p, VARIANTS)                                         \
  template <> struct tri_drivers<prec_##p> {                                  \
    using R = prec_##p::real;                                                 \
    using full_fn = int(*) TT_TRI_P_FULL(R);                                  \
    using packed_fn = int(*) TT_TRI_P_PACKED(R);                              \
    using band_fn = int(*) TT_TRI_P_BAND(R);                                  \
    using full_t_fn = int(*) TT_TRI_P_FULL_T(R);                              \
    using packed_t_fn = int(*) TT_TRI_P_PACKED_T(R);                          \
    using band_t_fn = int(*) TT_TRI_P_BAND_T(R);                              \
    static constexpr full_fn trmv[] = {VARIANTS(TT_TRI_ROW_trmv, p)};         \
    static constexpr full_fn trsv[] = {VARIANTS(TT_TRI_ROW_trsv, p)};         \
    static constexpr packed_fn tpmv[] = {VARIANTS(TT_TRI_ROW_tpmv, p)};       \
    static constexpr packed_fn tpsv[] = {VARIANTS(TT_TRI_ROW_tpsv, p)};       \
    static constexpr band_fn tbmv[] = {VARIANTS(TT_TRI_ROW_tbmv, p)};         \
    static constexpr band_fn tbsv[] = {VARIANTS(TT_TRI_ROW_tbsv, p)};         \
    static constexpr full_t_fn trmv_thread[] = {                              \
        VARIANTS(TT_TRI_ROW_trmv_thread, p)};                                 \
    static constexpr packed_t_fn tpmv_thread[] = {                            \
        VARIANTS(TT_TRI_ROW_tpmv_thread, p)};                                 \
    static constexpr band_t_fn tbmv_thread[] = {                              \
        VARIANTS(TT_TRI_ROW_tbmv_thread, p)};                                 \
  };
#define TT_TRI_ROW_trmv(p, L, op, up, unit) &p##trmv_##L,
#define TT_TRI_ROW_trsv(p, L, op, up, unit) &p##trsv_##L,
#define TT_TRI_ROW_tpmv(p, L, op, up, unit) &p##tpmv_##L,
#define TT_TRI_ROW_tpsv(p, L, op, up, unit) &p##tpsv_##L,
#define TT_TRI_ROW_tbmv(p, L, op, up, unit) &p##tbmv_##L,
#define TT_TRI_ROW_tbsv(p, L, op, up, unit) &p##tbsv_##L,
#define TT_TRI_ROW_trmv_thread(p, L, op, up, unit) &p##trmv_thread_##L,
#define TT_TRI_ROW_tpmv_thread(p, L, op, up, unit) &p##tpmv_thread_##L,
#define TT_TRI_ROW_tbmv_thread(p, L, op, up, unit) &p##tbmv_thread_##L,
TT_TRI_PRECISION(s, TESMIRA_TRI2_REAL_VARIANTS)
TT_TRI_PRECISION(d, TESMIRA_TRI2_REAL_VARIANTS)
TT_TRI_PRECISION(c, TESMIRA_TRI2_COMPLEX_VARIANTS)
TT_TRI_PRECISION(z, TESMIRA_TRI2_COMPLEX_VARIANTS)

}  // namespace tesmira
