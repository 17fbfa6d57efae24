// The PILEDRIVER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h, in all four precisions. Most slots hold the
// shared code the BULLDOZER, SANDYBRIDGE, ZEN and HASWELL sets bind, built
// again for this class; the double GEMM kernel's first-product rule, the
// FMA3 dot and axpy blocks, the aligned rotation and scaling and the
// symmetric products over a copy of alpha * x are this set's own orders.
#pragma once
#include "kernel/shared/lines/fused_128.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define PILEDRIVER_IS_SET ~, PILEDRIVER

// Panel widths of the double-precision set: inner panels (rows of A) 8
// wide, outer panels (columns of B) 2 wide.
#define PILEDRIVER_DM 8
#define PILEDRIVER_DN 2

// The 128-bit double backends: FMA4 for the GEMM, TRMM, TRSM and gemv
// kernels, FMA3 for the dot and axpy blocks, SSE2 without fused forms
// (AVX-encoded through the class's flags) for the rotation and the
// symmetric products, and the plain one without fused forms for the copies.
#define PILEDRIVER_V_d simd::fma4_128<double>
#define PILEDRIVER_V3_d simd::fma3_128<double>
#define PILEDRIVER_V2_d simd::sse2<double>
#define PILEDRIVER_VS_d simd::sse<double>

// GEMM: the fused 8 x 2 micro-kernel with the full 8 x 3 tiles of a call
// with k >= 8 starting from the first product
// (kernel/shared/gemm_engine_8x3_first.h); the packing copies at widths 8
// and 2 and the beta that stores a zero or NaN beta.
#define PILEDRIVER_D_GEMM_KERNEL(K)        \
  K(dgemm_kernel, gemm_kernel, double,     \
    gemm_engine::engine<gemm_engine::policy_8x3_first<PILEDRIVER_V_d>>::kernel)
#define PILEDRIVER_D_GEMM_COPY(K) \
  LINES_GEMM_COPY_TILES_FILL(K, d, double, PILEDRIVER_DM, PILEDRIVER_DN, PILEDRIVER_VS_d)

// TRMM: the x2 micro-kernel's column-pair and single-column tiles, C :=
// alpha * sum; TRSM: LN and RT through this table's dgemm_kernel slot, LT
// and RN on their own (kernel/shared/trsm_x2_panel.h); the TRSM, TRMM and
// SYMM copies at widths 8 and 2.
#define PILEDRIVER_D_TRMM_KERNELS(K) LINES_TRMM_X2(K, d, double, PILEDRIVER_V_d, PILEDRIVER_DM)
#define PILEDRIVER_D_TRSM_KERNELS(K) \
  LINES_TRSM_X2(K, d, double, PILEDRIVER_V_d, PILEDRIVER_DM, PILEDRIVER_DN)
#define PILEDRIVER_D_TRI_COPIES(K) \
  LINES_TRI_SYMM_COPIES(K, d, double, PILEDRIVER_DM, PILEDRIVER_DN)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define PILEDRIVER_D_DSDOT(K) LINES_DSDOT_SSE2(K)
// Level 1 (LINES_D_LEVEL1_FMA3_ALIGNED, kernel/shared/lines/fused_128.h):
// the shared vector searches, norm, swap, scal and axpby; the dot in the
// two-lane serial order on FMA3 (kernel/shared/l1_dot_2lane.h); axpy with
// fused blocks of 16 on FMA3; the 128-bit sum of magnitudes, the plain sum in
// groups of four, the copy without fused forms; the rotation with x on its
// 16-byte boundaries (kernel/shared/rot_aligned.h); dsdot in 128-bit double
// lanes (reduce::dsdot_d).
#define PILEDRIVER_D_LEVEL1(K)                                                      \
  LINES_D_LEVEL1_FMA3_ALIGNED(K, PILEDRIVER_V_d, PILEDRIVER_V3_d, PILEDRIVER_V2_d,  \
                              PILEDRIVER_VS_d,                                     \
                              reduce::dot_2lane<PILEDRIVER_V3_d>)

