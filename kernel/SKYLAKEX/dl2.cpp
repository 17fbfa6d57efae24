// Level-2 kernels of the SKYLAKEX double set (kernels.h).
#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/dl2_avx512.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
