// The twenty-four threaded SYMM and HEMM drivers, ssymm_thread_LU ...
// zhemm_thread_RL: the threaded GEMM template with the symmetric operand
// packed from its stored triangle; each falls back to its serial twin.
#include "driver/level3/gemm_thread.h"
#include "driver/level3/level3_thread.h"

using namespace tesmira;

#define TT_L3_DEF_SYMM_THREAD(p, v, side, uplo)                              \
  TESMIRA_API int p##symm_thread_##v TESMIRA_DRIVER_PARAMS {                 \
    return level3::gemm_thread<prec_##p,                                     \
                               level3::symm_op<prec_##p, side, uplo, false>, \
                               &p##symm_##v>(args, range_m, range_n, pack_a, \
                                             pack_b);                        \
  }
#define TT_L3_DEF_HEMM_THREAD(p, v, side, uplo)                             \
  TESMIRA_API int p##hemm_thread_##v TESMIRA_DRIVER_PARAMS {                \
    return level3::gemm_thread<prec_##p,                                    \
                               level3::symm_op<prec_##p, side, uplo, true>, \
                               &p##hemm_##v>(args, range_m, range_n,        \
                                             pack_a, pack_b);               \
  }
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM_THREAD, s)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM_THREAD, d)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM_THREAD, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM_THREAD, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_HEMM_THREAD, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_HEMM_THREAD, z)
