// TRMM kernels of the HASWELL single set on the 8- and 4-wide panels.
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
