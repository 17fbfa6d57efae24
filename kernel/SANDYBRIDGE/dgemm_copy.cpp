// GEMM packing copies and the beta kernel of the SANDYBRIDGE double set
// (kernels.h): inner panels 8 wide, outer panels 4 wide.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SANDYBRIDGE_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
