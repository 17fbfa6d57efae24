// Small-matrix kernels of the HASWELL single set.
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_SMALL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
