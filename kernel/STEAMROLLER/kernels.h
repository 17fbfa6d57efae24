// The STEAMROLLER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h, in all four precisions. EXCAVATOR builds this
// set again for its own class.
//
// Double precision: most slots hold the code PILEDRIVER binds too, built
// again for the class: the fused 8 x 2 GEMM kernel with the 8 x 3
// first-product rule, the dot product and axpy with fused FMA3 blocks of 16
// (this set's micro-kernels differ from PILEDRIVER's in their prefetches
// alone, which change no result), the aligned rotation and the x2 TRMM and
// TRSM kernels. Level 2 differs: the general products are HASWELL's over
// 256-bit vectors with FMA3, the symmetric products the shared ones over
// fused two-lane helpers. The single and complex precisions bind
// PILEDRIVER's code but for the single gemv's row blocks and symmetric
// products and a few complex kernels of the set's own (below).
#pragma once
#include "kernel/shared/lines/fused_128.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define STEAMROLLER_IS_SET ~, STEAMROLLER

// Panel widths of the double-precision set: inner panels (rows of A) 8
// wide, outer panels (columns of B) 2 wide.
#define STEAMROLLER_DM 8
#define STEAMROLLER_DN 2

// The 128-bit double backends: FMA4 for the GEMM, TRMM, TRSM and symmetric
// kernels, FMA3 for the dot and axpy blocks, SSE2 without fused forms
// (AVX-encoded through the class's flags) for the rotation, and the plain
// one without fused forms for the copies; the 256-bit double backend with
// FMA3 (AVX instructions and the fused forms only) for the general
// matrix-vector products.
#define STEAMROLLER_V_d simd::fma4_128<double>
#define STEAMROLLER_V3_d simd::fma3_128<double>
#define STEAMROLLER_V2_d simd::sse2<double>
#define STEAMROLLER_VS_d simd::sse<double>
#define STEAMROLLER_V4_d simd::avx2<double>

// GEMM: the fused 8 x 2 micro-kernel with the full 8 x 3 tiles of a call
// with k >= 8 starting from the first product
// (kernel/shared/gemm_engine_8x3_first.h); the packing copies at widths 8
// and 2 and the beta that stores a zero or NaN beta; the x2 TRMM tiles, the
// TRSM kernels (LN and RT through this table's dgemm_kernel slot), the
// TRSM, TRMM and SYMM copies at widths 8 and 2.
#define STEAMROLLER_D_GEMM_KERNEL(K)       \
  K(dgemm_kernel, gemm_kernel, double,     \
    gemm_engine::engine<gemm_engine::policy_8x3_first<STEAMROLLER_V_d>>::kernel)
#define STEAMROLLER_D_GEMM_COPY(K) \
  LINES_GEMM_COPY_TILES_FILL(K, d, double, STEAMROLLER_DM, STEAMROLLER_DN, STEAMROLLER_VS_d)
#define STEAMROLLER_D_TRMM_KERNELS(K) LINES_TRMM_X2(K, d, double, STEAMROLLER_V_d, STEAMROLLER_DM)
#define STEAMROLLER_D_TRSM_KERNELS(K) \
  LINES_TRSM_X2(K, d, double, STEAMROLLER_V_d, STEAMROLLER_DM, STEAMROLLER_DN)
#define STEAMROLLER_D_TRI_COPIES(K) \
  LINES_TRI_SYMM_COPIES(K, d, double, STEAMROLLER_DM, STEAMROLLER_DN)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define STEAMROLLER_D_DSDOT(K) LINES_DSDOT_SSE2(K)
// Level 1: the searches, norm, swap, scal, axpby and the dot
// in the two-lane serial order on FMA3 (kernel/shared/l1_dot_2lane.h),
// axpy with fused blocks of 16 on FMA3, the rotation with x on its 16-byte
// boundaries (LINES_D_LEVEL1_FMA3_ALIGNED, kernel/shared/lines/fused_128.h).
#define STEAMROLLER_D_LEVEL1(K)                                                        \
  LINES_D_LEVEL1_FMA3_ALIGNED(K, STEAMROLLER_V_d, STEAMROLLER_V3_d, STEAMROLLER_V2_d,  \
                              STEAMROLLER_VS_d,                                       \
                              reduce::dot_2lane<STEAMROLLER_V3_d>)

#define STEAMROLLER_D_LEVEL2(K)                                                \
  K(dgemv_n, gemv, double, gemv::gemv_n_v<STEAMROLLER_V4_d>)                   \
  K(dgemv_t, gemv, double, gemv::gemv_t_v<STEAMROLLER_V4_d>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<STEAMROLLER_V_d>)                    \
  K(dsymv_L, symv, double, symv::symv_L_v<STEAMROLLER_V_d>)                    \
  LINES_GER(K, d, double)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 2, rows two at a time.
#define STEAMROLLER_D_MATCOPY(K)                                               \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                    \
  LINES_NEG_LASWP_PAIRS(K, d, double, STEAMROLLER_DM, STEAMROLLER_DN)

