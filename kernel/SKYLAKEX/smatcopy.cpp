// Matrix copy, transpose and add kernels of the SKYLAKEX single set, its
// negating and row-interchange packing copies, its small-matrix kernels and
// its direct product (kernels.h).
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/gemm_small_lanes.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/omatcopy_rt_blocked.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_MATCOPY(TESMIRA_SET_KERNEL)
SKYLAKEX_S_SMALL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
