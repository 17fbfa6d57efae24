// The GEMM packing copies (the B side through the MMX registers), the beta
// and the direct-product slots of the BARCELONA single set.
#include "kernel/BARCELONA/mmx_copy.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
