// Double-complex Level-2 kernels of the PRESCOTT set (zlines.h).
#include "kernel/PRESCOTT/zl2.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
PRESCOTT_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
