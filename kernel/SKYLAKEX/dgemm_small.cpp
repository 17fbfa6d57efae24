// Small-matrix permit and kernels of the SKYLAKEX double set (kernels.h).
#include "kernel/shared/gemm_small_lanes.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_SMALL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
