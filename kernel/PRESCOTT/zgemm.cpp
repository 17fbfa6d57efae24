// Double-complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the PRESCOTT set (zlines.h).
#include "kernel/PRESCOTT/cgemm_hints.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
PRESCOTT_Z_GEMM_OWN(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
