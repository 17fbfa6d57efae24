// dgemm_kernel of the BULLDOZER set: the 8 x 2 micro-kernel with FMA4.
#include "kernel/BULLDOZER/gemm_8x2.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
