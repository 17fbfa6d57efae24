// The sixteen TRSM packing copies of the HASWELL double set (kernels.h).
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_TRSM_COPIES(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
