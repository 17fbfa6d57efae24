// Small-matrix, matrix-copy and row-interchange kernels of the BULLDOZER
// single set (kernels.h).
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/omatcopy_rt_blocked.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_S_MATCOPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
