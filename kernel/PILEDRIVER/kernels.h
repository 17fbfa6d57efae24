// The PILEDRIVER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h, in all four precisions. Most slots hold code
// of the BULLDOZER, SANDYBRIDGE, ZEN and HASWELL sets built again for this
// class; the double GEMM kernel's first-product rule, the FMA3 dot and axpy
// blocks, the aligned rotation and scaling, the symmetric products over a
// copy of alpha * x and the complex 3M products without fused steps are
// this set's own orders.
#pragma once
#include "kernel/BULLDOZER/kernels.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define PILEDRIVER_IS_SET ~, PILEDRIVER

// Panel widths of the double-precision set: BULLDOZER's, inner panels 8
// wide, outer panels 2 wide.
#define PILEDRIVER_DM BULLDOZER_DM
#define PILEDRIVER_DN BULLDOZER_DN

// The 128-bit double backends: FMA4 for the GEMM, TRMM, TRSM and gemv
// kernels, FMA3 for the dot and axpy blocks, and SSE2 without fused forms
// (AVX-encoded through the class's flags) for the rotation and the
// symmetric products.
#define PILEDRIVER_V_d simd::fma4_128<double>
#define PILEDRIVER_V3_d simd::fma3_128<double>
#define PILEDRIVER_V2_d simd::sse2<double>

// GEMM: the 8 x 2 micro-kernel of BULLDOZER with the full 8 x 3 tiles of a
// call with k >= 8 starting from the first product
// (kernel/PILEDRIVER/dgemm_8x3.h); BULLDOZER's packing copies and ZEN's
// beta (BULLDOZER_D_GEMM_COPY).
#define PILEDRIVER_D_GEMM_KERNEL(K)        \
  K(dgemm_kernel, gemm_kernel, double,     \
    gemm_engine::engine<gemm_engine::policy_8x3_first<PILEDRIVER_V_d>>::kernel)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define PILEDRIVER_D_DSDOT(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::sse2<double>>)
// Level 1: HASWELL's searches, norm, swap, scal, axpby and the dot
// in the two-lane serial order on FMA3 (kernel/shared/l1_dot_2lane.h);
// axpy HASWELL's with fused blocks of 16 on FMA3; ZEN's sum of magnitudes,
// SANDYBRIDGE's plain sum, BULLDOZER's copy; the rotation with x on its
// 16-byte boundaries (kernel/shared/rot_aligned.h); dsdot in 128-bit
// double lanes (reduce::dsdot_d).
#define PILEDRIVER_D_LEVEL1(K)                                                    \
  LINES_SEARCH(K, d, double, search)                                             \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                               \
  K(dasum_k, reduce, double, asum_sse2)                                          \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                         \
  K(dcopy_k, copy, double, update::copy_v<BULLDOZER_V2_d>)                       \
  K(dswap_k, l1, double, update::swap_kv<PILEDRIVER_V_d>)                        \
  K(drot_k, rot, double, update::rot_aligned<PILEDRIVER_V2_d>)                   \
  K(ddot_k, dot, double, reduce::dot_2lane<PILEDRIVER_V3_d>)                     \
  PILEDRIVER_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<PILEDRIVER_V3_d, 8>)                    \
  K(dscal_k, l1, double, update::scal_kv<PILEDRIVER_V_d>)                        \
  K(daxpby_k, axpby, double, update::axpby)

// Level 2: BULLDOZER's gemv_n and gemv_t, HASWELL's rank-1 update through
// the copy and axpy slots, and the symmetric products over the copy of
// alpha * x (kernel/shared/symv_xcopy.h).
#define PILEDRIVER_D_LEVEL2(K)                                                 \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<PILEDRIVER_V_d>)                   \
  K(dgemv_t, gemv, double, bulldozer::gemv_t<PILEDRIVER_V_d>)                  \
  K(dsymv_U, symv, double, symv_x::symv_U<PILEDRIVER_V2_d>)                    \
  K(dsymv_L, symv, double, symv_x::symv_L<PILEDRIVER_V2_d>)                    \
  LINES_GER(K, d, double)

