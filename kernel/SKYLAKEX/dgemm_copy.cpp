// GEMM packing copies and the beta kernel of the SKYLAKEX double set
// (kernels.h): inner panels 16 wide, outer panels 2 wide (the t form walked
// by source rows, kernel/shared/tcopy_pair_rows.h).
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/tcopy_pair_rows.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
