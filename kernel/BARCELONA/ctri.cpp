// Single-complex TRSM and TRMM copies and kernels of the BARCELONA set
// (clines.h).
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/BARCELONA/ctri_kernels.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_C_TRI(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
