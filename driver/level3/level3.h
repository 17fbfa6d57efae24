// The exported serial Level-3 drivers, named by their variants: ?gemm_XY
// (X = op(A), Y = op(B), letters n t r c), ?symm_SU / ?hemm_SU (side L or R,
// stored triangle U or L) and ?trsm_SXUD / ?trmm_SXUD (side, op(A) letter
// N T R C, stored triangle, diagonal U or N). Every name is produced from the
// variant lists below; each driver has the driver_fn signature.
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

// X(p, letters, transa code, transb code) for precision letter p.
#define TESMIRA_GEMM_REAL_VARIANTS(X, p) \
  X(p, nn, 0, 0) X(p, tn, 1, 0) X(p, nt, 0, 1) X(p, tt, 1, 1)
#define TESMIRA_GEMM_COMPLEX_VARIANTS(X, p)                                \
  X(p, nn, 0, 0) X(p, tn, 1, 0) X(p, rn, 2, 0) X(p, cn, 3, 0)              \
  X(p, nt, 0, 1) X(p, tt, 1, 1) X(p, rt, 2, 1) X(p, ct, 3, 1)              \
  X(p, nr, 0, 2) X(p, tr, 1, 2) X(p, rr, 2, 2) X(p, cr, 3, 2)              \
  X(p, nc, 0, 3) X(p, tc, 1, 3) X(p, rc, 2, 3) X(p, cc, 3, 3)

// X(p, letters, side code, uplo code), in driver-table order.
#define TESMIRA_SYMM_VARIANTS(X, p) \
  X(p, LU, 0, 0) X(p, LL, 0, 1) X(p, RU, 1, 0) X(p, RL, 1, 1)

// X(p, op, letters, side, trans, uplo, diag), in driver-table order (diag
// fastest, then uplo, trans, side): the sixteen real variants of one side,
// the thirty-two complex ones, and both sides.
#define TT_TRI_UPLO_DIAG(X, p, op, S, T, s, t)                               \
  X(p, op, S##T##UU, s, t, 0, 0) X(p, op, S##T##UN, s, t, 0, 1)              \
  X(p, op, S##T##LU, s, t, 1, 0) X(p, op, S##T##LN, s, t, 1, 1)
#define TESMIRA_TRI_REAL_SIDE(X, p, op, S, s) \
  TT_TRI_UPLO_DIAG(X, p, op, S, N, s, 0) TT_TRI_UPLO_DIAG(X, p, op, S, T, s, 1)
#define TESMIRA_TRI_COMPLEX_SIDE(X, p, op, S, s)                             \
  TESMIRA_TRI_REAL_SIDE(X, p, op, S, s)                                      \
  TT_TRI_UPLO_DIAG(X, p, op, S, R, s, 2) TT_TRI_UPLO_DIAG(X, p, op, S, C, s, 3)
#define TESMIRA_TRI_REAL_VARIANTS(X, p, op) \
  TESMIRA_TRI_REAL_SIDE(X, p, op, L, 0) TESMIRA_TRI_REAL_SIDE(X, p, op, R, 1)
#define TESMIRA_TRI_COMPLEX_VARIANTS(X, p, op) \
  TESMIRA_TRI_COMPLEX_SIDE(X, p, op, L, 0)     \
  TESMIRA_TRI_COMPLEX_SIDE(X, p, op, R, 1)
// Every TRSM and TRMM variant of all four precisions.
#define TESMIRA_TRI_ALL_VARIANTS(X)                                          \
  TESMIRA_TRI_REAL_VARIANTS(X, s, trsm) TESMIRA_TRI_REAL_VARIANTS(X, s, trmm) \
  TESMIRA_TRI_REAL_VARIANTS(X, d, trsm) TESMIRA_TRI_REAL_VARIANTS(X, d, trmm) \
  TESMIRA_TRI_COMPLEX_VARIANTS(X, c, trsm)                                   \
  TESMIRA_TRI_COMPLEX_VARIANTS(X, c, trmm)                                   \
  TESMIRA_TRI_COMPLEX_VARIANTS(X, z, trsm)                                   \
  TESMIRA_TRI_COMPLEX_VARIANTS(X, z, trmm)

#define TESMIRA_DRIVER_PARAMS                                   \
  (tesmira::driver_args * args, tesmira::index_range * range_m, \
   tesmira::index_range * range_n, void* pack_a, void* pack_b,  \
   std::int64_t part_index)

// Declarations of sgemm_nn ... zgemm_cc, ssymm_LU ... zsymm_RL and
// chemm_LU ... zhemm_RL.
#define TT_L3_DECL_GEMM(p, v, ta, tb) \
  TESMIRA_API int p##gemm_##v TESMIRA_DRIVER_PARAMS;
#define TT_L3_DECL_SYMM(p, v, s, u) \
  TESMIRA_API int p##symm_##v TESMIRA_DRIVER_PARAMS;
#define TT_L3_DECL_HEMM(p, v, s, u) \
  TESMIRA_API int p##hemm_##v TESMIRA_DRIVER_PARAMS;
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DECL_GEMM, s)
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DECL_GEMM, d)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM, s)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM, d)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_HEMM, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_HEMM, z)
// Declarations of strsm_LNUU ... ztrmm_RCLN.
#define TT_L3_DECL_TRI(p, op, v, s, t, u, d) \
  TESMIRA_API int p##op##_##v TESMIRA_DRIVER_PARAMS;
TESMIRA_TRI_ALL_VARIANTS(TT_L3_DECL_TRI)
#undef TT_L3_DECL_TRI
#undef TT_L3_DECL_GEMM
#undef TT_L3_DECL_SYMM
#undef TT_L3_DECL_HEMM
