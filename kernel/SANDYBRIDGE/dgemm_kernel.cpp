// dgemm_kernel and the TRMM kernels of the SANDYBRIDGE set: the 8 x 4
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#include "kernel/shared/gemm_engine_8x4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SANDYBRIDGE_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
SANDYBRIDGE_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
