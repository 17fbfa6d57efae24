// Small-matrix permit (it always declines) and the eight small-matrix
// kernels of the double-precision block; batched GEMM reaches them.
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/kernel_export.h"

TESMIRA_KERNEL(dgemm_small_matrix_permit, permit, double,
               TESMIRA_KNS::gemm_small_matrix_permit<double>)
TESMIRA_KERNEL(dgemm_small_kernel_nn, small, double,
               TESMIRA_KNS::gemm_small_matrix_beta<double, false, false>)
TESMIRA_KERNEL(dgemm_small_kernel_nt, small, double,
               TESMIRA_KNS::gemm_small_matrix_beta<double, false, true>)
TESMIRA_KERNEL(dgemm_small_kernel_tn, small, double,
               TESMIRA_KNS::gemm_small_matrix_beta<double, true, false>)
TESMIRA_KERNEL(dgemm_small_kernel_tt, small, double,
               TESMIRA_KNS::gemm_small_matrix_beta<double, true, true>)
TESMIRA_KERNEL(dgemm_small_kernel_b0_nn, small_b0, double,
               TESMIRA_KNS::gemm_small_matrix_b0<double, false, false>)
TESMIRA_KERNEL(dgemm_small_kernel_b0_nt, small_b0, double,
               TESMIRA_KNS::gemm_small_matrix_b0<double, false, true>)
TESMIRA_KERNEL(dgemm_small_kernel_b0_tn, small_b0, double,
               TESMIRA_KNS::gemm_small_matrix_b0<double, true, false>)
TESMIRA_KERNEL(dgemm_small_kernel_b0_tt, small_b0, double,
               TESMIRA_KNS::gemm_small_matrix_b0<double, true, true>)
