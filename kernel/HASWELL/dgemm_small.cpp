// Small-matrix permit and kernels of the HASWELL double set (kernels.h);
// batched GEMM reaches them.
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_SMALL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
