// The BARCELONA kernel set, single complex (kernel/BARCELONA/kernels.h
// includes it). Level 1: the set's own dot, axpy and scal
// (kernel/BARCELONA/cplx_l1.h; the dot and axpy in NEHALEM's orders with the
// AMD prefetch), PRESCOTT's other kernels. The rest: the PRESCOTT set's
// single-complex code compiled again with
// BARCELONA's flags in its namespace (panels 4 and 2 wide, the 3M product's
// 8 and 4, 128-bit vectors, every product rounded before it is summed), but
// for the GEMM micro-kernels' B expansion: each column group's B is
// expanded on the stack for depths up to this table's depth block of 224,
// where PRESCOTT's stop at its own 128 (the same values in the same
// operations either way).
#pragma once
#include "kernel/PRESCOTT/kernels.h"

#define BARCELONA_C_LEVEL1(K)                                                  \
  LINES_CPLX_LEVEL1_C_REST_HITS(K, NEHALEM_V_s, true)                          \
  K(cdotu_k, cdot, float, nehalem::cdot<false, BARCELONA_V_s, simd::ahead_amd>) \
  K(cdotc_k, cdot, float, nehalem::cdot<true, BARCELONA_V_s, simd::ahead_amd>)  \
  K(caxpy_k, cl1, float, barcelona::caxpy<false, BARCELONA_V_s>)              \
  K(caxpyc_k, cl1, float, barcelona::caxpy<true, BARCELONA_V_s>)              \
  K(cscal_k, cl1, float, barcelona::scal<float, BARCELONA_V_s>)
// Level 2: NEHALEM's gemv in its eight letters (row blocks of 2048), the
// symmetric and Hermitian products through the copy and gemv slots in blocks
// of 16 columns, the rank-1 updates through the copy and axpy slots.
#define BARCELONA_C_LEVEL2(K) \
  NEHALEM_CPLX_GEMV(K, c, float, 2048, true) LINES_CPLX_SYMV_GER_C_W(K, false, 16)
#define BARCELONA_C_GEMM(K)                                                    \
  PRESCOTT_CGEMM_KERNELS(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN, 1, 1, 224) \
  LINES_CGEMM_COPY(K, c, float, PRESCOTT_CM, PRESCOTT_CN)                      \
  LINES_CSMALL(K, c, float) LINES_CSYMM_COPIES(K, c, float, PRESCOTT_CM, PRESCOTT_CN)
// PRESCOTT's TRSM and TRMM copies; the set's own TRMM and TRSM
// micro-kernels (kernel/BARCELONA/ctri_kernels.h).
#define BARCELONA_C_TRI(K)                                                     \
  LINES_CTRI_COPIES(K, c, float, PRESCOTT_CM, PRESCOTT_CN) \
  K(ctrmm_kernel_LN, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<true, false, false>)          \
  K(ctrmm_kernel_LT, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<true, true, false>)           \
  K(ctrmm_kernel_LR, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<true, false, true>)           \
  K(ctrmm_kernel_LC, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<true, true, true>)            \
  K(ctrmm_kernel_RN, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<false, false, false>)         \
  K(ctrmm_kernel_RT, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<false, true, false>)          \
  K(ctrmm_kernel_RR, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<false, false, true>)          \
  K(ctrmm_kernel_RC, ctri_kernel, float, barcelona::ctri::ctrmm_kernel<false, true, true>)           \
  K(ctrsm_kernel_LN, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, true, false, false>)   \
  K(ctrsm_kernel_LT, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, true, true, false>)    \
  K(ctrsm_kernel_LR, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, true, false, true>)    \
  K(ctrsm_kernel_LC, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, true, true, true>)     \
  K(ctrsm_kernel_RN, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, false, true, false>)   \
  K(ctrsm_kernel_RT, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, false, false, false>)  \
  K(ctrsm_kernel_RR, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, false, true, true>)    \
  K(ctrsm_kernel_RC, ctri_kernel, float, barcelona::ctri::ctrsm_kernel<float, false, false, true>)
#define BARCELONA_C_MATCOPY(K) PRESCOTT_C_MATCOPY(K)
#define BARCELONA_C_3M(K) PRESCOTT_C_3M(K)

#define BARCELONA_LINES_c(K)                                                   \
  BARCELONA_C_LEVEL1(K) BARCELONA_C_LEVEL2(K) BARCELONA_C_GEMM(K) BARCELONA_C_TRI(K) \
  BARCELONA_C_MATCOPY(K) BARCELONA_C_3M(K)
#define BARCELONA_UNROLLS_c(X) PRESCOTT_UNROLLS_c(X)
