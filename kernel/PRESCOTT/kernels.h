// The PRESCOTT kernel set (SSE2 and SSE3, no fused multiply-add), the floor
// every x86-64 processor with SSE3 runs: which template fills which slot, at
// which widths, one line per slot as in kernel/HASWELL/kernels.h. Every
// product is rounded before it is summed. The slots that are the NEHALEM
// set's code name NEHALEM's groups, compiled again here with PRESCOTT's
// flags in its namespace.
#pragma once
#include "kernel/NEHALEM/kernels.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define PRESCOTT_IS_SET ~, PRESCOTT

// ------------------------------------------------------------------ double

// Panel widths: double 4 on both sides (the inner copies are the outer ones).
#define PRESCOTT_DM 4
#define PRESCOTT_DN 4

// The 128-bit backend (SSE3).
#define PRESCOTT_V_d simd::sse<double>

// GEMM: the 4 x 4 micro-kernel (kernel/PRESCOTT/gemm_tiles.h) and its TRMM
// forms; the packing copies at width 4 and the beta that stores a zero or
// NaN beta, as NEHALEM's at these widths.
#define PRESCOTT_D_GEMM_KERNEL(K)                                              \
  K(dgemm_kernel, gemm_kernel, double, prescott::gemm_kernel_of<prescott::policy_4x4<PRESCOTT_V_d>>) \
  K(dtrmm_kernel_LN, tri_kernel, double,                                       \
    prescott::trmm_kernel_of<prescott::policy_4x4<PRESCOTT_V_d>, true, true>)  \
  K(dtrmm_kernel_LT, tri_kernel, double,                                       \
    prescott::trmm_kernel_of<prescott::policy_4x4<PRESCOTT_V_d>, true, false>) \
  K(dtrmm_kernel_RN, tri_kernel, double,                                       \
    prescott::trmm_kernel_of<prescott::policy_4x4<PRESCOTT_V_d>, false, true>) \
  K(dtrmm_kernel_RT, tri_kernel, double,                                       \
    prescott::trmm_kernel_of<prescott::policy_4x4<PRESCOTT_V_d>, false, false>)
#define PRESCOTT_D_GEMM_COPY(K) NEHALEM_GEMM_COPY(K, d, double, PRESCOTT_DM, PRESCOTT_DN)
// The TRSM kernels (the solved part through the table's gemm_kernel slot,
// the tile's triangle in scalar code) and the TRSM, TRMM and SYMM copies at
// width 4.
#define PRESCOTT_D_TRI(K) NEHALEM_TRI(K, d, double, PRESCOTT_DM, PRESCOTT_DN)
// Level 1, Level 2, the small-matrix and matrix-copy kernels: NEHALEM's
// (the copies of the matrix extensions at PRESCOTT's widths).
#define PRESCOTT_D_LEVEL1(K) NEHALEM_D_LEVEL1(K)
#define PRESCOTT_D_LEVEL2(K) NEHALEM_D_LEVEL2(K)
#define PRESCOTT_D_MATCOPY(K) LINES_SMALL(K, d, double) LINES_MATCOPY(K, d, double, PRESCOTT_DM, PRESCOTT_DN)

#define PRESCOTT_LINES_d(K)                                                    \
  PRESCOTT_D_LEVEL1(K) PRESCOTT_D_LEVEL2(K) PRESCOTT_D_GEMM_KERNEL(K)          \
  PRESCOTT_D_GEMM_COPY(K) PRESCOTT_D_TRI(K) PRESCOTT_D_MATCOPY(K)
#define PRESCOTT_UNROLLS_d(X) X(d, PRESCOTT_DM, PRESCOTT_DN, 4)
