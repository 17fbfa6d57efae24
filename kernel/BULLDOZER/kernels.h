// The BULLDOZER kernel set (AVX with FMA4, no FMA3 or AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h, in all four precisions. The kernels of its
// own orders are shared templates over the backend (kernel/shared, their
// lines in kernel/shared/lines/fused_128.h), which the other FMA4 sets
// bind again with their flags.
#pragma once
#include "kernel/shared/lines/fused_128.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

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
// to the stack; kernel/shared/gemm_engine_x2.h), the packing copies at widths
// 8 and 2, and ZEN's scalar beta that stores a zero or NaN beta.
#define BULLDOZER_D_GEMM_KERNEL(K) LINES_GEMM_X2_KERNEL(K, d, double, BULLDOZER_V_d, BULLDOZER_DM)
#define BULLDOZER_D_GEMM_COPY(K) \
  LINES_GEMM_COPY_TILES_FILL(K, d, double, BULLDOZER_DM, BULLDOZER_DN, BULLDOZER_V2_d)

// TRMM: the GEMM kernel's column-pair and single-column tiles over each
// tile's window, C := alpha * sum.
#define BULLDOZER_D_TRMM_KERNELS(K) LINES_TRMM_X2(K, d, double, BULLDOZER_V_d, BULLDOZER_DM)

// TRSM (kernel/shared/trsm_x2_panel.h): LN and RT through the gemm_kernel
// slot, their full 8 x 2 blocks solved with fused updates and the others
// without; LT and RN on their own, every block fused, the right-hand sides
// from the packed panel. The TRSM, TRMM and SYMM copies at widths 8 and 2.
#define BULLDOZER_D_TRSM_KERNELS(K) \
  LINES_TRSM_X2(K, d, double, BULLDOZER_V_d, BULLDOZER_DM, BULLDOZER_DN)
#define BULLDOZER_D_TRI_COPIES(K) LINES_TRI_SYMM_COPIES(K, d, double, BULLDOZER_DM, BULLDOZER_DN)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define BULLDOZER_D_DSDOT(K) LINES_DSDOT_SSE2(K)
// Level 1: the 128-bit searches, sums, norm, copy, swap and rotation of the
// SANDYBRIDGE set; the dot product serial in its own order with fused
// steps (kernel/shared/dl12_fused_2lane.h); axpy fused over blocks of 16 (the rest
// one at a time, fused too), scal and axpby as HASWELL's; dsdot in
// 128-bit double lanes (reduce::dsdot_d).
#define BULLDOZER_D_LEVEL1(K)                                                  \
  LINES_D_SSE2_LEVEL1(K, BULLDOZER_V2_d)                                      \
  K(ddot_k, dot, double, dl12_2lane::dot<BULLDOZER_V_d>)                        \
  BULLDOZER_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<BULLDOZER_V_d, 8>)                    \
  K(dscal_k, l1, double, update::scal_kv<BULLDOZER_V_d>)                       \
  K(daxpby_k, axpby, double, update::axpby)

// Level 2: gemv_n summing each row's columns in order, one fused step a
// column (in y, or in the buffer); gemv_t in its own order; the symmetric
// products HASWELL's over two-lane fused helpers; the rank-1 update through
// the copy and axpy slots.
#define BULLDOZER_D_LEVEL2(K)                                                  \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<BULLDOZER_V_d>)                    \
  K(dgemv_t, gemv, double, dl12_2lane::gemv_t<BULLDOZER_V_d>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<BULLDOZER_V_d>)                      \
  K(dsymv_L, symv, double, symv::symv_L_v<BULLDOZER_V_d>)                      \
  LINES_GER(K, d, double)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 2, rows two at a time.
#define BULLDOZER_D_MATCOPY(K)                                                 \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                    \
  LINES_NEG_LASWP_PAIRS(K, d, double, BULLDOZER_DM, BULLDOZER_DN)

#define BULLDOZER_LINES_d(K)                                                   \
  BULLDOZER_D_LEVEL1(K) BULLDOZER_D_LEVEL2(K) BULLDOZER_D_GEMM_KERNEL(K)       \
  BULLDOZER_D_TRMM_KERNELS(K) BULLDOZER_D_GEMM_COPY(K) BULLDOZER_D_TRSM_KERNELS(K) \
  BULLDOZER_D_TRI_COPIES(K) BULLDOZER_D_MATCOPY(K)
// ---------------------------------------------------------------- single

// Panels 16 (rows of A) and 2 (columns of B) wide; the 128-bit float
// backend with FMA4.
#define BULLDOZER_SM 16
#define BULLDOZER_SN 2
#define BULLDOZER_V_s simd::fma4_128<float>

