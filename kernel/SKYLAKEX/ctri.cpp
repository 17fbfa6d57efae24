// TRSM and TRMM packing copies, TRSM kernels and TRMM micro-kernels of the
// SKYLAKEX single-complex set (kernels.h). The reciprocals of the copies and
// the solves are scalar complex arithmetic, which GCC's vectorizers would
// fuse into multiply-add-subtract instructions even with -ffp-contract=off;
// they are off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
