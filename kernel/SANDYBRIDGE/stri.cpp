// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the
// SANDYBRIDGE single set (kernels.h).
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SANDYBRIDGE_S_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
