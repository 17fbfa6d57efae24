// The BARCELONA kernel sets (SSE2 and SSE3 arithmetic with the AMD
// prefetches PREFETCH and PREFETCHW, MMX moves in the B-side GEMM copies, no
// fused multiply-add): which template fills which slot, at which widths,
// one line per slot as in kernel/HASWELL/kernels.h. Every product is
// rounded before it is summed. The slots that bind shared code name the
// shared lines (kernel/shared/lines/) at the set's widths and backends.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tiles_sse.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define BARCELONA_IS_SET ~, BARCELONA

// ------------------------------------------------------------------ double

// Panel widths: double 4 on both sides (the inner copies are the outer ones).
#define BARCELONA_DM 4
#define BARCELONA_DN 4

// The 128-bit backend (SSE3).
#define BARCELONA_V_d simd::sse<double>

// GEMM: the 4 x 4 micro-kernel in the set's tile orders
// (kernel/BARCELONA/gemm_tiles.h: one sum in every tile) and its TRMM forms
// in the split orders of the triangular kernels.
#define BARCELONA_D_POLICY barcelona::policy_4x4<BARCELONA_V_d>
#define BARCELONA_DT_POLICY barcelona::policy_4x4<BARCELONA_V_d, true>
#define BARCELONA_D_GEMM_KERNEL(K) \
  LINES_TILES_SSE_GEMM_TRMM(K, d, double, BARCELONA_D_POLICY, BARCELONA_DT_POLICY)
// The packing copies through the MMX registers (kernel/BARCELONA/mmx_copy.h;
// the inner copies are the same code) and the beta that stores a zero
// beta without reading C.
#define BARCELONA_D_GEMM_COPY(K)                                               \
  K(dgemm_incopy, gcopy, double, barcelona::ncopy_mmx<double>)                 \
  K(dgemm_itcopy, gcopy, double, barcelona::tcopy_mmx<double>)                 \
  K(dgemm_oncopy, gcopy, double, barcelona::ncopy_mmx<double>)                 \
  K(dgemm_otcopy, gcopy, double, barcelona::tcopy_mmx<double>)                 \
  K(dgemm_beta, beta, double, gemm_beta_fill<double>)
// The TRSM kernels on the tile walk in the same split orders (the
// right-hand sides from the panel of the unknowns) and the TRSM, TRMM and
// SYMM copies at width 4.
#define BARCELONA_D_TRI(K) \
  LINES_TRI_SSE(K, d, double, BARCELONA_DM, BARCELONA_DN, BARCELONA_DT_POLICY)
// The float dot product in double (also exported as sdsdot_k_<target>).
#define BARCELONA_D_DSDOT(K) K(dsdot_k, dsdot, float, sdot_groups::dsdot)
// Level 1: axpy, copy, dot and scal of the set's own (kernel/BARCELONA/dl1.h);
// the searches, sum of absolute values, norm, swap and rotation of the
// shared 128-bit family; the plain sum and axpby of the shared templates;
// the float dot in double (kernel/shared/sdot_groups.h: exact double
// products, groups of four summed in order).
#define BARCELONA_D_LEVEL1(K)                                                  \
  LINES_D_SSE2_SEARCH(K)                                                       \
  K(dasum_k, reduce, double, asum_sse2)                                        \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                             \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                       \
  K(dswap_k, l1, double, update::swap_kv<BARCELONA_V_d>)                       \
  K(drot_k, rot, double, update::rot_k<BARCELONA_V_d>)                         \
  K(dcopy_k, copy, double, barcelona::dl1<BARCELONA_V_d>::copy)                \
  K(ddot_k, dot, double, barcelona::dl1<BARCELONA_V_d>::dot)                   \
  K(daxpy_k, l1, double, barcelona::dl1<BARCELONA_V_d>::axpy)                  \
  K(dscal_k, l1, double, barcelona::dl1<BARCELONA_V_d>::scal)                  \
  BARCELONA_D_DSDOT(K) \
  K(daxpby_k, axpby, double, update::axpby_t<double>)
// Level 2: dgemv_n of the set's own (kernel/BARCELONA/dl2.h), the 128-bit
// gemv_t (kernel/shared/l2_sse.h), the symmetric products over the copy of
// alpha * x (kernel/shared/symv_xcopy.h) and the rank-1 update.
#define BARCELONA_D_LEVEL2(K)                                                  \
  K(dgemv_n, gemv, double, barcelona::dgemv<BARCELONA_V_d>::gemv_n)            \
  K(dgemv_t, gemv, double, l2_sse::gemv_t<BARCELONA_V_d, l2_sse::order_d>)     \
  K(dsymv_U, symv, double, symv_x::symv_U<simd::sse2<double>>)                 \
  K(dsymv_L, symv, double, symv_x::symv_L<simd::sse2<double>>)                 \
  LINES_GER(K, d, double)
// The small-matrix and matrix-copy kernels, the negating and
// row-interchange copies at these widths (the latter two rows at a time).
#define BARCELONA_D_MATCOPY(K) \
  LINES_SMALL(K, d, double) LINES_MATCOPY_PAIRS(K, d, double, BARCELONA_DM, BARCELONA_DN)