#define PILEDRIVER_LINES_d(K)                                                  \
  PILEDRIVER_D_LEVEL1(K) PILEDRIVER_D_LEVEL2(K) PILEDRIVER_D_GEMM_KERNEL(K)   \
  BULLDOZER_D_TRMM_KERNELS(K) BULLDOZER_D_GEMM_COPY(K) BULLDOZER_D_TRSM_KERNELS(K) \
  BULLDOZER_D_TRI_COPIES(K) BULLDOZER_D_MATCOPY(K)
#define PILEDRIVER_UNROLLS_d(X) X(d, PILEDRIVER_DM, PILEDRIVER_DN, 8)

// ---------------------------------------------------------------- single

// Panels of BULLDOZER's widths, 16 (rows of A) and 2 (columns of B); the
// 128-bit float backends: FMA4 for the GEMM, TRMM, TRSM and gemv kernels,
// FMA3 for the dot and axpy blocks, and the one without fused forms
// (AVX-encoded through the class's flags) for the rest.
#define PILEDRIVER_SM BULLDOZER_SM
#define PILEDRIVER_SN BULLDOZER_SN
#define PILEDRIVER_V_s simd::fma4_128<float>
#define PILEDRIVER_V3_s simd::fma3_128<float>
#define PILEDRIVER_V2_s simd::sse<float>

// Level 1: HASWELL's searches and norm, ZEN's sum of absolute values,
// SANDYBRIDGE's plain sum, copy and swap; the dot product HASWELL's over
// 32-element blocks of four fused four-lane sums on FMA3 ((A0 + A1) + (A2 +
// A3) lane by lane, then (V0 + V1) + (V2 + V3)); axpy HASWELL's with fused
// blocks of 32 on FMA3; the rotation and the scaling with x on its 16-byte
// boundaries (kernel/shared/rot_aligned.h, scal_aligned.h); HASWELL's
// axpby.
#define PILEDRIVER_S_LEVEL1(K)                                                 \
  LINES_SEARCH(K, s, float, sl1)                                              \
  K(snrm2_k, reduce, float, sl1::nrm2)                                        \
  K(sasum_k, reduce, float, asum_sse_single)                                  \
  K(ssum_k, reduce, float, reduce::sum_v<PILEDRIVER_V2_s>)                    \
  K(scopy_k, copy, float, update::copy_v<PILEDRIVER_V2_s>)                    \
  K(sswap_k, l1, float, update::swap_kv<PILEDRIVER_V2_s>)                     \
  K(srot_k, rot, float, update::rot_aligned<PILEDRIVER_V2_s>)                 \
  K(sscal_k, l1, float, update::scal_aligned<PILEDRIVER_V2_s>)                \
  K(sdot_k, dot, float,                                                       \
    (sl1::dot_compute_v<PILEDRIVER_V3_s, &reduce::sdot_blocks_4lane_v<PILEDRIVER_V3_s>>)) \
  K(saxpy_k, l1, float, update::axpy_kv<PILEDRIVER_V3_s, 8>)                  \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// Level 2: BULLDOZER's gemv_n and gemv_t (HASWELL's frames over its fused
// four-lane helpers), the rank-1 update through the copy and axpy slots,
// and the symmetric products over the copy of alpha * x at four lanes
// (kernel/shared/symv_xcopy.h).
#define PILEDRIVER_S_LEVEL2(K)                                                 \
  K(sgemv_n, gemv, float, (sl2::gemv_n<false, bulldozer::gemv_n_cols<PILEDRIVER_V_s>>)) \
  K(sgemv_t, gemv, float, sl2::gemv_t<&bulldozer::gemv_t_4x4<PILEDRIVER_V_s>>)  \
  K(ssymv_U, symv, float, symv_x::symv_U<PILEDRIVER_V2_s>)                    \
  K(ssymv_L, symv, float, symv_x::symv_L<PILEDRIVER_V2_s>)                    \
  LINES_GER(K, s, float)

