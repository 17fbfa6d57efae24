// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the NEHALEM set (kernels.h).
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
NEHALEM_C_GEMM(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
