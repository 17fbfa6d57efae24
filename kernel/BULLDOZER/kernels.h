// The BULLDOZER kernel set (AVX with FMA4, no FMA3 or AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Double precision so far: the GEMM micro-kernel,
// its packing copies and beta; the other double slots stay traps until
// their kernels exist (the descriptor holds the target back).
#pragma once
#include "kernel/shared/lines/gemm.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define BULLDOZER_IS_SET ~, BULLDOZER

// Panel widths of the double-precision set: inner panels (rows of A) 8
// wide, outer panels (columns of B) 2 wide.
#define BULLDOZER_DM 8
#define BULLDOZER_DN 2

// The 128-bit double backend with FMA4, and the one without fused forms
// (AVX-encoded through the class's flags) for the copies.
#define BULLDOZER_V_d simd::fma4_128<double>
#define BULLDOZER_V2_d simd::sse<double>

// GEMM: the 8 x 2 micro-kernel (8 x 3 tiles over six-column groups copied
// to the stack; kernel/BULLDOZER/gemm_8x2.h), the packing copies at widths
// 8 and 2, and ZEN's scalar beta that stores a zero or NaN beta.
#define BULLDOZER_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_8x2<BULLDOZER_V_d>)
#define BULLDOZER_D_GEMM_COPY(K)                                                   \
  K(dgemm_incopy, gcopy, double, gemm_ncopy_tiles<BULLDOZER_DM, double>)          \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<BULLDOZER_DM, double>)                \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<BULLDOZER_DN, double, 1, BULLDOZER_V2_d>) \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<BULLDOZER_DN, double>)                \
  K(dgemm_beta, beta, double, gemm_beta_fill<double>)

#define BULLDOZER_LINES_d(K) BULLDOZER_D_GEMM_KERNEL(K) BULLDOZER_D_GEMM_COPY(K)
#define BULLDOZER_UNROLLS_d(X) X(d, BULLDOZER_DM, BULLDOZER_DN, 16)
