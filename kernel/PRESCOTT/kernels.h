// The PRESCOTT kernel set (SSE2 and SSE3, no fused multiply-add), the floor
// every x86-64 processor with SSE3 runs: which template fills which slot, at
// which widths, one line per slot as in kernel/HASWELL/kernels.h. Every
// product is rounded before it is summed. The slots that bind shared code
// name the shared lines (kernel/shared/lines/) at the set's widths and
// backends.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tiles_sse.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define PRESCOTT_IS_SET ~, PRESCOTT

// ------------------------------------------------------------------ double

// Panel widths: double 4 on both sides (the inner copies are the outer ones).
#define PRESCOTT_DM 4
#define PRESCOTT_DN 4

// The 128-bit backends: SSE3, and for axpy and scal SSE2 alone.
#define PRESCOTT_V_d simd::sse<double>
#define PRESCOTT_V2_d simd::sse2<double>

// GEMM: the 4 x 4 micro-kernel on the 128-bit tile walk with the set's own
// A prefetches (kernel/PRESCOTT/gemm_tiles.h) and its TRMM forms; the
// packing copies at width 4 and the beta that stores a zero or NaN beta.
#define PRESCOTT_D_GEMM_KERNEL(K) \
  LINES_TILES_SSE_GEMM(K, d, double, prescott::policy_4x4_own<PRESCOTT_V_d>)
#define PRESCOTT_D_GEMM_COPY(K) LINES_GEMM_COPY_FILL(K, d, double, PRESCOTT_DM, PRESCOTT_DN)
// The TRSM kernels on the tile walk (kernel/shared/gemm_tiles_sse_trsm.h),
// the double updates in the GEMM tile's order, and the TRSM, TRMM and SYMM
// copies.
#define PRESCOTT_D_TRI(K) \
  LINES_TRI_SSE(K, d, double, PRESCOTT_DM, PRESCOTT_DN, prescott::policy_4x4_own<PRESCOTT_V_d>)
// The float dot product in double (also exported as sdsdot_k_<target>).
#define PRESCOTT_D_DSDOT(K) K(dsdot_k, dsdot, float, sdot_groups::dsdot)
// Level 1: the sum of absolute values and the dot product in four two-lane
// sums (kernel/shared/dl1_pairs4.h; the dot product never split among
// threads), the norm in the set's own order (kernel/PRESCOTT/dl1.h), and
// the float dot in double in groups of four (kernel/shared/sdot_groups.h,
// also exported as sdsdot_k_PRESCOTT, which no slot holds); the searches,
// plain sum, copy and swap of the shared 128-bit family; the rotation the
// SSE form on x's own 16-byte boundaries; axpy, scal and axpby with every
// product rounded.
#define PRESCOTT_D_LEVEL1(K)                                                   \
  LINES_D_SSE2_SEARCH(K)                                                       \
  K(dasum_k, reduce, double, dl1_pairs4::asum_of<PRESCOTT_V_d>)                 \
  K(dnrm2_k, reduce, double, prescott::dnrm2)                                 \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                      \
  K(dcopy_k, copy, double, update::copy_v<PRESCOTT_V_d>)                      \
  K(dswap_k, l1, double, update::swap_kv<PRESCOTT_V_d>)                       \
  K(drot_k, rot, double, update::rot_aligned<PRESCOTT_V_d>)                  \
  K(ddot_k, dot, double, dl1_pairs4::dot_of<PRESCOTT_V_d>)                      \
  PRESCOTT_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<PRESCOTT_V2_d>)                       \
  K(dscal_k, l1, double, update::scal_kv<PRESCOTT_V2_d, 8>)                    \
  K(daxpby_k, axpby, double, update::axpby_t<double>)
// Level 2: gemv_n summing each row's columns in order from +0.0 in the
// buffer before y gains the sum (the shared sequential template); gemv_t
// the 128-bit one of kernel/shared/l2_sse.h in the double order, the rank-1
// update through the copy and axpy slots; the symmetric products in the
// set's own order (kernel/PRESCOTT/l2.h). The small-matrix kernels and the
// copies of the matrix extensions at the set's widths.
#define PRESCOTT_D_LEVEL2(K)                                                   \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<PRESCOTT_V_d, true>)              \
  K(dgemv_t, gemv, double, l2_sse::gemv_t<PRESCOTT_V_d, l2_sse::order_d>)   \
  K(dsymv_U, symv, double, prescott::symv_U<PRESCOTT_V_d>)                    \
  K(dsymv_L, symv, double, prescott::symv_L<PRESCOTT_V_d>)                    \
  LINES_GER(K, d, double)
#define PRESCOTT_D_MATCOPY(K) \
  LINES_SMALL(K, d, double) LINES_MATCOPY_PAIRS(K, d, double, PRESCOTT_DM, PRESCOTT_DN)

#define PRESCOTT_LINES_d(K)                                                    \
  PRESCOTT_D_LEVEL1(K) PRESCOTT_D_LEVEL2(K) PRESCOTT_D_GEMM_KERNEL(K)          \
  PRESCOTT_D_GEMM_COPY(K) PRESCOTT_D_TRI(K) PRESCOTT_D_MATCOPY(K)
#define PRESCOTT_UNROLLS_d(X) X(d, PRESCOTT_DM, PRESCOTT_DN, 4)

