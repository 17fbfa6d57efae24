// GEMM packing copies and the beta kernel of the HASWELL single set
// (kernels.h): inner panels 8 wide, outer panels 4 wide.
#include <cstdint>

#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
