// Level-1 kernels of the BULLDOZER double set (kernels.h).
#include "kernel/BULLDOZER/dl12.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_D_LEVEL1(TESMIRA_SET_KERNEL)
BULLDOZER_D_DSDOT(TESMIRA_SDSDOT_KERNEL)
}  // namespace TESMIRA_KNS
