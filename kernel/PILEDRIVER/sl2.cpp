// Level-2 kernels of the PILEDRIVER single set (kernels.h).
#include "kernel/BULLDOZER/sl12.h"
#include "kernel/HASWELL/sl2.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/symv_xcopy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
PILEDRIVER_S_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
