// TRSM kernels LN, LT and RT of the HASWELL double set (kernels.h).
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/trsm_tiles_v.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_TRSM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
