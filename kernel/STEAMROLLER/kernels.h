// The STEAMROLLER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h, in all four precisions. EXCAVATOR builds this
// set again for its own class.
//
// Double precision: most slots hold the PILEDRIVER set's code built again
// for the class: its GEMM kernel, its dot product and axpy with fused FMA3
// blocks of 16 (this set's micro-kernels differ from PILEDRIVER's in their
// prefetches alone, which change no result), its rotation and the
// BULLDOZER kernels it binds. Level 2 differs: the general products are
// HASWELL's over 256-bit vectors with FMA3, the symmetric products
// BULLDOZER's over fused two-lane helpers. The single and complex
// precisions are PILEDRIVER's code but for the single gemv's row blocks
// and symmetric products and a few complex kernels of the set's own
// (below).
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

// ---------------------------------------------------------------- single

// Single precision: PILEDRIVER's Level 1 (HASWELL's searches and norm,
// ZEN's sum of absolute values, SANDYBRIDGE's plain sum, copy and swap, the
// rotation and scaling on x's 16-byte boundaries, the dot product and axpy
// in fused FMA3 blocks of 32; this set's dot and axpy blocks differ from
// PILEDRIVER's in their prefetches alone, which change no result); gemv
// BULLDOZER's helpers in row blocks of 2048 (kernel/STEAMROLLER/sl2.h),
// BULLDOZER's symmetric products (PILEDRIVER's go over a copy of alpha *
// x), the rank-1 update through the copy and axpy slots; BULLDOZER's GEMM,
// TRMM and TRSM kernels, copies, small-matrix and matrix-copy kernels,
// which PILEDRIVER binds too.
#define STEAMROLLER_S_LEVEL1(K) PILEDRIVER_S_LEVEL1(K)
#define STEAMROLLER_S_LEVEL2(K)                                                \
  K(sgemv_n, gemv, float, steamroller::sgemv_n<BULLDOZER_V_s>)                 \
  K(sgemv_t, gemv, float, steamroller::sgemv_t<BULLDOZER_V_s>)                 \
  K(ssymv_U, symv, float, (symv::symv_U_v<BULLDOZER_V_s, sl2_4lane::tree_sum>)) \
  K(ssymv_L, symv, float, (symv::symv_L_v<BULLDOZER_V_s, sl2_4lane::tree_sum>)) \
  LINES_GER(K, s, float)

#define STEAMROLLER_LINES_s(K)                                                 \
  STEAMROLLER_S_LEVEL1(K) STEAMROLLER_S_LEVEL2(K) BULLDOZER_S_GEMM(K) BULLDOZER_S_TRI(K) \
  BULLDOZER_S_MATCOPY(K)
#define STEAMROLLER_UNROLLS_s(X) BULLDOZER_UNROLLS_s(X)

// ---------------------------------------------------------------- complex

// Single and double complex: PILEDRIVER's complex sets built again for the
// class (BULLDOZER's GEMM engine and TRMM tiles, axpy and the dot products
// fused on the 128-bit FMA3 backends, copy and swap on the ones without
// fused forms), with this set's own kernels in three slots of each: the 3M
// products on 128-bit vectors without fused operations (one order for
// every tile, as every 3M kernel of the library), and scal on 256-bit
// vectors in HASWELL's computation (PILEDRIVER's runs on 128-bit ones, and
// where the vector part ends decides how an infinity or a NaN scales).
// The slots this set takes from HASWELL (the searches, norms, sums,
// rotation and axpby, the rank-1 updates, beta, the outer packing copies
// of width 2, the 3M copies at 8 x 4 and 4 x 4, the small-matrix,
// matrix-copy and row-interchange kernels) are the shared templates HASWELL
// binds at those widths, so PILEDRIVER's lines hold HASWELL's code there;
// the gemv helpers, the symmetric and Hermitian products, the TRSM
// kernels, the inner copies of width 4 (single) and 2 (double) and the
// negating copy are BULLDOZER's, which PILEDRIVER binds too.
#define STEAMROLLER_V8_s simd::avx2<float>
#define STEAMROLLER_V4_z simd::avx2<double>
// Level 1: PILEDRIVER's axpy and dot at its multiples, scal on 256 bits.
#define STEAMROLLER_C_LEVEL1(K)                                             \
  LINES_CPLX_LEVEL1_C_BLOCKS(K, PILEDRIVER_V3_s, PILEDRIVER_V2_s, 32, 16,  \
                             cl1::scal<STEAMROLLER_V8_s>)
#define STEAMROLLER_Z_LEVEL1(K)                                             \
  LINES_CPLX_LEVEL1_Z_BLOCKS(K, PILEDRIVER_V3_d, BULLDOZER_V2_d, 16, 8,   \
                             zl1::scal<STEAMROLLER_V4_z>)
#define STEAMROLLER_C_3M(K) \
  LINES_3M(K, c, float, PILEDRIVER_V2_s, PILEDRIVER_C3M_M, PILEDRIVER_C3M_N)
#define STEAMROLLER_Z_3M(K) \
  LINES_3M(K, z, double, BULLDOZER_V2_d, PILEDRIVER_Z3M_M, PILEDRIVER_Z3M_N)

#define STEAMROLLER_LINES_c(K)                                                 \
  STEAMROLLER_C_LEVEL1(K) BULLDOZER_C_LEVEL2(K) BULLDOZER_C_GEMM(K) BULLDOZER_C_TRI(K) \
  BULLDOZER_C_MATCOPY(K) STEAMROLLER_C_3M(K)
#define STEAMROLLER_LINES_z(K)                                                 \
  STEAMROLLER_Z_LEVEL1(K) BULLDOZER_Z_LEVEL2(K) BULLDOZER_Z_GEMM(K) BULLDOZER_Z_TRI(K) \
  BULLDOZER_Z_MATCOPY(K) STEAMROLLER_Z_3M(K)
#define STEAMROLLER_UNROLLS_c(X) BULLDOZER_UNROLLS_c(X)
#define STEAMROLLER_UNROLLS_z(X) BULLDOZER_UNROLLS_z(X)
