// The exported 3M drivers: the serial ?gemm3m_XY (X, Y letters n t r c of
// op(A), op(B)), ?symm3m_SU and ?hemm3m_SU (side L or R, stored triangle U
// or L) in single and double complex, and their threaded twins
// ?gemm3m_thread_XY, ?symm3m_thread_SU, ?hemm3m_thread_SU. Every name comes
// from the variant lists of level3.h; each has the driver_fn signature.
#pragma once
#include "driver/level3/level3.h"

#define TT_L3_DECL_3M(p, fam, v) TESMIRA_API int p##fam##_##v TESMIRA_DRIVER_PARAMS;
#define TT_L3_DECL_GEMM3M(p, v, ta, tb) \
  TT_L3_DECL_3M(p, gemm3m, v) TT_L3_DECL_3M(p, gemm3m_thread, v)
#define TT_L3_DECL_SYMM3M(p, v, s, u)                                     \
  TT_L3_DECL_3M(p, symm3m, v) TT_L3_DECL_3M(p, symm3m_thread, v)          \
  TT_L3_DECL_3M(p, hemm3m, v) TT_L3_DECL_3M(p, hemm3m_thread, v)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM3M, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM3M, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM3M, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM3M, z)
#undef TT_L3_DECL_3M
#undef TT_L3_DECL_GEMM3M
#undef TT_L3_DECL_SYMM3M