#define BARCELONA_LINES_d(K)                                                   \
  BARCELONA_D_LEVEL1(K) BARCELONA_D_LEVEL2(K) BARCELONA_D_GEMM_KERNEL(K)       \
  BARCELONA_D_GEMM_COPY(K) BARCELONA_D_TRI(K) BARCELONA_D_MATCOPY(K)
#define BARCELONA_UNROLLS_d(X) X(d, BARCELONA_DM, BARCELONA_DN, 4)

// ------------------------------------------------------------------ single

// Panel widths: single inner panels (rows of A) 8 wide, outer panels
// (columns of B) 4 wide.
#define BARCELONA_SM 8
#define BARCELONA_SN 4

// The 128-bit backend (SSE3).
#define BARCELONA_V_s simd::sse<float>

// GEMM: the 8 x 4 micro-kernel in the set's tile orders
// (kernel/BARCELONA/gemm_tiles.h; the full tiles read B from a copy on the
// stack with every value in all four lanes: one sum in every tile) and its
// TRMM forms in the split orders of the triangular kernels.
#define BARCELONA_S_POLICY barcelona::policy_8x4<BARCELONA_V_s>
#define BARCELONA_ST_POLICY barcelona::policy_8x4<BARCELONA_V_s, true>
#define BARCELONA_S_GEMM_KERNEL(K) \
  LINES_TILES_SSE_GEMM_TRMM(K, s, float, BARCELONA_S_POLICY, BARCELONA_ST_POLICY)
// The B-side copies through the MMX registers, the plain A-side copies at
// width 8, the beta that stores a zero beta without reading C, and the
// direct product that does nothing and its shared predicate.
#define BARCELONA_S_GEMM_COPY(K)                                               \
  K(sgemm_incopy, gcopy, float, gemm_ncopy<BARCELONA_SM, float>)               \
  K(sgemm_itcopy, gcopy, float, gemm_tcopy<BARCELONA_SM, float>)               \
  K(sgemm_oncopy, gcopy, float, barcelona::ncopy_mmx<float>)                   \
  K(sgemm_otcopy, gcopy, float, barcelona::tcopy_mmx<float>)                   \
  K(sgemm_beta, beta, float, gemm_beta_fill<float>)                            \
  K(sgemm_direct, direct, float, direct::none)                                 \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)
// The TRSM kernels on the tile walk in the same split orders and the TRSM,
// TRMM and SYMM copies at widths 8 and 4.
#define BARCELONA_S_TRI(K) \
  LINES_TRI_SSE(K, s, float, BARCELONA_SM, BARCELONA_SN, BARCELONA_ST_POLICY)
// Level 1: the shared searches, norm, sum of absolute values, copy,
// rotation, scal, swap and axpy on 128-bit vectors without fused
// operations; the plain sum and axpby; the dot product
// (kernel/shared/sdot_groups.h: blocks of 16 into four 4-lane sums).
#define BARCELONA_S_LEVEL1(K)                                                  \
  LINES_L1_SSE_S(K, BARCELONA_V_s)                                             \
  K(ssum_k, reduce, float, reduce::sum_v<BARCELONA_V_s>)                         \
  K(sdot_k, dot, float, sdot_groups::sdot<BARCELONA_V_s>)                          \
  K(saxpy_k, l1, float, update::axpy_kv<BARCELONA_V_s>)                        \
  K(saxpby_k, axpby, float, update::axpby_t<float>)
// Level 2: the scalar gemv (kernel/shared/sgemv_scalar.h: one element at a
// time, the first m - m mod 16 rows in blocks of 4096 through the buffer),
// the symmetric products over the copy of alpha * x at four lanes
// (kernel/shared/symv_xcopy.h), the rank-1 update through the copy and
// axpy slots.
#define BARCELONA_S_LEVEL2(K)                                                  \
  K(sgemv_n, gemv, float, sgemv_scalar::sgemv_n)                                   \
  K(sgemv_t, gemv, float, sgemv_scalar::sgemv_t)                                   \
  K(ssymv_U, symv, float, symv_x::symv_U<simd::sse<float>>)                   \
  K(ssymv_L, symv, float, symv_x::symv_L<simd::sse<float>>)                   \
  LINES_GER(K, s, float)
// The small-matrix and matrix-copy kernels, the negating and
// row-interchange copies at these widths (the latter two rows at a time).
#define BARCELONA_S_MATCOPY(K) \
  LINES_SMALL(K, s, float) LINES_MATCOPY_PAIRS(K, s, float, BARCELONA_SM, BARCELONA_SN)

#define BARCELONA_LINES_s(K)                                                   \
  BARCELONA_S_LEVEL1(K) BARCELONA_S_LEVEL2(K) BARCELONA_S_GEMM_KERNEL(K)       \
  BARCELONA_S_GEMM_COPY(K) BARCELONA_S_TRI(K) BARCELONA_S_MATCOPY(K)
#define BARCELONA_UNROLLS_s(X) X(s, BARCELONA_SM, BARCELONA_SN, 8)

// Single and double complex: kernel/BARCELONA/clines.h and zlines.h.
#include "kernel/BARCELONA/clines.h"
#include "kernel/BARCELONA/zlines.h"
