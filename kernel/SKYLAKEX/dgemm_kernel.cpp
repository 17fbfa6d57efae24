// dgemm_kernel and the TRMM kernels of the SKYLAKEX set: the 16 x 2 AVX-512
// micro-kernel and its tiles over triangular windows.
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
SKYLAKEX_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