#define STEAMROLLER_LINES_d(K)                                                 \
  STEAMROLLER_D_LEVEL1(K) STEAMROLLER_D_LEVEL2(K) STEAMROLLER_D_GEMM_KERNEL(K) \
  STEAMROLLER_D_TRMM_KERNELS(K) STEAMROLLER_D_GEMM_COPY(K) STEAMROLLER_D_TRSM_KERNELS(K) \
  STEAMROLLER_D_TRI_COPIES(K) STEAMROLLER_D_MATCOPY(K)
#define STEAMROLLER_UNROLLS_d(X) X(d, STEAMROLLER_DM, STEAMROLLER_DN, 8)

// ---------------------------------------------------------------- single

// Single precision: panels 16 (rows of A) and 2 (columns of B) wide; the
// 128-bit float backends: FMA4 for the GEMM, TRMM, TRSM, gemv and symmetric
// kernels, FMA3 for the dot and axpy blocks, the one without fused forms
// for the rest. Level 1 as PILEDRIVER binds it (HASWELL's searches and
// norm, ZEN's sum of absolute values, SANDYBRIDGE's plain sum, copy and
// swap, the rotation and scaling on x's 16-byte boundaries, the dot product
// and axpy in fused FMA3 blocks of 32; this set's dot and axpy blocks
// differ from PILEDRIVER's in their prefetches alone, which change no
// result); gemv the fused four-lane helpers in row blocks of 2048
// (kernel/STEAMROLLER/sl2.h), the shared symmetric products over fused
// four-lane helpers (PILEDRIVER's go over a copy of alpha * x), the rank-1
// update through the copy and axpy slots; the fused 16 x 2 GEMM, TRMM and
// TRSM kernels, copies, small-matrix and matrix-copy kernels, which
// BULLDOZER and PILEDRIVER bind too.
#define STEAMROLLER_SM 16
#define STEAMROLLER_SN 2
#define STEAMROLLER_V_s simd::fma4_128<float>
#define STEAMROLLER_V3_s simd::fma3_128<float>
#define STEAMROLLER_V2_s simd::sse<float>
#define STEAMROLLER_S_LEVEL1(K) LINES_S_LEVEL1_FMA3_ALIGNED(K, STEAMROLLER_V3_s, STEAMROLLER_V2_s)
#define STEAMROLLER_S_LEVEL2(K)                                                \
  K(sgemv_n, gemv, float, steamroller::sgemv_n<STEAMROLLER_V_s>)               \
  K(sgemv_t, gemv, float, steamroller::sgemv_t<STEAMROLLER_V_s>)               \
  K(ssymv_U, symv, float, (symv::symv_U_v<STEAMROLLER_V_s, sl2_4lane::tree_sum>)) \
  K(ssymv_L, symv, float, (symv::symv_L_v<STEAMROLLER_V_s, sl2_4lane::tree_sum>)) \
  LINES_GER(K, s, float)
#define STEAMROLLER_S_GEMM(K) LINES_S_GEMM_X2(K, STEAMROLLER_V_s, STEAMROLLER_SM, STEAMROLLER_SN)
#define STEAMROLLER_S_TRI(K)                                           \
  LINES_TRSM_FUSED_TILES_4(K, s, float, STEAMROLLER_SM, STEAMROLLER_SN) \
  LINES_TRI_SYMM_COPIES(K, s, float, STEAMROLLER_SM, STEAMROLLER_SN)
#define STEAMROLLER_S_MATCOPY(K)                                               \
  LINES_SMALL(K, s, float)                                                     \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)     \
  LINES_NEG_LASWP_PAIRS(K, s, float, STEAMROLLER_SM, STEAMROLLER_SN)

#define STEAMROLLER_LINES_s(K)                                                 \
  STEAMROLLER_S_LEVEL1(K) STEAMROLLER_S_LEVEL2(K) STEAMROLLER_S_GEMM(K) STEAMROLLER_S_TRI(K) \
  STEAMROLLER_S_MATCOPY(K)
#define STEAMROLLER_UNROLLS_s(X) X(s, STEAMROLLER_SM, STEAMROLLER_SN, 16)

// ---------------------------------------------------------------- complex

