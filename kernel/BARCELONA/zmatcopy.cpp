// Double-complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the BARCELONA set (zlines.h).
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_Z_MATCOPY(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
