// Matrix copy, transpose and add kernels of the SKYLAKEX double set, and
// its negating and row-interchange packing copies (kernels.h).
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_MATCOPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
