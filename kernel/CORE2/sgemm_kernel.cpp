// sgemm_kernel and the TRMM kernels of the CORE2 set: the 8 x 4
// micro-kernel in passes of four steps and its tiles over triangular
// windows.
#include "kernel/CORE2/gemm_tiles.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_S_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
