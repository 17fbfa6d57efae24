// The direct-product slots of the HASWELL single set (kernels.h).
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_DIRECT(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
