// The TRSM kernels of the SKYLAKEX single set on 16 x 4 tiles
// (kernel/shared/strsm_16x4.h) and its TRSM, TRMM and SYMM packing copies,
// 16 and 4 wide (kernels.h).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/strsm_16x4.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
