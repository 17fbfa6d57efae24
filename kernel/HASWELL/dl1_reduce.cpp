// Reductions of the HASWELL double set: asum, sum, dot, nrm2 and the
// double-accumulated float dot product (kernels.h).
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_REDUCE(TESMIRA_SET_KERNEL)
HASWELL_D_DSDOT(TESMIRA_SDSDOT_KERNEL)
}  // namespace TESMIRA_KNS