// Level 3: the 16 x 2 micro-kernel (16 x 3 tiles over six-column
// groups copied to the stack while k <= 341) and its TRMM tiles, the inner
// copies of the SANDYBRIDGE set at width 16, the outer ones at width 2,
// the beta that stores a zero beta, HASWELL's direct-product slots; the
// TRSM kernels through the sgemm_kernel slot, full 16 x 2 blocks solved
// with fused updates, the others without; TRSM, TRMM and SYMM copies at
// widths 16 and 2.
#define BULLDOZER_S_GEMM(K) LINES_S_GEMM_X2(K, BULLDOZER_V_s, BULLDOZER_SM, BULLDOZER_SN)
#define BULLDOZER_S_TRI(K)                                       \
  LINES_TRSM_FUSED_TILES_4(K, s, float, BULLDOZER_SM, BULLDOZER_SN) \
  LINES_TRI_SYMM_COPIES(K, s, float, BULLDOZER_SM, BULLDOZER_SN)

// Level 1: the 128-bit searches, norm, sum of absolute values, copy,
// rotation, scal and swap that NEHALEM and SANDYBRIDGE share, without
// fused operations; the SANDYBRIDGE set's plain sum; HASWELL's dot product
// over 32-element blocks in four fused four-lane sums ((S0 + S1) + (S2 +
// S3)); axpy on 128-bit vectors without fused operations; HASWELL's axpby.
#define BULLDOZER_V2_s simd::sse<float>
#define BULLDOZER_S_LEVEL1(K)                                                   \
  LINES_L1_SSE_S(K, BULLDOZER_V2_s)                                            \
  K(ssum_k, reduce, float, reduce::sum_v<BULLDOZER_V2_s>)                      \
  K(sdot_k, dot, float,                                                        \
    (sl1::dot_compute_v<BULLDOZER_V_s, &reduce::sdot_blocks_4lane_v<BULLDOZER_V_s>>)) \
  K(saxpy_k, l1, float, update::axpy_kv<BULLDOZER_V2_s>)                       \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// Level 2: HASWELL's gemv frames over the fused four-lane helpers
// (kernel/shared/sl2_fused_4lane.h), the shared symmetric routines over fused
// four-lane helpers with (l0 + l1) + (l2 + l3) lane sums; the rank-1 update
// through the copy and axpy slots.
#define BULLDOZER_S_LEVEL2(K)                                                   \
  K(sgemv_n, gemv, float, (sl2::gemv_n<false, sl2_4lane::gemv_n_cols<BULLDOZER_V_s>>)) \
  K(sgemv_t, gemv, float, sl2::gemv_t<&sl2_4lane::gemv_t_4x4<BULLDOZER_V_s>>)  \
  K(ssymv_U, symv, float, (symv::symv_U_v<BULLDOZER_V_s, sl2_4lane::tree_sum>)) \
  K(ssymv_L, symv, float, (symv::symv_L_v<BULLDOZER_V_s, sl2_4lane::tree_sum>)) \
  LINES_GER(K, s, float)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 16 and the row-interchange
// copy at width 2, rows two at a time. The row-major transposing copy is
// HASWELL's blocked one on 256-bit AVX vectors, zero alpha clearing B
// without reading A (kernel/shared/omatcopy_rt_blocked.h).
#define BULLDOZER_S_MATCOPY(K)                                                  \
  LINES_SMALL(K, s, float)                                                      \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)      \
  LINES_NEG_LASWP_PAIRS(K, s, float, BULLDOZER_SM, BULLDOZER_SN)

#define BULLDOZER_LINES_s(K)                                                   \
  BULLDOZER_S_LEVEL1(K) BULLDOZER_S_LEVEL2(K) BULLDOZER_S_GEMM(K) BULLDOZER_S_TRI(K) \
  BULLDOZER_S_MATCOPY(K)

// ---------------------------------------------------------------- complex

// Single complex: panels 4 (rows of A) and 2 (columns of B) wide, the 3M
// product's real panels 8 and 4; double complex: panels 2 and 2, the 3M
// panels 4 and 4. Every complex kernel runs on the 128-bit backends with
// FMA4 (BULLDOZER_V_s, BULLDOZER_V_d); copy, swap, scal and the 3M products
// on the ones without fused forms.
#define BULLDOZER_CM 4
#define BULLDOZER_CN 2
#define BULLDOZER_C3M_M 8
#define BULLDOZER_C3M_N 4
#define BULLDOZER_ZM 2
#define BULLDOZER_ZN 2
#define BULLDOZER_Z3M_M 4
#define BULLDOZER_Z3M_N 4

