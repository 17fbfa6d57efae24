// The BARCELONA kernel set, single complex (kernel/BARCELONA/kernels.h
// includes it): panels 4 (rows of A) and 2 (columns of B) wide, the 3M
// product's real panels 8 and 4, 128-bit vectors, every product rounded
// before it is summed. Level 1: the set's own dot, axpy and scal
// (kernel/BARCELONA/cplx_l1.h; the dot and axpy in the orders of
// kernel/shared/cl1_sse.h with the AMD prefetch) and the shared searches,
// sums, norm, copy, swap, rotation and axpby. The GEMM micro-kernels expand
// each column group's B on the stack for depths up to this table's depth
// block of 224 (the same values in the same operations as reading B in
// place).
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

#define BARCELONA_CM 4
#define BARCELONA_CN 2
#define BARCELONA_C3M_M 8
#define BARCELONA_C3M_N 4

// The 128-bit single backend of the complex kernels (SSE3).
#define BARCELONA_V_c simd::sse<float>

#define BARCELONA_C_LEVEL1(K)                                                  \
  LINES_CPLX_LEVEL1_C_REST_HITS(K, BARCELONA_V_c, true)                        \
  K(cdotu_k, cdot, float, cl1_sse::cdot<false, BARCELONA_V_c, simd::ahead_amd>) \
  K(cdotc_k, cdot, float, cl1_sse::cdot<true, BARCELONA_V_c, simd::ahead_amd>)  \
  K(caxpy_k, cl1, float, barcelona::caxpy<false, BARCELONA_V_c>)              \
  K(caxpyc_k, cl1, float, barcelona::caxpy<true, BARCELONA_V_c>)              \
  K(cscal_k, cl1, float, barcelona::scal<float, BARCELONA_V_c>)
// Level 2: the scalar gemv in its eight letters (kernel/shared/
// cgemv_scalar.h, row blocks of 2048), the symmetric and Hermitian products
// through the copy and gemv slots in blocks of 16 columns, the rank-1
// updates through the copy and axpy slots.
#define BARCELONA_C_LEVEL2(K) \
  LINES_CGEMV_SCALAR(K, c, float, 2048, true) LINES_CPLX_SYMV_GER_C_W(K, false, 16)
// The complex engine at 4 x 2 without fused operations, one panel of B a
// column group, the engine's own prefetches; its copies, beta,
// small-matrix and SYMM/HEMM copies.
#define BARCELONA_C_GEMM(K) \
  LINES_CGEMM_SSE_GROUP(K, c, float, BARCELONA_V_c, BARCELONA_CM, BARCELONA_CN, 1, 1, 224, \
                        cgemm_engine::no_hints)
// The TRSM and TRMM copies; the set's own TRMM and TRSM micro-kernels
// (kernel/BARCELONA/ctri_kernels.h).
#define BARCELONA_C_TRI(K)                                                     \
  LINES_CTRI_COPIES(K, c, float, BARCELONA_CM, BARCELONA_CN) \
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
#define BARCELONA_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, BARCELONA_CM, BARCELONA_CN)
#define BARCELONA_C_3M(K) \
  LINES_3M(K, c, float, BARCELONA_V_c, BARCELONA_C3M_M, BARCELONA_C3M_N)

#define BARCELONA_LINES_c(K)                                                   \
  BARCELONA_C_LEVEL1(K) BARCELONA_C_LEVEL2(K) BARCELONA_C_GEMM(K) BARCELONA_C_TRI(K) \
  BARCELONA_C_MATCOPY(K) BARCELONA_C_3M(K)
#define BARCELONA_UNROLLS_c(X) \
  X(c, BARCELONA_CM, BARCELONA_CN, 4) X(c3m, BARCELONA_C3M_M, BARCELONA_C3M_N, 8)
