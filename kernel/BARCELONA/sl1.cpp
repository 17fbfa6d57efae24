// Level-1 kernels of the BARCELONA single set.
#include "kernel/HASWELL/sl1.h"
#include "kernel/PRESCOTT/sl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/sasum_sse.h"

namespace TESMIRA_KNS {
BARCELONA_S_LEVEL1(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