// Level 2: gemv_n summing each row's columns in order and gemv_t in the
// two-lane order (kernel/shared/dl12_fused_2lane.h), the shared rank-1
// update through the copy and axpy slots, and the symmetric products over the copy
// of alpha * x (kernel/shared/symv_xcopy.h).
#define PILEDRIVER_D_LEVEL2(K)                                                 \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<PILEDRIVER_V_d>)                   \
  K(dgemv_t, gemv, double, dl12_2lane::gemv_t<PILEDRIVER_V_d>)                 \
  K(dsymv_U, symv, double, symv_x::symv_U<PILEDRIVER_V2_d>)                    \
  K(dsymv_L, symv, double, symv_x::symv_L<PILEDRIVER_V2_d>)                    \
  LINES_GER(K, d, double)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 2, rows two at a time.
#define PILEDRIVER_D_MATCOPY(K)                                                \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                    \
  LINES_NEG_LASWP_PAIRS(K, d, double, PILEDRIVER_DM, PILEDRIVER_DN)

#define PILEDRIVER_LINES_d(K)                                                  \
  PILEDRIVER_D_LEVEL1(K) PILEDRIVER_D_LEVEL2(K) PILEDRIVER_D_GEMM_KERNEL(K)   \
  PILEDRIVER_D_TRMM_KERNELS(K) PILEDRIVER_D_GEMM_COPY(K) PILEDRIVER_D_TRSM_KERNELS(K) \
  PILEDRIVER_D_TRI_COPIES(K) PILEDRIVER_D_MATCOPY(K)
#define PILEDRIVER_UNROLLS_d(X) X(d, PILEDRIVER_DM, PILEDRIVER_DN, 8)

// ---------------------------------------------------------------- single

// Panels 16 (rows of A) and 2 (columns of B) wide; the 128-bit float
// backends: FMA4 for the GEMM, TRMM, TRSM and gemv kernels, FMA3 for the
// dot and axpy blocks, and the one without fused forms (AVX-encoded
// through the class's flags) for the rest.
#define PILEDRIVER_SM 16
#define PILEDRIVER_SN 2
#define PILEDRIVER_V_s simd::fma4_128<float>
#define PILEDRIVER_V3_s simd::fma3_128<float>
#define PILEDRIVER_V2_s simd::sse<float>

// Level 1 (LINES_S_LEVEL1_FMA3_ALIGNED): the searches and norm of
// kernel/shared/sl1.h, the 128-bit sum of absolute values, the plain sum,
// copy and swap; the dot product of sl1.h over 32-element blocks of four
// fused four-lane sums on FMA3 ((A0 + A1) + (A2 + A3) lane by lane, then
// (V0 + V1) + (V2 + V3)); axpy with fused blocks of 32 on FMA3; the rotation
// and the scaling with x on its 16-byte boundaries (kernel/shared/
// rot_aligned.h, scal_aligned.h); the shared axpby.
#define PILEDRIVER_S_LEVEL1(K) LINES_S_LEVEL1_FMA3_ALIGNED(K, PILEDRIVER_V3_s, PILEDRIVER_V2_s)

// Level 2: the fused four-lane gemv helpers (kernel/shared/sl2_fused_4lane.h)
// under the shared single-precision gemv frames (kernel/shared/sl2.h), the
// rank-1 update through the copy and axpy slots,
// and the symmetric products over the copy of alpha * x at four lanes
// (kernel/shared/symv_xcopy.h).
#define PILEDRIVER_S_LEVEL2(K)                                                 \
  K(sgemv_n, gemv, float, (sl2::gemv_n<false, sl2_4lane::gemv_n_cols<PILEDRIVER_V_s>>)) \
  K(sgemv_t, gemv, float, sl2::gemv_t<&sl2_4lane::gemv_t_4x4<PILEDRIVER_V_s>>)  \
  K(ssymv_U, symv, float, symv_x::symv_U<PILEDRIVER_V2_s>)                    \
  K(ssymv_L, symv, float, symv_x::symv_L<PILEDRIVER_V2_s>)                    \
  LINES_GER(K, s, float)

