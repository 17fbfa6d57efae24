// The four double-precision TRMM kernels of the HASWELL table (the code is
// kernel/shared/dtrmm_kernel_4x8.h).
#include "kernel/shared/dtrmm_kernel_4x8.h"
#include "kernel/shared/kernel_export.h"

TESMIRA_KERNEL(dtrmm_kernel_LN, tri_kernel, double, TESMIRA_KNS::dtrmm_kernel<true, false>)
TESMIRA_KERNEL(dtrmm_kernel_LT, tri_kernel, double, TESMIRA_KNS::dtrmm_kernel<true, true>)
TESMIRA_KERNEL(dtrmm_kernel_RN, tri_kernel, double, TESMIRA_KNS::dtrmm_kernel<false, false>)
TESMIRA_KERNEL(dtrmm_kernel_RT, tri_kernel, double, TESMIRA_KNS::dtrmm_kernel<false, true>)
