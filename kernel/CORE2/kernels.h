// The CORE2 kernel set (SSE2, SSE3 and SSSE3, no fused multiply-add): which
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. The slots that are the PRESCOTT set's code name
// PRESCOTT's groups, compiled again here with CORE2's flags in its
// namespace. Every product is rounded before it is summed.
#pragma once
#include "kernel/PRESCOTT/kernels.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define CORE2_IS_SET ~, CORE2

// ---------------------------------------------------------- single complex

// Panel widths: PRESCOTT's, 4 (rows of A) and 2 (columns of B); the 3M
// product's real panels 8 and 4.
#define CORE2_CM PRESCOTT_CM
#define CORE2_CN PRESCOTT_CN

// GEMM: the complex engine at 4 x 2 on 128-bit SSE3 vectors without fused
// operations in PRESCOTT's order, each column group's B expanded on the
// stack for depths up to 256, the depth block of CORE2's table (16 KB for a
// group of two columns), so no call of the table's drivers reads B in
// place; PRESCOTT's copies, beta, small-matrix and SYMM/HEMM copies.
#define CORE2_C_GEMM(K)                                                      \
  LINES_CGEMM_EXPANDED(K, c, float, PRESCOTT_V_c, CORE2_CM, CORE2_CN, 256)   \
  LINES_CGEMM_COPY(K, c, float, CORE2_CM, CORE2_CN)                          \
  LINES_CSMALL(K, c, float) LINES_CSYMM_COPIES(K, c, float, CORE2_CM, CORE2_CN)
// Level 1: the set's own dot products (kernel/CORE2/cdot.h), PRESCOTT's
// axpy, scal, searches, sums, norm, copy, swap, rotation and axpby (the
// NEHALEM set's code, with the index searches' hits PRESCOTT's).
#define CORE2_C_LEVEL1(K)                                                    \
  LINES_CPLX_LEVEL1_C_REST_HITS(K, NEHALEM_V_s, true)                        \
  K(cdotu_k, cdot, float, core2::cdot<false>)                                \
  K(cdotc_k, cdot, float, core2::cdot<true>)                                 \
  K(caxpy_k, cl1, float, nehalem::caxpy<false>)                              \
  K(caxpyc_k, cl1, float, nehalem::caxpy<true>)                              \
  K(cscal_k, cl1, float, nehalem::cscal)
// Level 2, the TRSM and TRMM copies and kernels, the matrix copies and the
// 3M products at 8 x 4: PRESCOTT's.
#define CORE2_C_LEVEL2(K) PRESCOTT_C_LEVEL2(K)
#define CORE2_C_TRI(K) PRESCOTT_C_TRI(K)
#define CORE2_C_MATCOPY(K) PRESCOTT_C_MATCOPY(K)
#define CORE2_C_3M(K) PRESCOTT_C_3M(K)

#define CORE2_LINES_c(K)                                                     \
  CORE2_C_LEVEL1(K) CORE2_C_LEVEL2(K) CORE2_C_GEMM(K) CORE2_C_TRI(K)         \
  CORE2_C_MATCOPY(K) CORE2_C_3M(K)
#define CORE2_UNROLLS_c(X) PRESCOTT_UNROLLS_c(X)

// ---------------------------------------------------------- double complex

// Double complex: PRESCOTT's set built again for the class, the complex
// engine at 2 x 2 on 128-bit SSE3 vectors (B read in place), the 3M
// products at 4 x 4, PRESCOTT's Level 1 and 2, copies, TRSM and TRMM
// kernels.
#define CORE2_Z_LEVEL1(K) PRESCOTT_Z_LEVEL1(K)
#define CORE2_Z_LEVEL2(K) PRESCOTT_Z_LEVEL2(K)
#define CORE2_Z_GEMM(K) PRESCOTT_Z_GEMM(K)
#define CORE2_Z_TRI(K) PRESCOTT_Z_TRI(K)
#define CORE2_Z_MATCOPY(K) PRESCOTT_Z_MATCOPY(K)
#define CORE2_Z_3M(K) PRESCOTT_Z_3M(K)

#define CORE2_LINES_z(K)                                                     \
  CORE2_Z_LEVEL1(K) CORE2_Z_LEVEL2(K) CORE2_Z_GEMM(K) CORE2_Z_TRI(K)         \
  CORE2_Z_MATCOPY(K) CORE2_Z_3M(K)
#define CORE2_UNROLLS_z(X) PRESCOTT_UNROLLS_z(X)