// Level 3: the fused 16 x 2 micro-kernel and its TRMM tiles, the inner
// copies at width 16, the outer ones at width 2, the beta that stores a
// zero beta, no direct product; the TRSM kernels through the sgemm_kernel
// slot, full 16 x 2 blocks solved with fused updates, the others without;
// TRSM, TRMM and SYMM copies at widths 16 and 2.
#define PILEDRIVER_S_GEMM(K) LINES_S_GEMM_X2(K, PILEDRIVER_V_s, PILEDRIVER_SM, PILEDRIVER_SN)
#define PILEDRIVER_S_TRI(K)                                          \
  LINES_TRSM_FUSED_TILES_4(K, s, float, PILEDRIVER_SM, PILEDRIVER_SN) \
  LINES_TRI_SYMM_COPIES(K, s, float, PILEDRIVER_SM, PILEDRIVER_SN)

// Small-matrix permit and kernels, matrix copy, transpose (the row-major
// transposing copy blocked on 256-bit AVX vectors,
// kernel/shared/omatcopy_rt_blocked.h) and add; the negating copy at width
// 16 and the row-interchange copy at width 2, rows two at a time.
#define PILEDRIVER_S_MATCOPY(K)                                                \
  LINES_SMALL(K, s, float)                                                     \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)     \
  LINES_NEG_LASWP_PAIRS(K, s, float, PILEDRIVER_SM, PILEDRIVER_SN)

#define PILEDRIVER_LINES_s(K)                                                  \
  PILEDRIVER_S_LEVEL1(K) PILEDRIVER_S_LEVEL2(K) PILEDRIVER_S_GEMM(K) PILEDRIVER_S_TRI(K) \
  PILEDRIVER_S_MATCOPY(K)
#define PILEDRIVER_UNROLLS_s(X) X(s, PILEDRIVER_SM, PILEDRIVER_SN, 16)

// ---------------------------------------------------------------- complex

// Single complex: panels 4 (rows of A) and 2 (columns of B), its 3M panels
// 8 and 4; double complex 2 and 2, the 3M panels 4 and 4.
#define PILEDRIVER_CM 4
#define PILEDRIVER_CN 2
#define PILEDRIVER_C3M_M 8
#define PILEDRIVER_C3M_N 4
#define PILEDRIVER_ZM 2
#define PILEDRIVER_ZN 2
#define PILEDRIVER_Z3M_M 4
#define PILEDRIVER_Z3M_N 4

// Level 1: the shared complex templates, axpy and dot fused on the 128-bit
// FMA3 backends (one rounding an operation, as FMA4 gives), copy, swap and
// scal on the ones without fused forms; the vector parts end at the
// multiples of the 128-bit fused lines (kernel/shared/lines/fused_128.h),
// the rest by element; the single dots form their real part once more, the
// double ones leave it as summed (zl1::cdot_real).
#define PILEDRIVER_C_LEVEL1(K) LINES_CPLX_LEVEL1_C_FUSED_128(K, PILEDRIVER_V3_s, PILEDRIVER_V2_s)
#define PILEDRIVER_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_FUSED_128(K, PILEDRIVER_V3_d, PILEDRIVER_VS_d, as_summed)
// Level 2: gemv in row blocks of 2048 (single, on 256-bit FMA4 vectors of
// four complex values) and 1024 (double, 128-bit FMA4), fused; the
// symmetric and Hermitian kernels through the copy and gemv slots in blocks
// of 16 columns, the rank-1 kernels through the copy and axpy slots.
#define PILEDRIVER_V256_s simd::fma4_256<float>
#define PILEDRIVER_C_LEVEL2(K)                                                 \
  LINES_CPLX_GEMV(K, c, float, PILEDRIVER_V256_s, 2048) LINES_CPLX_SYMV_GER_C_W(K, false, 16)
