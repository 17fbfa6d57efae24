// sgemm_kernel and the TRMM kernels of the PRESCOTT set: the 8 x 4
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#include "kernel/PRESCOTT/gemm_tiles.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
PRESCOTT_S_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
