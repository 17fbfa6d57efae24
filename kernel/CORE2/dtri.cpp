// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the CORE2
// double set.
#include "kernel/CORE2/gemm_tiles.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"

namespace TESMIRA_KNS {
CORE2_D_TRI(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
