// The GEMM packing copies at widths 4 and 8, the beta and the direct-product
// slots of the NEHALEM single set.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
