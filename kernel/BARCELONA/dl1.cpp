// Level-1 kernels of the BARCELONA double set.
#include "kernel/BARCELONA/dl1.h"
#include "kernel/PRESCOTT/sl1.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"

namespace TESMIRA_KNS {
BARCELONA_D_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// sdsdot_k: the same code as dsdot_k (PRESCOTT's: each product of the two
// values widened to double, summed in double), exported under its own name;
// no slot holds it (the sdsdot entry points go through the dsdot_k slot).
extern "C" TESMIRA_VISIBLE TF_dsdot_RET(float) TESMIRA_KNAME(sdsdot_k) TF_dsdot_PARAMS(float) {
  TESMIRA_KNS::simd::sse_clear_upper();
  return prescott::dsdot TF_dsdot_ARGS;
}
}  // namespace TESMIRA_KNS
