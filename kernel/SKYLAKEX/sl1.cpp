// Level-1 kernels of the SKYLAKEX single set (kernels.h).
#include "kernel/HASWELL/sl1.h"
#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
