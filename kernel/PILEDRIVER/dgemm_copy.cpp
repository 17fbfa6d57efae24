// GEMM packing copies and the beta kernel of the PILEDRIVER double set:
// BULLDOZER's lines (kernels.h).
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
