// sgemm_kernel and the TRMM kernels of the SKYLAKEX single set: the 16 x 4
// AVX-512 micro-kernel and its tiles over triangular windows.
#include "kernel/shared/gemm_engine_16x4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
