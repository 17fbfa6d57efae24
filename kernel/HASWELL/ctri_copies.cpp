// TRSM and TRMM packing copies of the HASWELL single-complex set (kernels.h).
// GCC's vectorizers would fuse the scalar complex arithmetic of the
// reciprocals into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_C_TRI_COPIES(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
