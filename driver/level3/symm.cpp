// The twenty-four serial SYMM and HEMM drivers, ssymm_LU ... zhemm_RL: the
// GEMM loop with the symmetric operand packed from its stored triangle.
#include "driver/level3/gemm_loop.h"
#include "driver/level3/level3.h"

using namespace tesmira;

#define TT_L3_DEF_SYMM(p, v, side, uplo)                                     \
  TESMIRA_API int p##symm_##v TESMIRA_DRIVER_PARAMS {                        \
    return level3::symm_driver<prec_##p, side, uplo, false>(                 \
        args, range_m, range_n, pack_a, pack_b, part_index);                 \
  }
#define TT_L3_DEF_HEMM(p, v, side, uplo)                                     \
  TESMIRA_API int p##hemm_##v TESMIRA_DRIVER_PARAMS {                        \
    return level3::symm_driver<prec_##p, side, uplo, true>(                  \
        args, range_m, range_n, pack_a, pack_b, part_index);                 \
  }
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM, s)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM, d)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_HEMM, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_HEMM, z)
