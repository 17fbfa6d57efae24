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
BARCELONA_D_DSDOT(TESMIRA_SSE_SDSDOT_KERNEL)
}  // namespace TESMIRA_KNS
