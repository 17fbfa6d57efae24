// GEMM, TRMM and TRSM kernels and the packing copies of the PILEDRIVER
// single set: BULLDOZER's, built again for this class (kernels.h).
#include "kernel/BULLDOZER/gemm_8x2.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_S_GEMM(TESMIRA_SET_KERNEL)
BULLDOZER_S_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
