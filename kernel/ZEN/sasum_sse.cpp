// ZEN's own single-precision sum of absolute values (kernel/shared/sasum_sse.h).
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
TESMIRA_KERNEL(sasum_k, reduce, float, asum_sse_single)
}  // namespace TESMIRA_KNS
