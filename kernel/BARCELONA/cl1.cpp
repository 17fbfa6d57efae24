// Single-complex Level-1 kernels of the BARCELONA set (clines.h): the set's
// own dot, axpy and scal (cplx_l1.h), the rest other sets' code.
#include "kernel/BARCELONA/cplx_l1.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
