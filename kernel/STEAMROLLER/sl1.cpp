// Level-1 kernels of the STEAMROLLER single set (kernels.h).
#include "kernel/BULLDOZER/sl12.h"
#include "kernel/HASWELL/sl1.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
STEAMROLLER_S_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
