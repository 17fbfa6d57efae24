// TRSM kernels of the HASWELL single set on 8 x 4 tiles.
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/trsm_tiles_v.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_TRSM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
