// Complex Level-2 kernels of the NEHALEM set (kernels.h).
#include "kernel/NEHALEM/cgemv.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_C_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
