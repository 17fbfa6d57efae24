// Double-complex Level-1 kernels of the BARCELONA set (zlines.h): the set's
// own sums, scal, dot and axpy (cplx_l1.h), the rest other sets' code.
#include "kernel/BARCELONA/cplx_l1.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_Z_LEVEL1(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
