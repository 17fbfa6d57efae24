// Level-2 kernels of the STEAMROLLER single set (kernels.h).
#include "kernel/STEAMROLLER/sl2.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/symv_4.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
STEAMROLLER_S_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
