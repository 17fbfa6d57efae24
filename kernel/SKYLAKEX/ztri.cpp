// TRSM and TRMM packing copies, TRSM kernels (through the GEMM slots of the
// current table; the left ones' updates batched) and TRMM micro-kernels of
// the SKYLAKEX double-complex set: HASWELL's lines (zlines.h). The
// reciprocals and the solves are scalar complex arithmetic, which GCC's
// vectorizers would fuse into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
#pragma GCC optimize("no-tree-vectorize", "no-tree-slp-vectorize")
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/ctrsm_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
// The left TRSM kernels' updates: the zgemm_kernel_n and _l engines of
// zlines.h, six 2-column groups a call.
using skx_ztrsm_update_n = ctrsm_update<SKYLAKEX_V_z, HASWELL_ZM, 0, HASWELL_ZN, 3, 2, 6>;
using skx_ztrsm_update_l = ctrsm_update<SKYLAKEX_V_z, HASWELL_ZM, 1, HASWELL_ZN, 3, 2, 6>;
// The right ones' row batches: the zgemm_kernel_n and _r engines, four
// 4-row tiles a pass.
using skx_ztrsm_rows_n = ctrsm_rows<SKYLAKEX_V_z, HASWELL_ZM, 0, HASWELL_ZN, 3, 2, 4>;
using skx_ztrsm_rows_r = ctrsm_rows<SKYLAKEX_V_z, HASWELL_ZM, 2, HASWELL_ZN, 3, 2, 4>;
HASWELL_Z_TRI_COPIES(TESMIRA_SET_KERNEL)
SKYLAKEX_Z_TRI_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
