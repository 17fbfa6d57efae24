// TRSM kernels and TRMM micro-kernels of the HASWELL double-complex set
// (kernels.h). The tail tiles' solves are scalar complex arithmetic, which GCC's
// vectorizers would fuse into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/ctrsm_tiles_v.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
// The full tiles' register solves of the left and right kernels, plain and
// conjugating.
using hsw_ztrsm_left_n = ctrsm_left_z4x2<false>;
using hsw_ztrsm_left_l = ctrsm_left_z4x2<true>;
using hsw_ztrsm_right_n = ctrsm_right_z4x2<false>;
using hsw_ztrsm_right_r = ctrsm_right_z4x2<true>;
HASWELL_Z_TRI_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
