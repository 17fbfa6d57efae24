// The PILEDRIVER kernel set (AVX with FMA3 and FMA4, no AVX2): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Double precision so far (the descriptor holds
// the target back until its other precisions exist). Most slots hold code
// of the BULLDOZER, SANDYBRIDGE, ZEN and HASWELL sets built again for this
// class; the GEMM kernel's first-product rule, the FMA3 dot and axpy
// blocks, the aligned rotation and the symmetric products over a copy of
// alpha * x are this set's own orders.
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

// Level 1: HASWELL's searches, norm, swap, scal, axpby and the threaded dot
// around this set's serial order on FMA3 (kernel/PILEDRIVER/ddot_fma3.h);
// axpy HASWELL's with fused blocks of 16 on FMA3; ZEN's sum of magnitudes,
// SANDYBRIDGE's plain sum, BULLDOZER's copy; the rotation with x on its
// 16-byte boundaries (kernel/shared/rot_aligned.h); dsdot in 32-float
// blocks of four fused four-lane sums on FMA3.
#define PILEDRIVER_D_LEVEL1(K)                                                    \
  LINES_SEARCH(K, d, double, search)                                             \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                               \
  K(dasum_k, reduce, double, asum_sse2)                                          \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                         \
  K(dcopy_k, copy, double, update::copy_v<BULLDOZER_V2_d>)                       \
  K(dswap_k, l1, double, update::swap_kv<PILEDRIVER_V_d>)                        \
  K(drot_k, rot, double, update::rot_aligned<PILEDRIVER_V2_d>)                   \
  K(ddot_k, dot, double, threaded::dot<&piledriver::dot_compute<PILEDRIVER_V3_d>>) \
  K(dsdot_k, dsdot, float, reduce::dsdot_4lane_v<simd::fma3_128<float>>)         \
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
