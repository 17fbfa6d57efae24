// Level-2 kernels of the SKYLAKEX single set (kernels.h).
#include "kernel/HASWELL/sl2.h"
#include "kernel/shared/sgemv_avx512.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
