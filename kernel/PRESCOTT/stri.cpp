// TRSM kernels (the tile walk of kernel/CORE2/gemm_tiles.h) and the TRSM,
// TRMM and SYMM packing copies of the PRESCOTT single set.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/CORE2/gemm_tiles.h"

namespace TESMIRA_KNS {
PRESCOTT_S_TRI(TESMIRA_SSE_SET_KERNEL)
}  // namespace TESMIRA_KNS
