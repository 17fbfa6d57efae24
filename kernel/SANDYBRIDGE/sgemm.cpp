// sgemm_kernel, the TRMM kernels, the GEMM copies and beta of the
// SANDYBRIDGE single set (kernels.h).
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_engine_8x4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SANDYBRIDGE_S_GEMM(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
