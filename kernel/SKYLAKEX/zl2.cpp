// Double-complex Level-2 kernels of the SKYLAKEX set (zlines.h).
#include "kernel/shared/cgemv_4.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_Z_LEVEL2(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
