// The double-complex GEMM micro-kernels of the SKYLAKEX set (zlines.h),
// its packing copies and beta, SYMM/HEMM copies, small-matrix kernels and
// 3M products.
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_Z_GEMM(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
