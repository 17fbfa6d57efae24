// Double-complex Level-2 kernels of the CORE2 set (kernels.h): the
// NEHALEM set's code.
#include "kernel/NEHALEM/cgemv.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
