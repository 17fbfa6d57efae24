// GEMM packing copies and the beta kernel of the SKYLAKEX single set
// (kernels.h): inner panels 16 wide, outer panels 4 wide.
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
