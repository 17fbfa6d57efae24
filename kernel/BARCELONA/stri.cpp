// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the BARCELONA
// single set.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
BARCELONA_S_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
