// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the PILEDRIVER single-complex set (kernels.h):
// BULLDOZER's lines built again for this class where the set names them.
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_C_GEMM(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
