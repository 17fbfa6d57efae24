// The value and index searches of the HASWELL double set (kernels.h).
#include "kernel/shared/l1_search.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_SEARCH(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
