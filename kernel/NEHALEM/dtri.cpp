// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the NEHALEM
// double set.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
NEHALEM_D_TRI(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
