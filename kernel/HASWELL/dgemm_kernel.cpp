// dgemm_kernel of the HASWELL set: the 4 x 8 micro-kernel, the GEMM engine
// over the AVX2/FMA3 backend.
#include "kernel/shared/gemm_engine_4x8.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
HASWELL_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