// Level 1: the searches, sums, norms and rotations of the shared complex
// templates (the SANDYBRIDGE set's code), axpy and dot fused on the 128-bit
// backends, copy, swap and scal without fused forms. The vector parts end
// at multiples of 32 (single axpy), 16 (single dot and scal, double axpy)
// and 8 (double dot and scal) elements, the rest by element
// (kernel/shared/lines/fused_128.h); the dots of both precisions form their
// real part once more (zl1::cdot_real).
#define BULLDOZER_C_LEVEL1(K) LINES_CPLX_LEVEL1_C_FUSED_128(K, BULLDOZER_V_s, BULLDOZER_V2_s)
#define BULLDOZER_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_FUSED_128(K, BULLDOZER_V_d, BULLDOZER_V2_d, once_more)
// Level 2: gemv in row blocks of 2048 (single, on 256-bit FMA4 vectors of
// four complex values, so the row forms' lanes collect every fourth row) and
// 1024 (double, 128-bit), fused; the symmetric and Hermitian kernels through
// the copy and gemv slots in blocks of 16 columns (double: the
// conjugated-storage Hermitian ones; the others over the scaled copy of x),
// the rank-1 kernels through the copy and axpy slots.
#define BULLDOZER_V256_s simd::fma4_256<float>
#define BULLDOZER_C_LEVEL2(K)                                                  \
  LINES_CPLX_GEMV(K, c, float, BULLDOZER_V256_s, 2048) LINES_CPLX_SYMV_GER_C_W(K, false, 16)
#define BULLDOZER_Z_LEVEL2(K)                                                  \
  LINES_CPLX_GEMV(K, z, double, BULLDOZER_V_d, 1024) LINES_CPLX_SYMV_GER_Z_W(K, 16)
// Level 3: the complex GEMM engine with fused steps (single 4 x 2, double
// 2 x 2), one order for every tile, its copies, beta, small-matrix and
// SYMM/HEMM copies; the TRSM and TRMM copies, the TRMM tiles on the same
// backend, the TRSM kernels through the GEMM slots but for the full tiles
// (4 x 2, double 2 x 2) of the plain left ones (LN, LT), which take their
// solved part off in their own registers by fused negative multiply-adds
// (kernel/shared/ctrsm_fnma_tile.h, which says why the right ones keep the
// slot; the policies are declared by BULLDOZER_C_TRSM_POLICIES and
// BULLDOZER_Z_TRSM_POLICIES in the units);
// matrix copies; the 3M products with every product rounded before its sum
// (one order for every tile, as every 3M kernel of the library).
#define BULLDOZER_C_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, c, float, BULLDOZER_V_s, BULLDOZER_CM, BULLDOZER_CN)
#define BULLDOZER_C_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, c, float, BULLDOZER_V_s, BULLDOZER_CM, BULLDOZER_CN, \
                        bulldozer_ctrsm)
#define BULLDOZER_C_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(bulldozer_ctrsm, BULLDOZER_V_s, BULLDOZER_CM, BULLDOZER_CN)
#define BULLDOZER_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, BULLDOZER_CM, BULLDOZER_CN)
#define BULLDOZER_C_3M(K) \
  LINES_3M(K, c, float, BULLDOZER_V2_s, BULLDOZER_C3M_M, BULLDOZER_C3M_N)
#define BULLDOZER_Z_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, z, double, BULLDOZER_V_d, BULLDOZER_ZM, BULLDOZER_ZN)
#define BULLDOZER_Z_TRI(K)                                            \
  LINES_CTRI_GROUP_FNMA(K, z, double, BULLDOZER_V_d, BULLDOZER_ZM, BULLDOZER_ZN, \
                        bulldozer_ztrsm)
#define BULLDOZER_Z_TRSM_POLICIES \
  LINES_CTRSM_FNMA_POLICIES(bulldozer_ztrsm, BULLDOZER_V_d, BULLDOZER_ZM, BULLDOZER_ZN)
#define BULLDOZER_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, BULLDOZER_ZM, BULLDOZER_ZN)
#define BULLDOZER_Z_3M(K) \
  LINES_3M(K, z, double, BULLDOZER_V2_d, BULLDOZER_Z3M_M, BULLDOZER_Z3M_N)

#define BULLDOZER_LINES_c(K)                                                   \
  BULLDOZER_C_LEVEL1(K) BULLDOZER_C_LEVEL2(K) BULLDOZER_C_GEMM(K) BULLDOZER_C_TRI(K) \
  BULLDOZER_C_MATCOPY(K) BULLDOZER_C_3M(K)
#define BULLDOZER_LINES_z(K)                                                   \
  BULLDOZER_Z_LEVEL1(K) BULLDOZER_Z_LEVEL2(K) BULLDOZER_Z_GEMM(K) BULLDOZER_Z_TRI(K) \
  BULLDOZER_Z_MATCOPY(K) BULLDOZER_Z_3M(K)
#define BULLDOZER_UNROLLS_c(X) \
  X(c, BULLDOZER_CM, BULLDOZER_CN, 4) X(c3m, BULLDOZER_C3M_M, BULLDOZER_C3M_N, 8)
#define BULLDOZER_UNROLLS_z(X) \
  X(z, BULLDOZER_ZM, BULLDOZER_ZN, 2) X(z3m, BULLDOZER_Z3M_M, BULLDOZER_Z3M_N, 4)

#define BULLDOZER_UNROLLS_d(X) X(d, BULLDOZER_DM, BULLDOZER_DN, 16)
#define BULLDOZER_UNROLLS_s(X) X(s, BULLDOZER_SM, BULLDOZER_SN, 16)
