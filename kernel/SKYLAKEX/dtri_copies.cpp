// The TRSM, TRMM and SYMM packing copies of the SKYLAKEX double set
// (kernels.h): inner panels 16 wide, outer panels 2 wide.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_TRI_COPIES(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
