// dgemm_kernel of the PILEDRIVER set (kernels.h).
#include "kernel/PILEDRIVER/dgemm_8x3.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
PILEDRIVER_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
