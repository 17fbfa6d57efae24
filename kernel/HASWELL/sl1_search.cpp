// The value and index searches of the HASWELL single set (kernels.h).
#include "kernel/HASWELL/sl1.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_SEARCH(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
