// The forty serial GEMM drivers, sgemm_nn ... zgemm_cc, from one loop.
#include "driver/level3/gemm_loop.h"
#include "driver/level3/level3.h"

using namespace tesmira;

// The op codes are template arguments, fixed for each export, while part_index is handed on to the
// loop with the ranges and packing areas.
#define TT_L3_DEF_GEMM(p, v, ta, tb)                                      \
  TESMIRA_API int p##gemm_##v TESMIRA_DRIVER_PARAMS {                     \
    return level3::gemm_driver<prec_##p, ta, tb>(args, range_m, range_n,  \
                                                 pack_a, pack_b, part_index); \
  }
// Four real variants twice and sixteen complex ones twice make the forty.
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DEF_GEMM, s)
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DEF_GEMM, d)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM, z)
