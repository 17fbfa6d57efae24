// The exported serial Level-3 drivers of the GEMM family, named by their
// variants: ?gemm_XY (X = op(A), Y = op(B), letters n t r c) and ?symm_SU /
// ?hemm_SU (side L or R, stored triangle U or L). Every name is produced
// from the variant lists below; each driver has the driver_fn signature.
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
#undef TT_L3_DECL_GEMM
#undef TT_L3_DECL_SYMM
#undef TT_L3_DECL_HEMM
