// The forty threaded GEMM drivers, sgemm_thread_nn ... zgemm_thread_cc, from
// one template; each falls back to the serial driver of the same letters.
#include "driver/level3/gemm_thread.h"

#include "driver/level3/level3_thread.h"

using namespace tesmira;

#define TT_L3_DEF_GEMM_THREAD(p, v, ta, tb)                                \
  TESMIRA_API int p##gemm_thread_##v TESMIRA_DRIVER_PARAMS {               \
    return level3::gemm_thread<prec_##p, level3::gemm_op<prec_##p, ta, tb>, \
                               &p##gemm_##v>(args, range_m, range_n,        \
                                             pack_a, pack_b);               \
  }
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DEF_GEMM_THREAD, s)
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DEF_GEMM_THREAD, d)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM_THREAD, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM_THREAD, z)
