// Level-1 kernels of the NEHALEM double set.
#include "kernel/shared/l1_dot_2lane.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"

namespace TESMIRA_KNS {
NEHALEM_D_LEVEL1(TESMIRA_SSE_SET_KERNEL)
NEHALEM_D_DSDOT(TESMIRA_SSE_SDSDOT_KERNEL)
}  // namespace TESMIRA_KNS
