// Level-1 kernels of the PRESCOTT double set.
#include "kernel/PRESCOTT/dl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"

namespace TESMIRA_KNS {
PRESCOTT_D_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
