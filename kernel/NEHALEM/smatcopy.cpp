// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the NEHALEM single set.
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"

namespace TESMIRA_KNS {
NEHALEM_S_MATCOPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
