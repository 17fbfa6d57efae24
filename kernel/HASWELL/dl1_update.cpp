// Vector updates of the HASWELL double set: axpy, scal, swap, axpby and the
// plane rotation (kernels.h).
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_UPDATE(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
