// TRSM kernels of the HASWELL single set on 8-row and 4-column panels.
#include "kernel/shared/strsm_kernel_8x4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_TRSM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
