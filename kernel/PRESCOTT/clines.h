// The PRESCOTT kernel set, single complex (kernel/PRESCOTT/kernels.h
// includes it): panels 4 (rows of A) and 2 (columns of B) wide, the 3M
// product's real panels 8 and 4, every kernel on 128-bit SSE3 vectors
// without fused operations, every product rounded before it is summed.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

#define PRESCOTT_CM 4
#define PRESCOTT_CN 2
#define PRESCOTT_C3M_M 8
#define PRESCOTT_C3M_N 4

// The 128-bit single backend of the complex kernels (SSE3).
#define PRESCOTT_V_c simd::sse<float>

// Level 1: the 128-bit complex code whose orders follow where the vectors
// lie (axpy, scal and dot; kernel/shared/cl1_sse.h) and the shared value
// searches, sums, norm, copy, swap, rotation and axpby, with the index
// searches that take a NaN before the match in its group of four, or in
// the last two, as the hit. Level 2: the scalar gemv in the eight letters
// (kernel/shared/cgemv_scalar.h, row blocks of 2048, the conjugated alpha
// step's imaginary part a difference subtracted), the symmetric, Hermitian
// and rank-1 kernels through the table's slots.
#define PRESCOTT_C_LEVEL1(K) LINES_CPLX_LEVEL1_C_SSE(K, PRESCOTT_V_c, true)
#define PRESCOTT_C_LEVEL2(K) \
  LINES_CGEMV_SCALAR(K, c, float, 2048, true) LINES_CPLX_SYMV_GER_C(K, false)

// Level 3: the complex GEMM engine at 4 x 2 without fused operations, one
// order for every tile, one panel of B a column group, each column group's
// B expanded on the stack for depths up to the table's 128 (a float
// broadcast from memory takes a shuffle on SSE3; the expansion's loads do
// not), prefetching at the set's own distances (prescott::cgemm_hints,
// kernel/PRESCOTT/cgemm_hints.h), its copies, beta, small-matrix and
// SYMM/HEMM copies; the TRSM and TRMM copies, the left TRSM kernels summing
// each tile's solved part themselves (kernel/shared/ctrsm_own.h), the right
// ones through the GEMM slots (whose one order keeps a row's bits
// independent of its row tile), the TRMM tiles on the same backend; matrix
// copies, the negating and row-interchange copies; the 3M products at 8 x 4.
#define PRESCOTT_C_GEMM(K)                                                     \
  LINES_CGEMM_SSE_GROUP(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN, 1, 1, 128, \
                        prescott::cgemm_hints)
#define PRESCOTT_C_TRI(K)                                                 \
  LINES_CTRI_GROUP_E(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN, \
                     ctrsm_own::prescott_c<PRESCOTT_V_c>, cplx_elem<float>)
#define PRESCOTT_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, PRESCOTT_CM, PRESCOTT_CN)
#define PRESCOTT_C_3M(K) \
  LINES_3M(K, c, float, PRESCOTT_V_c, PRESCOTT_C3M_M, PRESCOTT_C3M_N)

#define PRESCOTT_LINES_c(K)                                                    \
  PRESCOTT_C_LEVEL1(K) PRESCOTT_C_LEVEL2(K) PRESCOTT_C_GEMM(K) PRESCOTT_C_TRI(K) \
  PRESCOTT_C_MATCOPY(K) PRESCOTT_C_3M(K)
#define PRESCOTT_UNROLLS_c(X) \
  X(c, PRESCOTT_CM, PRESCOTT_CN, 4) X(c3m, PRESCOTT_C3M_M, PRESCOTT_C3M_N, 8)
