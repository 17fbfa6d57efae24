// The PRESCOTT kernel set, single complex (kernel/PRESCOTT/kernels.h
// includes it): panels 4 (rows of A) and 2 (columns of B) wide, the 3M
// product's real panels 8 and 4, every kernel on 128-bit SSE3 vectors
// without fused operations, every product rounded before it is summed.
#pragma once
#include "kernel/NEHALEM/kernels.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

#define PRESCOTT_CM 4
#define PRESCOTT_CN 2
#define PRESCOTT_C3M_M 8
#define PRESCOTT_C3M_N 4

// The 128-bit single backend of the complex kernels (SSE3).
#define PRESCOTT_V_c simd::sse<float>

// Level 1: the NEHALEM set's single-complex code (its axpy, scal and dot,
// whose orders are this set's, the shared value searches, sums, norm, copy,
// swap, rotation and axpby), but the index searches, which take a NaN
// before the match in its group of four, or in the last two, as the hit.
// Level 2: NEHALEM's (its scalar gemv in the eight letters, the symmetric,
// Hermitian and rank-1 kernels through the table's slots).
#define PRESCOTT_C_LEVEL1(K) NEHALEM_C_LEVEL1_HITS(K, true)
#define PRESCOTT_C_LEVEL2(K) NEHALEM_C_LEVEL2(K)
// The set's complex GEMM micro-kernels in their four letters (both
// precisions): the complex engine at inner width M and outer width N without
// fused operations, B expanded up to depth XK, column groups of GP panels,
// main tiles of RT row panels and the depth loop as written: the compiler's
// unrolling of it spills sums to the stack or copies them between registers
// on SSE's sixteen, and tiles of eight sums (two columns) leave room for the
// operands. The grouping sets the tiles only, never an element's order.
// PRESCOTT_CGEMM_HINTED prefetches through the hooks HI
// (kernel/PRESCOTT/cgemm_hints.h); PRESCOTT_CGEMM_KERNELS, which BARCELONA's
// single complex binds, with the engine's own prefetches.
#define PRESCOTT_CGEMM_HINTED(K, p, T, V, M, N, GP, RT, XK, HI)                                \
  K(p##gemm_kernel_n, cgemm_kernel, T, cgemm_engine::cgemm_kernel<V, M, 0, N, false, GP, RT, XK, 1, HI>) \
  K(p##gemm_kernel_l, cgemm_kernel, T, cgemm_engine::cgemm_kernel<V, M, 1, N, false, GP, RT, XK, 1, HI>) \
  K(p##gemm_kernel_r, cgemm_kernel, T, cgemm_engine::cgemm_kernel<V, M, 2, N, false, GP, RT, XK, 1, HI>) \
  K(p##gemm_kernel_b, cgemm_kernel, T, cgemm_engine::cgemm_kernel<V, M, 3, N, false, GP, RT, XK, 1, HI>)
#define PRESCOTT_CGEMM_KERNELS(K, p, T, V, M, N, GP, RT, XK) \
  PRESCOTT_CGEMM_HINTED(K, p, T, V, M, N, GP, RT, XK, cgemm_engine::no_hints)

// Level 3: the complex GEMM engine at 4 x 2 without fused operations, one
// order for every tile, one panel of B a column group, each column group's
// B expanded on the stack for depths up to the table's 128 (a float
// broadcast from memory takes a shuffle on SSE3; the expansion's loads do
// not), prefetching at the set's own distances (prescott::cgemm_hints), its
// copies, beta, small-matrix and SYMM/HEMM copies; the TRSM and TRMM copies,
// the TRSM kernels through the GEMM slots and the TRMM tiles on the same
// backend; matrix copies, the negating and row-interchange copies; the 3M
// products at 8 x 4.
#define PRESCOTT_C_GEMM(K)                                                     \
  PRESCOTT_CGEMM_HINTED(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN, 1, 1, 128,     \
                        prescott::cgemm_hints)                                                \
  LINES_CGEMM_COPY(K, c, float, PRESCOTT_CM, PRESCOTT_CN)                      \
  LINES_CSMALL(K, c, float) LINES_CSYMM_COPIES(K, c, float, PRESCOTT_CM, PRESCOTT_CN)
#define PRESCOTT_C_TRI(K) \
  LINES_CTRI_GROUP(K, c, float, PRESCOTT_V_c, PRESCOTT_CM, PRESCOTT_CN)
#define PRESCOTT_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, PRESCOTT_CM, PRESCOTT_CN)
#define PRESCOTT_C_3M(K) \
  LINES_3M(K, c, float, PRESCOTT_V_c, PRESCOTT_C3M_M, PRESCOTT_C3M_N)

#define PRESCOTT_LINES_c(K)                                                    \
  PRESCOTT_C_LEVEL1(K) PRESCOTT_C_LEVEL2(K) PRESCOTT_C_GEMM(K) PRESCOTT_C_TRI(K) \
  PRESCOTT_C_MATCOPY(K) PRESCOTT_C_3M(K)
#define PRESCOTT_UNROLLS_c(X) \
  X(c, PRESCOTT_CM, PRESCOTT_CN, 4) X(c3m, PRESCOTT_C3M_M, PRESCOTT_C3M_N, 8)
