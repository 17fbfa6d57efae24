// The single-complex GEMM micro-kernels of the SKYLAKEX set (kernels.h): the
// complex engine at 8 x 2 over 512-bit vectors, 8-column groups, 16 x 8
// main tiles.
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
