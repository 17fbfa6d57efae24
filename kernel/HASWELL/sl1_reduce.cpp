// Reductions of the HASWELL single set: nrm2, asum, sum and dot (kernels.h).
#include "kernel/HASWELL/sl1.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_REDUCE(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
