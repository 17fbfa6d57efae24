// The four TRMM kernels of the HASWELL double set on 4 x 8 tiles (the code
// is kernel/shared/dtrmm_kernel_4x8.h).
#include "kernel/shared/dtrmm_kernel_4x8.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