// Single and double complex: the complex lines PILEDRIVER binds, built
// again for the class (the fused complex GEMM engine and TRMM tiles, axpy
// and the dot products fused on the 128-bit FMA3 backends, copy and swap on
// the ones without fused forms), with this set's own kernels in three slots
// of each: the 3M products on 128-bit vectors without fused operations (one
// order for every tile, as every 3M kernel of the library), and scal on
// 256-bit vectors in HASWELL's computation (PILEDRIVER's runs on 128-bit
// ones, and where the vector part ends decides how an infinity or a NaN
// scales). The slots this set takes from HASWELL (the searches, norms,
// sums, rotation and axpby, the rank-1 updates, beta, the outer packing
// copies of width 2, the 3M copies at 8 x 4 and 4 x 4, the small-matrix,
// matrix-copy and row-interchange kernels) are the shared templates HASWELL
// binds at those widths; the gemv helpers, the symmetric and Hermitian
// products, the TRSM kernels, the inner copies of width 4 (single) and 2
// (double) and the negating copy are the ones BULLDOZER and PILEDRIVER bind
// too. Single complex: panels 4 (rows of A) and 2 (columns of B), its 3M
// panels 8 and 4; double complex 2 and 2, the 3M panels 4 and 4.
#define STEAMROLLER_CM 4
#define STEAMROLLER_CN 2
#define STEAMROLLER_C3M_M 8
#define STEAMROLLER_C3M_N 4
#define STEAMROLLER_ZM 2
#define STEAMROLLER_ZN 2
#define STEAMROLLER_Z3M_M 4
#define STEAMROLLER_Z3M_N 4
#define STEAMROLLER_V8_s simd::avx2<float>
#define STEAMROLLER_V4_z simd::avx2<double>
#define STEAMROLLER_V256_s simd::fma4_256<float>
// Level 1: axpy and dot at the multiples of the 128-bit fused lines
// (kernel/shared/lines/fused_128.h), scal on 256 bits; the dots of both
// precisions form their real part once more (zl1::cdot_real).
#define STEAMROLLER_C_LEVEL1(K)                                             \
  LINES_CPLX_LEVEL1_C_BLOCKS(K, STEAMROLLER_V3_s, STEAMROLLER_V2_s, 32, 16, \
                             cl1::scal<STEAMROLLER_V8_s>)
#define STEAMROLLER_Z_LEVEL1(K)                                             \
  LINES_CPLX_LEVEL1_Z_BLOCKS(K, STEAMROLLER_V3_d, STEAMROLLER_VS_d, 16, 8,  \
                             once_more, zl1::scal<STEAMROLLER_V4_z>)
// Level 2: gemv in row blocks of 2048 (single, on 256-bit FMA4 vectors of
// four complex values) and 1024 (double, 128-bit FMA4), fused; the
// symmetric and Hermitian kernels through the copy and gemv slots in blocks
// of 16 columns, the rank-1 kernels through the copy and axpy slots.
#define STEAMROLLER_C_LEVEL2(K)                                                \
  LINES_CPLX_GEMV(K, c, float, STEAMROLLER_V256_s, 2048) LINES_CPLX_SYMV_GER_C_W(K, false, 16)
#define STEAMROLLER_Z_LEVEL2(K)                                                \
  LINES_CPLX_GEMV(K, z, double, STEAMROLLER_V_d, 1024) LINES_CPLX_SYMV_GER_Z_W(K, 16)
#define STEAMROLLER_C_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, c, float, STEAMROLLER_V_s, STEAMROLLER_CM, STEAMROLLER_CN)
#define STEAMROLLER_C_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, c, float, STEAMROLLER_V_s, STEAMROLLER_CM, STEAMROLLER_CN, \
                        steamroller_ctrsm)
#define STEAMROLLER_C_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(steamroller_ctrsm, STEAMROLLER_V_s, STEAMROLLER_CM, STEAMROLLER_CN)
#define STEAMROLLER_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, STEAMROLLER_CM, STEAMROLLER_CN)
#define STEAMROLLER_C_3M(K) \
  LINES_3M(K, c, float, STEAMROLLER_V2_s, STEAMROLLER_C3M_M, STEAMROLLER_C3M_N)
#define STEAMROLLER_Z_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, z, double, STEAMROLLER_V_d, STEAMROLLER_ZM, STEAMROLLER_ZN)
#define STEAMROLLER_Z_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, z, double, STEAMROLLER_V_d, STEAMROLLER_ZM, STEAMROLLER_ZN, \
                        steamroller_ztrsm)
#define STEAMROLLER_Z_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(steamroller_ztrsm, STEAMROLLER_V_d, STEAMROLLER_ZM, STEAMROLLER_ZN)
#define STEAMROLLER_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, STEAMROLLER_ZM, STEAMROLLER_ZN)
#define STEAMROLLER_Z_3M(K) \
  LINES_3M(K, z, double, STEAMROLLER_VS_d, STEAMROLLER_Z3M_M, STEAMROLLER_Z3M_N)

#define STEAMROLLER_LINES_c(K)                                                 \
  STEAMROLLER_C_LEVEL1(K) STEAMROLLER_C_LEVEL2(K) STEAMROLLER_C_GEMM(K) STEAMROLLER_C_TRI(K) \
  STEAMROLLER_C_MATCOPY(K) STEAMROLLER_C_3M(K)
#define STEAMROLLER_LINES_z(K)                                                 \
  STEAMROLLER_Z_LEVEL1(K) STEAMROLLER_Z_LEVEL2(K) STEAMROLLER_Z_GEMM(K) STEAMROLLER_Z_TRI(K) \
  STEAMROLLER_Z_MATCOPY(K) STEAMROLLER_Z_3M(K)
#define STEAMROLLER_UNROLLS_c(X) \
  X(c, STEAMROLLER_CM, STEAMROLLER_CN, 4) X(c3m, STEAMROLLER_C3M_M, STEAMROLLER_C3M_N, 8)
#define STEAMROLLER_UNROLLS_z(X) \
  X(z, STEAMROLLER_ZM, STEAMROLLER_ZN, 2) X(z3m, STEAMROLLER_Z3M_M, STEAMROLLER_Z3M_N, 4)
