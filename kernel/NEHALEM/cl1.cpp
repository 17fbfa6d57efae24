// Complex Level-1 kernels of the NEHALEM set (kernels.h).
#include "kernel/NEHALEM/cplx_l1.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
