// Single-complex Level-1 kernels of the SKYLAKEX set (kernels.h).
#include "kernel/shared/cl1.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
