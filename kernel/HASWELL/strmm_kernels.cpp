// TRMM kernels of the HASWELL single set on the 8- and 4-wide panels (the
// code is kernel/shared/strmm_kernel_8x4.h).
#include "kernel/shared/strmm_kernel_8x4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
