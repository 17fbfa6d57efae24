// The double-complex GEMM micro-kernels of the HASWELL set (kernels.h): the
// complex engine at 4 x 2 over 256-bit vectors with FMA3.
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_Z_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
