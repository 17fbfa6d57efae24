// dtrsm_kernel_RN of the HASWELL double set with its fused 4 x 8 tile (the
// code is kernel/shared/dtrsm_kernel_rn_4x8.h).
#include "kernel/shared/dtrsm_kernel_rn_4x8.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_TRSM_KERNEL_RN(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
