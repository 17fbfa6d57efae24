// Complex Level-1 kernels of the PILEDRIVER double-complex set (kernels.h):
// BULLDOZER's lines built again for this class where the set names them.
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
PILEDRIVER_Z_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
