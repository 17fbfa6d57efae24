// The BULLDOZER kernel set (AVX with FMA4, no FMA3 or AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Double precision so far (the descriptor holds
// the target back until its other precisions exist). The kernels of its
// own orders are templates over the backend, so that another FMA4 class
// builds them again with its flags.
#pragma once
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

// TRMM: the GEMM kernel's column-pair and single-column tiles over each
// tile's window, C := alpha * sum.
#define BULLDOZER_D_TRMM_KERNELS(K)                                                         \
  K(dtrmm_kernel_LN, tri_kernel, double, gemm_engine::trmm_8x2<BULLDOZER_V_d, true, true>)   \
  K(dtrmm_kernel_LT, tri_kernel, double, gemm_engine::trmm_8x2<BULLDOZER_V_d, true, false>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, gemm_engine::trmm_8x2<BULLDOZER_V_d, false, true>)  \
  K(dtrmm_kernel_RT, tri_kernel, double, gemm_engine::trmm_8x2<BULLDOZER_V_d, false, false>)

// TRSM (kernel/BULLDOZER/trsm_8x2.h): LN and RT through the gemm_kernel
// slot, their full 8 x 2 blocks solved with fused updates and the others
// without; LT and RN on their own, every block fused, the right-hand sides
// from the packed panel. The TRSM, TRMM and SYMM copies at widths 8 and 2.
#define BULLDOZER_D_TRSM_KERNELS(K)                                                      \
  K(dtrsm_kernel_LN, tri_kernel, double,                                                \
    tri_entry<&trsm_kernel_LN<real_elem<double>, BULLDOZER_DM, BULLDOZER_DN, false,     \
                              slot_only, real_elem_fma<double>>,                        \
              double>)                                                                  \
  K(dtrsm_kernel_RT, tri_kernel, double,                                                \
    tri_entry<&trsm_kernel_RT<real_elem<double>, BULLDOZER_DM, BULLDOZER_DN, false,     \
                              real_elem_fma<double>>,                                   \
              double>)                                                                  \
  K(dtrsm_kernel_LT, tri_kernel, double,                                                \
    bulldozer::trsm_LT_of<gemm_engine::policy_8x2<BULLDOZER_V_d>>)                      \
  K(dtrsm_kernel_RN, tri_kernel, double,                                                \
    bulldozer::trsm_RN_of<gemm_engine::policy_8x2<BULLDOZER_V_d>>)
#define BULLDOZER_D_TRI_COPIES(K)                                                    \
  LINES_TRI_COPIES(K, d, double, BULLDOZER_DM, BULLDOZER_DN, trsm, trsm_copy)        \
  LINES_TRI_COPIES(K, d, double, BULLDOZER_DM, BULLDOZER_DN, trmm, pcopy)            \
  LINES_SYMM_COPIES(K, d, double, BULLDOZER_DM, BULLDOZER_DN)

// Level 1: the 128-bit searches, sums, norm, copy, swap and rotation of the
// SANDYBRIDGE set; the dot product serial in its own order with fused
// steps (kernel/BULLDOZER/dl12.h); axpy fused over blocks of 16 (the rest
// one at a time, fused too), scal and axpby as HASWELL's; dsdot in 32-float
// blocks of four fused four-lane sums.
#define BULLDOZER_D_LEVEL1(K)                                                  \
  LINES_D_SSE2_LEVEL1(K, BULLDOZER_V2_d)                                      \
  K(ddot_k, dot, double, bulldozer::dot<BULLDOZER_V_d>)                        \
  K(dsdot_k, dsdot, float, reduce::dsdot_4lane_v<simd::fma4_128<float>>)       \
  K(daxpy_k, l1, double, update::axpy_kv<BULLDOZER_V_d, 8>)                    \
  K(dscal_k, l1, double, update::scal_kv<BULLDOZER_V_d>)                       \
  K(daxpby_k, axpby, double, update::axpby)

// Level 2: gemv_n summing each row's columns in order, one fused step a
// column (in y, or in the buffer); gemv_t in its own order; the symmetric
// products HASWELL's over two-lane fused helpers; the rank-1 update through
// the copy and axpy slots.
#define BULLDOZER_D_LEVEL2(K)                                                  \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<BULLDOZER_V_d>)                    \
  K(dgemv_t, gemv, double, bulldozer::gemv_t<BULLDOZER_V_d>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<BULLDOZER_V_d>)                      \
  K(dsymv_L, symv, double, symv::symv_L_v<BULLDOZER_V_d>)                      \
  LINES_GER(K, d, double)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 2, rows two at a time.
#define BULLDOZER_D_MATCOPY(K)                                                 \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                    \
  K(dneg_tcopy, gcopy, double, neg_tcopy<BULLDOZER_DM, double>)                \
  K(dlaswp_ncopy, laswp, double, (laswp_ncopy_pairs<double, BULLDOZER_DN>))

#define BULLDOZER_LINES_d(K)                                                   \
  BULLDOZER_D_LEVEL1(K) BULLDOZER_D_LEVEL2(K) BULLDOZER_D_GEMM_KERNEL(K)       \
  BULLDOZER_D_TRMM_KERNELS(K) BULLDOZER_D_GEMM_COPY(K) BULLDOZER_D_TRSM_KERNELS(K) \
  BULLDOZER_D_TRI_COPIES(K) BULLDOZER_D_MATCOPY(K)
#define BULLDOZER_UNROLLS_d(X) X(d, BULLDOZER_DM, BULLDOZER_DN, 16)
