// Vector updates of the HASWELL single set: copy, rotation, axpy, scal, swap
// and axpby (kernels.h).
#include "kernel/HASWELL/sl1.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_S_UPDATE(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
