// The STEAMROLLER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Double precision so far; the target borrows its
// other precisions (kernel/STEAMROLLER/target.h). EXCAVATOR builds this set
// again for its own class.
//
// Most slots hold the PILEDRIVER set's code built again for the class: its
// GEMM kernel, its dot product and axpy with fused FMA3 blocks of 16 (this
// set's micro-kernels differ from PILEDRIVER's in their prefetches alone,
// which change no result), its rotation and the BULLDOZER kernels it binds.
// Level 2 differs: the general products are HASWELL's over 256-bit vectors
// with FMA3, the symmetric products BULLDOZER's over fused two-lane
// helpers.
#pragma once
#include "kernel/PILEDRIVER/kernels.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define STEAMROLLER_IS_SET ~, STEAMROLLER

// Panel widths of the double-precision set: PILEDRIVER's (8 and 2).
#define STEAMROLLER_DM PILEDRIVER_DM
#define STEAMROLLER_DN PILEDRIVER_DN

// The 256-bit double backend with FMA3 (AVX instructions and the fused
// forms only) for the general matrix-vector products.
#define STEAMROLLER_V4_d simd::avx2<double>

#define STEAMROLLER_D_LEVEL2(K)                                                \
  K(dgemv_n, gemv, double, gemv::gemv_n_v<STEAMROLLER_V4_d>)                   \
  K(dgemv_t, gemv, double, gemv::gemv_t_v<STEAMROLLER_V4_d>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<BULLDOZER_V_d>)                      \
  K(dsymv_L, symv, double, symv::symv_L_v<BULLDOZER_V_d>)                      \
  LINES_GER(K, d, double)

#define STEAMROLLER_LINES_d(K)                                                 \
  PILEDRIVER_D_LEVEL1(K) STEAMROLLER_D_LEVEL2(K) PILEDRIVER_D_GEMM_KERNEL(K)  \
  BULLDOZER_D_TRMM_KERNELS(K) BULLDOZER_D_GEMM_COPY(K) BULLDOZER_D_TRSM_KERNELS(K) \
  BULLDOZER_D_TRI_COPIES(K) BULLDOZER_D_MATCOPY(K)
#define STEAMROLLER_UNROLLS_d(X) X(d, STEAMROLLER_DM, STEAMROLLER_DN, 8)
