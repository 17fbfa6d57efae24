// ZEN's own double-precision kernels; every other slot of its table holds
// the HASWELL set's kernel, built again with ZEN's flags (kernel/ZEN/target.h).
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
TESMIRA_KERNEL(dasum_k, reduce, double, asum_sse2)
TESMIRA_KERNEL(dgemm_beta, beta, double, gemm_beta_fill<double>)
TESMIRA_KERNEL(dgemm_oncopy, gcopy, double, gemm_ncopy_tiles<HASWELL_DN, double>)
}  // namespace TESMIRA_KNS
