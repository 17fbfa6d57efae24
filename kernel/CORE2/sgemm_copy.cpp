// The GEMM packing copies at widths 8 and 4, the beta and the direct-product
// slots of the CORE2 single set.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
