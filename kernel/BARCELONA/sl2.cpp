// Level-2 kernels of the BARCELONA single set.
#include "kernel/PRESCOTT/l2.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/symv_xcopy.h"

namespace TESMIRA_KNS {
BARCELONA_S_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
