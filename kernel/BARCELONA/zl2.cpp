// Double-complex Level-2 kernels of the BARCELONA set (zlines.h): NEHALEM's
// gemv, the symmetric products over the scaled copy of x, the
// reversed-conjugation Hermitian products in blocks of 16.
#include "kernel/NEHALEM/cgemv.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
BARCELONA_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
