// Level-2 kernels of the NEHALEM single set.
#include "kernel/NEHALEM/l2.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_S_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
