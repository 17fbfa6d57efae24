// Matrix copy, transpose and add of the SKYLAKEX single-complex set; its
// negating and row-interchange packing copies (kernels.h). The scaling is
// scalar complex arithmetic, which GCC's vectorizers would fuse into
// multiply-add-subtract instructions even with -ffp-contract=off; they are
// off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_MATCOPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
