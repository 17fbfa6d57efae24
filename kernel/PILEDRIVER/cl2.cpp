// Complex Level-2 kernels of the PILEDRIVER single-complex set (kernels.h):
// BULLDOZER's lines built again for this class where the set names them.
#include "kernel/shared/cgemv_4.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
BULLDOZER_C_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
