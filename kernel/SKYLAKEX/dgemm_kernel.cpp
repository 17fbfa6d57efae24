// dgemm_kernel and the TRMM kernels of the SKYLAKEX set: the 16 x 2 AVX-512
// micro-kernel and its tiles over triangular windows.
//
// The register allocator takes each function as one region: with its
// default regions GCC 12 kept two of the 16 x 12 tile's 24 sums on the
// stack in the unrolled depth loop of walk_16x2::tile16 (a store and a
// reload of each every four steps: 0.91 of the speed of the loop with all
// of them in registers, which this gives).
#pragma GCC optimize("ira-region=all")
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)
SKYLAKEX_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
