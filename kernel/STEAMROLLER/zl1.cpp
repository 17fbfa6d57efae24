// Complex Level-1 kernels of the STEAMROLLER double-complex set (kernels.h).
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
STEAMROLLER_Z_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
