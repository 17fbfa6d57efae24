// Matrix copy, transpose and add kernels of the SKYLAKEX single set, its
// negating and row-interchange packing copies, and its small-matrix kernels
// (kernels.h).
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_MATCOPY(TESMIRA_SET_KERNEL)
SKYLAKEX_S_SMALL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
