// SYMM packing copies of the HASWELL single set, 8 and 4 wide.
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_SYMM_COPIES(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