// ------------------------------------------------------------------ single

// Panel widths: single inner panels (rows of A) 8 wide, outer panels
// (columns of B) 4 wide.
#define PRESCOTT_SM 8
#define PRESCOTT_SN 4

// The 128-bit backend (SSE3).
#define PRESCOTT_V_s simd::sse<float>

// GEMM: the 8 x 4 micro-kernel on the 128-bit tile walk with the set's own
// A prefetches (kernel/PRESCOTT/gemm_tiles.h) and its TRMM forms; the
// packing copies at widths 8 and 4, the beta that stores a zero or NaN
// beta, the direct product that does nothing and its shared predicate.
#define PRESCOTT_S_GEMM_KERNEL(K) \
  LINES_TILES_SSE_GEMM(K, s, float, prescott::policy_8x4_own<PRESCOTT_V_s>)
#define PRESCOTT_S_GEMM_COPY(K)                                                \
  LINES_GEMM_COPY_FILL(K, s, float, PRESCOTT_SM, PRESCOTT_SN)                  \
  K(sgemm_direct, direct, float, direct::none)                                 \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)
// The single TRSM updates in their own order (prescott::policy_8x4_trsm).
#define PRESCOTT_S_TRI(K) \
  LINES_TRI_SSE(K, s, float, PRESCOTT_SM, PRESCOTT_SN, prescott::policy_8x4_trsm<PRESCOTT_V_s>)
// Level 1: the searches in the set's own orders (kernel/PRESCOTT/sl1.h),
// the dot product in groups of four (kernel/shared/sdot_groups.h); the norm
// in eight double partial sums and the sum of absolute values in the
// shared 128-bit order; copy, swap, axpy (every product rounded), the plain
// sum and axpby of the shared templates; the rotation and scal the SSE
// forms on x's own 16-byte boundaries.
#define PRESCOTT_S_LEVEL1(K)                                                   \
  K(samax_k, reduce, float, prescott::svalue<PRESCOTT_V_s, true, true>)       \
  K(samin_k, reduce, float, prescott::svalue<PRESCOTT_V_s, false, true>)      \
  K(smax_k, reduce, float, prescott::svalue<PRESCOTT_V_s, true, false>)       \
  K(smin_k, reduce, float, prescott::svalue<PRESCOTT_V_s, false, false>)      \
  K(isamax_k, ireduce, float, prescott::sindex<PRESCOTT_V_s, true, true>)     \
  K(isamin_k, ireduce, float, prescott::sindex<PRESCOTT_V_s, false, true>)    \
  K(ismax_k, ireduce, float, prescott::sindex<PRESCOTT_V_s, true, false>)     \
  K(ismin_k, ireduce, float, prescott::sindex<PRESCOTT_V_s, false, false>)    \
  K(snrm2_k, reduce, float, sl1::nrm2)                                        \
  K(sasum_k, reduce, float, asum_sse_single)                                  \
  K(ssum_k, reduce, float, reduce::sum_v<PRESCOTT_V_s>)                       \
  K(sdot_k, dot, float, sdot_groups::sdot<PRESCOTT_V_s>)                         \
  K(scopy_k, copy, float, update::copy_v<PRESCOTT_V_s>)                       \
  K(sswap_k, l1, float, update::swap_kv<PRESCOTT_V_s>)                        \
  K(saxpy_k, l1, float, update::axpy_kv<PRESCOTT_V_s>)                        \
  K(srot_k, rot, float, update::rot_aligned<PRESCOTT_V_s>)                    \
  K(sscal_k, l1, float, update::scal_aligned<PRESCOTT_V_s>)                   \
  K(saxpby_k, axpby, float, update::axpby_t<float>)
// Level 2: gemv_n and gemv_t one element at a time (kernel/shared/
// sgemv_scalar.h), the symmetric products in the set's own order
// (kernel/PRESCOTT/l2.h); the rank-1 update through the copy and axpy
// slots.
#define PRESCOTT_S_LEVEL2(K)                                                   \
  K(sgemv_n, gemv, float, sgemv_scalar::sgemv_n)                                  \
  K(sgemv_t, gemv, float, sgemv_scalar::sgemv_t)                                  \
  K(ssymv_U, symv, float, prescott::symv_U<PRESCOTT_V_s>)                     \
  K(ssymv_L, symv, float, prescott::symv_L<PRESCOTT_V_s>)                     \
  LINES_GER(K, s, float)
#define PRESCOTT_S_MATCOPY(K) \
  LINES_SMALL(K, s, float) LINES_MATCOPY_PAIRS(K, s, float, PRESCOTT_SM, PRESCOTT_SN)

#define PRESCOTT_LINES_s(K)                                                    \
  PRESCOTT_S_LEVEL1(K) PRESCOTT_S_LEVEL2(K) PRESCOTT_S_GEMM_KERNEL(K)          \
  PRESCOTT_S_GEMM_COPY(K) PRESCOTT_S_TRI(K) PRESCOTT_S_MATCOPY(K)
#define PRESCOTT_UNROLLS_s(X) X(s, PRESCOTT_SM, PRESCOTT_SN, 8)

// Single and double complex: kernel/PRESCOTT/clines.h and zlines.h.
#include "kernel/PRESCOTT/clines.h"
#include "kernel/PRESCOTT/zlines.h"
