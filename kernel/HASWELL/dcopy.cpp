// dcopy_k of the HASWELL set (the line is in kernels.h).
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
