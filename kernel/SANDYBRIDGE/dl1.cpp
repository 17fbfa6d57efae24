// Level-1 kernels of the SANDYBRIDGE double set (kernels.h).
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SANDYBRIDGE_D_LEVEL1(TESMIRA_SET_KERNEL)
SANDYBRIDGE_D_DSDOT(TESMIRA_SDSDOT_KERNEL)
}  // namespace TESMIRA_KNS
