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
// precisions are BULLDOZER's code but for a few kernels of the set's own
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

// Single precision: BULLDOZER's single set built again for the class but
// for the dot product and axpy, whose blocks of 32 run on 128-bit vectors
// with FMA3: the dot product in BULLDOZER's order (four fused four-lane
// sums, (S0 + S1) + (S2 + S3), the rest in double), axpy fused in every
// element (BULLDOZER's is not fused).
#define STEAMROLLER_V3_s simd::fma3_128<float>
#define STEAMROLLER_S_LEVEL1(K)                                                \
  LINES_L1_SSE_S(K, BULLDOZER_V2_s)                                            \
  K(ssum_k, reduce, float, reduce::sum_v<BULLDOZER_V2_s>)                      \
  K(sdot_k, dot, float,                                                        \
    (sl1::dot_compute_v<STEAMROLLER_V3_s, &reduce::sdot_blocks_4lane_v<STEAMROLLER_V3_s>>)) \
  K(saxpy_k, l1, float, update::axpy_kv<STEAMROLLER_V3_s, 8>)                  \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

#define STEAMROLLER_LINES_s(K)                                                 \
  STEAMROLLER_S_LEVEL1(K) BULLDOZER_S_LEVEL2(K) BULLDOZER_S_GEMM(K) BULLDOZER_S_TRI(K) \
  BULLDOZER_S_MATCOPY(K)
#define STEAMROLLER_UNROLLS_s(X) BULLDOZER_UNROLLS_s(X)

// ---------------------------------------------------------------- complex

// Single and double complex: BULLDOZER's complex sets built again for the
// class, with this set's own kernels in three slots of each: the 3M
// products on 128-bit vectors without fused operations (one order for
// every tile, as every 3M kernel of the library), and scal on 256-bit
// vectors in HASWELL's computation (BULLDOZER's runs on 128-bit ones, and
// where the vector part ends decides how an infinity or a NaN scales).
#define STEAMROLLER_V8_s simd::avx2<float>
#define STEAMROLLER_V4_z simd::avx2<double>
#define STEAMROLLER_C_LEVEL1(K) \
  LINES_CPLX_LEVEL1_C_SCAL(K, BULLDOZER_V_s, BULLDOZER_V2_s, STEAMROLLER_V8_s)
#define STEAMROLLER_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_SCAL(K, BULLDOZER_V_d, BULLDOZER_V2_d, STEAMROLLER_V4_z)
#define STEAMROLLER_C_3M(K) \
  LINES_3M(K, c, float, BULLDOZER_V2_s, BULLDOZER_C3M_M, BULLDOZER_C3M_N)
#define STEAMROLLER_Z_3M(K) \
  LINES_3M(K, z, double, BULLDOZER_V2_d, BULLDOZER_Z3M_M, BULLDOZER_Z3M_N)

#define STEAMROLLER_LINES_c(K)                                                 \
  STEAMROLLER_C_LEVEL1(K) BULLDOZER_C_LEVEL2(K) BULLDOZER_C_GEMM(K) BULLDOZER_C_TRI(K) \
  BULLDOZER_C_MATCOPY(K) STEAMROLLER_C_3M(K)
#define STEAMROLLER_LINES_z(K)                                                 \
  STEAMROLLER_Z_LEVEL1(K) BULLDOZER_Z_LEVEL2(K) BULLDOZER_Z_GEMM(K) BULLDOZER_Z_TRI(K) \
  BULLDOZER_Z_MATCOPY(K) STEAMROLLER_Z_3M(K)
#define STEAMROLLER_UNROLLS_c(X) BULLDOZER_UNROLLS_c(X)
#define STEAMROLLER_UNROLLS_z(X) BULLDOZER_UNROLLS_z(X)
