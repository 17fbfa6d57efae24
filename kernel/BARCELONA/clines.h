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
  K(caxpy_k, cl1, float, nehalem::caxpy<false, BARCELONA_V_s, simd::ahead_amd>) \
  K(caxpyc_k, cl1, float, nehalem::caxpy<true, BARCELONA_V_s, simd::ahead_amd>) \
  K(cscal_k, cl1, float, barcelona::scal<float, BARCELONA_V_s>)
#define BARCELONA_C_LEVEL2(K) PRESCOTT_C_LEVEL2(K)
#define BARCELONA_C_GEMM(K)                                                    \
  LINES_CGEMM_EXPANDED(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN, 224) \
  LINES_CGEMM_COPY(K, c, float, PRESCOTT_CM, PRESCOTT_CN)                      \
  LINES_CSMALL(K, c, float) LINES_CSYMM_COPIES(K, c, float, PRESCOTT_CM, PRESCOTT_CN)
#define BARCELONA_C_TRI(K) PRESCOTT_C_TRI(K)
#define BARCELONA_C_MATCOPY(K) PRESCOTT_C_MATCOPY(K)
#define BARCELONA_C_3M(K) PRESCOTT_C_3M(K)

#define BARCELONA_LINES_c(K)                                                   \
  BARCELONA_C_LEVEL1(K) BARCELONA_C_LEVEL2(K) BARCELONA_C_GEMM(K) BARCELONA_C_TRI(K) \
  BARCELONA_C_MATCOPY(K) BARCELONA_C_3M(K)
#define BARCELONA_UNROLLS_c(X) PRESCOTT_UNROLLS_c(X)
