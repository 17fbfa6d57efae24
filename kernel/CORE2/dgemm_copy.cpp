// The GEMM packing copies at width 4 and the beta of the CORE2 double
// set.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_D_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
