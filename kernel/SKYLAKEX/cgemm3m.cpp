// The 3M micro-kernel and packing copies of the SKYLAKEX set (kernels.h),
// single complex.
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_C_3M(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
