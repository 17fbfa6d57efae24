// ZEN's own single-precision kernels; every other slot of its table holds
// the HASWELL set's kernel, built again with ZEN's flags (kernel/ZEN/target.h).
// Its outer copy writes the same panels as HASWELL's and is that kernel.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
TESMIRA_KERNEL(sgemm_beta, beta, float, gemm_beta_fill<float>)
}  // namespace TESMIRA_KNS
