// Double-complex Level-1 kernels of the SKYLAKEX set (zlines.h).
#include "kernel/shared/zasum_avx512.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_Z_LEVEL1(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
