// The GEMM packing copies through the MMX registers and the beta of the
// BARCELONA double set.
#include "kernel/BARCELONA/mmx_copy.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_D_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