// Level 3 and the copies: BULLDOZER's GEMM, TRMM and TRSM kernels, packing,
// triangular and symmetric copies, beta, direct, small-matrix, matrix-copy,
// negating and row-interchange kernels.
#define PILEDRIVER_LINES_s(K)                                                  \
  PILEDRIVER_S_LEVEL1(K) PILEDRIVER_S_LEVEL2(K) BULLDOZER_S_GEMM(K) BULLDOZER_S_TRI(K) \
  BULLDOZER_S_MATCOPY(K)
#define PILEDRIVER_UNROLLS_s(X) X(s, PILEDRIVER_SM, PILEDRIVER_SN, 16)

// ---------------------------------------------------------------- complex

// Panels of BULLDOZER's widths: single complex 4 (rows of A) and 2
// (columns of B), its 3M panels 8 and 4; double complex 2 and 2, the 3M
// panels 4 and 4.
#define PILEDRIVER_CM BULLDOZER_CM
#define PILEDRIVER_CN BULLDOZER_CN
#define PILEDRIVER_C3M_M BULLDOZER_C3M_M
#define PILEDRIVER_C3M_N BULLDOZER_C3M_N
#define PILEDRIVER_ZM BULLDOZER_ZM
#define PILEDRIVER_ZN BULLDOZER_ZN
#define PILEDRIVER_Z3M_M BULLDOZER_Z3M_M
#define PILEDRIVER_Z3M_N BULLDOZER_Z3M_N

// Level 1: the shared complex templates as BULLDOZER binds them, axpy and
// dot fused on the 128-bit FMA3 backends (one rounding an operation, as
// FMA4 gives), copy, swap and scal on the ones without fused forms; the
// vector parts end at BULLDOZER's multiples, the rest by element.
#define PILEDRIVER_C_LEVEL1(K) BULLDOZER_C_LEVEL1_ON(K, PILEDRIVER_V3_s, PILEDRIVER_V2_s)
#define PILEDRIVER_Z_LEVEL1(K) BULLDOZER_Z_LEVEL1_ON(K, PILEDRIVER_V3_d, BULLDOZER_V2_d)
// The 3M products on the 128-bit backends without fused forms, every
// product rounded before its sum.
#define PILEDRIVER_C_3M(K) \
  LINES_3M(K, c, float, PILEDRIVER_V2_s, PILEDRIVER_C3M_M, PILEDRIVER_C3M_N)
#define PILEDRIVER_Z_3M(K) \
  LINES_3M(K, z, double, BULLDOZER_V2_d, PILEDRIVER_Z3M_M, PILEDRIVER_Z3M_N)

// BULLDOZER's gemv, symmetric, Hermitian and rank-1 kernels, complex GEMM
// engine (fused, single 4 x 2 and double 2 x 2), TRMM tiles and TRSM
// kernels, copies, beta, small-matrix and matrix-copy kernels built again
// for the class.
#define PILEDRIVER_LINES_c(K)                                                  \
  PILEDRIVER_C_LEVEL1(K) BULLDOZER_C_LEVEL2(K) BULLDOZER_C_GEMM(K) BULLDOZER_C_TRI(K) \
  BULLDOZER_C_MATCOPY(K) PILEDRIVER_C_3M(K)
#define PILEDRIVER_LINES_z(K)                                                  \
  PILEDRIVER_Z_LEVEL1(K) BULLDOZER_Z_LEVEL2(K) BULLDOZER_Z_GEMM(K) BULLDOZER_Z_TRI(K) \
  BULLDOZER_Z_MATCOPY(K) PILEDRIVER_Z_3M(K)
#define PILEDRIVER_UNROLLS_c(X) \
  X(c, PILEDRIVER_CM, PILEDRIVER_CN, 4) X(c3m, PILEDRIVER_C3M_M, PILEDRIVER_C3M_N, 8)
#define PILEDRIVER_UNROLLS_z(X) \
  X(z, PILEDRIVER_ZM, PILEDRIVER_ZN, 2) X(z3m, PILEDRIVER_Z3M_M, PILEDRIVER_Z3M_N, 4)
