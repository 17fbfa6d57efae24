// Level-1 kernels of the SKYLAKEX double set in its own orders: sums, dots
// and updates (kernels.h).
#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_REDUCE(TESMIRA_SET_KERNEL)
SKYLAKEX_D_DSDOT(TESMIRA_SDSDOT_KERNEL)
SKYLAKEX_D_UPDATE(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
