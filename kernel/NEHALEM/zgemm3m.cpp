// Complex 3M micro-kernel and copies of the NEHALEM set (kernels.h).
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_Z_3M(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
