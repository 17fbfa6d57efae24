// Double-complex TRSM and TRMM copies and kernels of the CORE2 set
// (kernels.h).
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_Z_TRI(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
