// TRMM and TRSM kernels and the triangular and symmetric packing copies of
// the PILEDRIVER double set: BULLDOZER's lines (kernels.h), the TRSM
// kernels LN and RT calling this table's dgemm_kernel slot.
#include "kernel/BULLDOZER/gemm_8x2.h"
#include "kernel/BULLDOZER/trsm_8x2.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)
BULLDOZER_D_TRSM_KERNELS(TESMIRA_SET_KERNEL)
BULLDOZER_D_TRI_COPIES(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
