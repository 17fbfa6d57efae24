// sgemm_kernel of the HASWELL set: the 8 x 4 micro-kernel over 256-bit
// vectors with FMA3.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/sgemm_kernel_8x4.h"

namespace TESMIRA_KNS {
HASWELL_S_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
