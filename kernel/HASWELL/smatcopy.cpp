// Matrix copy, transpose and add of the HASWELL single set; its negating and row-interchange packing copies.
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/omatcopy_rt_blocked.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_MATCOPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
