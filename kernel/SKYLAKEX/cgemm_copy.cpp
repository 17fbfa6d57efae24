// Single-complex GEMM packing copies (inner panels 8 wide, outer 2 wide),
// the beta kernel, the SYMM/HEMM copies and the small-matrix kernels of the
// SKYLAKEX set (kernels.h).
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
