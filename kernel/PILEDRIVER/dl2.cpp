// Level-2 kernels of the PILEDRIVER double set (kernels.h).
#include "kernel/BULLDOZER/dl12.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/symv_xcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
PILEDRIVER_D_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
