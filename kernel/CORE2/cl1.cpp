// Single-complex Level-1 kernels of the CORE2 set (kernels.h): its own dot
// products and axpy, the rest the NEHALEM set's code.
#include "kernel/CORE2/caxpy.h"
#include "kernel/CORE2/cdot.h"
#include "kernel/NEHALEM/cplx_l1.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
CORE2_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