#define PILEDRIVER_Z_LEVEL2(K)                                                 \
  LINES_CPLX_GEMV(K, z, double, PILEDRIVER_V_d, 1024) LINES_CPLX_SYMV_GER_Z_W(K, 16)
// Level 3: the complex GEMM engine with fused FMA4 steps (single 4 x 2,
// double 2 x 2), its copies, beta, small-matrix and SYMM/HEMM copies; the
// TRSM and TRMM copies, the TRMM tiles on the same backend, the TRSM
// kernels through the GEMM slots but for the plain left ones' full tiles,
// updated in registers by fused negative multiply-adds (BULLDOZER's order,
// kernel/shared/ctrsm_fnma_tile.h); matrix copies; the 3M products on the
// 128-bit backends without fused forms, every product rounded before its
// sum.
#define PILEDRIVER_C_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, c, float, PILEDRIVER_V_s, PILEDRIVER_CM, PILEDRIVER_CN)
#define PILEDRIVER_C_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, c, float, PILEDRIVER_V_s, PILEDRIVER_CM, PILEDRIVER_CN, \
                        piledriver_ctrsm)
#define PILEDRIVER_C_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(piledriver_ctrsm, PILEDRIVER_V_s, PILEDRIVER_CM, PILEDRIVER_CN)
#define PILEDRIVER_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, PILEDRIVER_CM, PILEDRIVER_CN)
#define PILEDRIVER_C_3M(K) \
  LINES_3M(K, c, float, PILEDRIVER_V2_s, PILEDRIVER_C3M_M, PILEDRIVER_C3M_N)
#define PILEDRIVER_Z_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, z, double, PILEDRIVER_V_d, PILEDRIVER_ZM, PILEDRIVER_ZN)
#define PILEDRIVER_Z_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, z, double, PILEDRIVER_V_d, PILEDRIVER_ZM, PILEDRIVER_ZN, \
                        piledriver_ztrsm)
#define PILEDRIVER_Z_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(piledriver_ztrsm, PILEDRIVER_V_d, PILEDRIVER_ZM, PILEDRIVER_ZN)
#define PILEDRIVER_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, PILEDRIVER_ZM, PILEDRIVER_ZN)
#define PILEDRIVER_Z_3M(K) \
  LINES_3M(K, z, double, PILEDRIVER_VS_d, PILEDRIVER_Z3M_M, PILEDRIVER_Z3M_N)

#define PILEDRIVER_LINES_c(K)                                                  \
  PILEDRIVER_C_LEVEL1(K) PILEDRIVER_C_LEVEL2(K) PILEDRIVER_C_GEMM(K) PILEDRIVER_C_TRI(K) \
  PILEDRIVER_C_MATCOPY(K) PILEDRIVER_C_3M(K)
#define PILEDRIVER_LINES_z(K)                                                  \
  PILEDRIVER_Z_LEVEL1(K) PILEDRIVER_Z_LEVEL2(K) PILEDRIVER_Z_GEMM(K) PILEDRIVER_Z_TRI(K) \
  PILEDRIVER_Z_MATCOPY(K) PILEDRIVER_Z_3M(K)
#define PILEDRIVER_UNROLLS_c(X) \
  X(c, PILEDRIVER_CM, PILEDRIVER_CN, 4) X(c3m, PILEDRIVER_C3M_M, PILEDRIVER_C3M_N, 8)
#define PILEDRIVER_UNROLLS_z(X) \
  X(z, PILEDRIVER_ZM, PILEDRIVER_ZN, 2) X(z3m, PILEDRIVER_Z3M_M, PILEDRIVER_Z3M_N, 4)
