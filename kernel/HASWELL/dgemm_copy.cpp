// GEMM packing copies and the beta kernel of the HASWELL double set
// (kernels.h): inner panels 4 wide, outer panels 8 wide.
#include <cstdint>

#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {

HASWELL_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
