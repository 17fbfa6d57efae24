// TRSM and TRMM packing copies, TRSM kernels and TRMM micro-kernels of the
// SKYLAKEX single-complex set (kernels.h). The reciprocals of the copies and
// the solves are scalar complex arithmetic, which GCC's vectorizers would
// fuse into multiply-add-subtract instructions even with -ffp-contract=off;
// they are off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/ctrsm_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
// The left TRSM kernels' updates: the cgemm_kernel_n and _l engines of
// kernels.h, six 2-column groups a call.
using skx_ctrsm_update_n = ctrsm_update<SKYLAKEX_V_c, SKYLAKEX_CM, 0, SKYLAKEX_CN, 4, 2, 6>;
using skx_ctrsm_update_l = ctrsm_update<SKYLAKEX_V_c, SKYLAKEX_CM, 1, SKYLAKEX_CN, 4, 2, 6>;
// The right ones' row batches: the cgemm_kernel_n and _r engines, four
// 8-row tiles a pass.
using skx_ctrsm_rows_n = ctrsm_rows<SKYLAKEX_V_c, SKYLAKEX_CM, 0, SKYLAKEX_CN, 4, 2, 4>;
using skx_ctrsm_rows_r = ctrsm_rows<SKYLAKEX_V_c, SKYLAKEX_CM, 2, SKYLAKEX_CN, 4, 2, 4>;
SKYLAKEX_C_TRI(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
