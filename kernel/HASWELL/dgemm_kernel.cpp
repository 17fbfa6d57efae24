// dgemm_kernel of the HASWELL table: the 4 x 8 AVX2/FMA3 micro-kernel.
#include "kernel/shared/dgemm_kernel_4x8.h"
#include "kernel/shared/kernel_export.h"

TESMIRA_KERNEL(dgemm_kernel, gemm_kernel, double, TESMIRA_KNS::dgemm_kernel_4x8)
