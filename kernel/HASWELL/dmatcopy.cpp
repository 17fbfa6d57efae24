// Matrix copy, transpose and add kernels of the HASWELL double set, and the
// negating and row-interchange packing copies (kernels.h).
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_MATCOPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
