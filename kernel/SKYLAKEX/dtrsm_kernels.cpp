// The TRSM kernels of the SKYLAKEX double set (kernels.h), 16 x 2 tiles
// (kernel/shared/dtrsm_16x2.h).
#include "kernel/shared/dtrsm_16x2.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_TRSM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
