// The CORE2 kernel set (SSE2, SSE3 and SSSE3 processors, no fused
// multiply-add): which template fills which slot, at which widths, one line
// per slot as in kernel/HASWELL/kernels.h. Every product is rounded before
// it is summed. The real GEMM, TRMM and TRSM kernels are the set's own
// orders (kernel/CORE2/gemm_tiles.h) on the 128-bit tile walk of
// kernel/shared/gemm_tiles_sse.h; the slots that bind shared code name the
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
#define CORE2_IS_SET ~, CORE2

// ------------------------------------------------------------------ double

// Panel widths: double 4 on both sides (the inner copies are the outer ones).
#define CORE2_DM 4
#define CORE2_DN 4

// The 128-bit backends (SSE3; SSE2 alone for axpy) and the set's GEMM,
// TRMM and TRSM orders on them.
#define CORE2_V_d simd::sse<double>
#define CORE2_V2_d simd::sse2<double>
#define CORE2_P_d core2::policy_4x4<CORE2_V_d>
#define CORE2_PM_d core2::policy_4x4<CORE2_V_d, core2::kernels::trmm>
#define CORE2_PT_d core2::policy_4x4<CORE2_V_d, core2::kernels::trsm>

// GEMM: the 4 x 4 micro-kernel in passes of four steps (the full tiles of
// two column groups together, as halves of 2 x 8) and its TRMM forms in
// the TRMM order.
#define CORE2_D_GEMM_KERNEL(K)                                                 \
  K(dgemm_kernel, gemm_kernel, double, core2::gemm_pairs_of<CORE2_P_d>)      \
  LINES_TILES_SSE_TRMM(K, d, double, CORE2_PM_d)
// The packing copies at width 4 (the same panels as the set's own copies)
// and the beta that stores a zero or NaN beta.
#define CORE2_D_GEMM_COPY(K) LINES_GEMM_COPY_FILL(K, d, double, CORE2_DM, CORE2_DN)
// The TRSM kernels (each tile's solved part in the set's TRSM order, split
// sums in the narrow tiles; the right-hand sides from the panel) and the
// TRSM, TRMM and SYMM copies at width 4.
#define CORE2_D_TRI(K)                                                         \
  K(dtrsm_kernel_LN, tri_kernel, double, tiles_sse::trsm_kernel_of<CORE2_PT_d, true, false>)   \
  K(dtrsm_kernel_LT, tri_kernel, double, tiles_sse::trsm_kernel_of<CORE2_PT_d, true, true>)    \
  K(dtrsm_kernel_RN, tri_kernel, double, tiles_sse::trsm_kernel_of<CORE2_PT_d, false, true>)   \
  K(dtrsm_kernel_RT, tri_kernel, double, tiles_sse::trsm_kernel_of<CORE2_PT_d, false, false>)  \
  LINES_TRI_COPIES(K, d, double, CORE2_DM, CORE2_DN, trsm, trsm_copy)         \
  LINES_TRI_COPIES(K, d, double, CORE2_DM, CORE2_DN, trmm, pcopy)             \
  LINES_SYMM_COPIES(K, d, double, CORE2_DM, CORE2_DN)
// The float dot product in double (also exported as sdsdot_k_<target>).
#define CORE2_D_DSDOT(K) K(dsdot_k, dsdot, float, sdot_groups::dsdot)
// Level 1: the shared searches (a negative increment gives 0), norm, plain
// sum in groups of four, copy and swap; the sum of absolute values and the
// dot product in four two-lane sums (kernel/shared/dl1_pairs4.h, never
// split among threads) and the float dot in double (kernel/shared/
// sdot_groups.h); axpy and axpby with every product rounded; the rotation
// and the scaling with x on its 16-byte boundaries.
#define CORE2_D_LEVEL1(K)                                                      \
  LINES_SEARCH(K, d, double, search)                                          \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                            \
  K(dasum_k, reduce, double, dl1_pairs4::asum_of<CORE2_V_d>)                    \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                      \
  K(dcopy_k, copy, double, update::copy_v<CORE2_V_d>)                         \
  K(dswap_k, l1, double, update::swap_kv<CORE2_V_d>)                          \
  K(drot_k, rot, double, update::rot_aligned<CORE2_V_d>)                      \
  K(ddot_k, dot, double, dl1_pairs4::dot_of<CORE2_V_d>)                         \
  CORE2_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<CORE2_V2_d>)                       \
  K(dscal_k, l1, double, update::scal_aligned<CORE2_V_d>)                     \
  K(daxpby_k, axpby, double, update::axpby_t<double>)
// Level 2: gemv_n summing each row's columns in order in the cleared buffer
// (then y + sum), the 128-bit gemv_t (kernel/shared/l2_sse.h), the
// symmetric products over the copy of
// alpha * x at two lanes (kernel/shared/symv_xcopy.h) and the rank-1 update
// through the copy and axpy slots.
#define CORE2_D_LEVEL2(K)                                                      \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<CORE2_V_d, true>)                 \
  K(dgemv_t, gemv, double, l2_sse::gemv_t<CORE2_V_d, l2_sse::order_d>)    \
  K(dsymv_U, symv, double, symv_x::symv_U<CORE2_V_d>)                         \
  K(dsymv_L, symv, double, symv_x::symv_L<CORE2_V_d>)                         \
  LINES_GER(K, d, double)
// The small-matrix and matrix-copy kernels at these widths, the
// row-interchange copy two rows at a time.
#define CORE2_D_MATCOPY(K) \
  LINES_SMALL(K, d, double) LINES_MATCOPY_PAIRS(K, d, double, CORE2_DM, CORE2_DN)

#define CORE2_LINES_d(K)                                                       \
  CORE2_D_LEVEL1(K) CORE2_D_LEVEL2(K) CORE2_D_GEMM_KERNEL(K) CORE2_D_GEMM_COPY(K) \
  CORE2_D_TRI(K) CORE2_D_MATCOPY(K)
#define CORE2_UNROLLS_d(X) X(d, CORE2_DM, CORE2_DN, 4)

// ------------------------------------------------------------------ single

// Panel widths: single inner panels (rows of A) 8 wide, outer panels
// (columns of B) 4 wide.
#define CORE2_SM 8
#define CORE2_SN 4

// The 128-bit backend (SSE3) and the set's GEMM, TRMM and TRSM orders on
// it.
#define CORE2_V_s simd::sse<float>
#define CORE2_P_s core2::policy_8x4<CORE2_V_s>
#define CORE2_PM_s core2::policy_8x4<CORE2_V_s, core2::kernels::trmm>
#define CORE2_PT_s core2::policy_8x4<CORE2_V_s, core2::kernels::trsm>

// GEMM: the 8 x 4 micro-kernel in passes of four steps and its TRMM forms
// in the TRMM order; the packing copies at widths 8 and 4 (the outer ones
// the same panels as the set's own copies), the beta that stores a zero or
// NaN beta, the direct product that does nothing and its shared predicate.
#define CORE2_S_GEMM_KERNEL(K) LINES_TILES_SSE_GEMM_TRMM(K, s, float, CORE2_P_s, CORE2_PM_s)
#define CORE2_S_GEMM_COPY(K)                                                   \
  LINES_GEMM_COPY_FILL(K, s, float, CORE2_SM, CORE2_SN)                        \
  K(sgemm_direct, direct, float, direct::none)                                 \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)
// The TRSM kernels (each tile's solved part in passes of eight steps, the
// right-hand sides from the panel) and the TRSM, TRMM and SYMM copies at
// widths 8 and 4.
#define CORE2_S_TRI(K)                                                         \
  K(strsm_kernel_LN, tri_kernel, float, tiles_sse::trsm_kernel_of<CORE2_PT_s, true, false>)    \
  K(strsm_kernel_LT, tri_kernel, float, tiles_sse::trsm_kernel_of<CORE2_PT_s, true, true>)     \
  K(strsm_kernel_RN, tri_kernel, float, tiles_sse::trsm_kernel_of<CORE2_PT_s, false, true>)    \
  K(strsm_kernel_RT, tri_kernel, float, tiles_sse::trsm_kernel_of<CORE2_PT_s, false, false>)   \
  LINES_TRI_COPIES(K, s, float, CORE2_SM, CORE2_SN, trsm, trsm_copy)          \
  LINES_TRI_COPIES(K, s, float, CORE2_SM, CORE2_SN, trmm, pcopy)              \
  LINES_SYMM_COPIES(K, s, float, CORE2_SM, CORE2_SN)
// Level 1: the shared single searches, norm, copy, swap, sum of absolute
// values, plain sum and axpby, the dot product in four-lane blocks of 16,
// then groups of four (kernel/shared/sdot_groups.h), axpy element by
// element with every product rounded, and the rotation and the scaling
// with x on its 16-byte boundaries.
#define CORE2_S_LEVEL1(K)                                                      \
  LINES_SEARCH(K, s, float, sl1)                                              \
  K(snrm2_k, reduce, float, sl1::nrm2)                                        \
  K(sasum_k, reduce, float, asum_sse_single)                                  \
  K(ssum_k, reduce, float, reduce::sum_v<CORE2_V_s>)                          \
  K(scopy_k, copy, float, update::copy_v<CORE2_V_s>)                          \
  K(sswap_k, l1, float, update::swap_kv<CORE2_V_s>)                           \
  K(srot_k, rot, float, update::rot_aligned<CORE2_V_s>)                       \
  K(sscal_k, l1, float, update::scal_aligned<CORE2_V_s>)                      \
  K(sdot_k, dot, float, sdot_groups::sdot<CORE2_V_s>)                            \
  K(saxpy_k, l1, float, update::axpy_kv<CORE2_V_s>)                           \
  K(saxpby_k, axpby, float, update::axpby_t<float>)
// Level 2: the scalar gemv_n and gemv_t (kernel/shared/sgemv_scalar.h:
// one element at a time, the last
// m mod 16 rows apart), the symmetric products over the copy of alpha * x
// at four lanes (kernel/shared/symv_xcopy.h) and the rank-1 update through
// the copy and axpy slots.
#define CORE2_S_LEVEL2(K)                                                      \
  K(sgemv_n, gemv, float, sgemv_scalar::sgemv_n)                                  \
  K(sgemv_t, gemv, float, sgemv_scalar::sgemv_t)                                  \
  K(ssymv_U, symv, float, symv_x::symv_U<CORE2_V_s>)                          \
  K(ssymv_L, symv, float, symv_x::symv_L<CORE2_V_s>)                          \
  LINES_GER(K, s, float)
// The small-matrix and matrix-copy kernels at these widths, the
// row-interchange copy two rows at a time.
#define CORE2_S_MATCOPY(K) \
  LINES_SMALL(K, s, float) LINES_MATCOPY_PAIRS(K, s, float, CORE2_SM, CORE2_SN)

#define CORE2_LINES_s(K)                                                       \
  CORE2_S_LEVEL1(K) CORE2_S_LEVEL2(K) CORE2_S_GEMM_KERNEL(K) CORE2_S_GEMM_COPY(K) \
  CORE2_S_TRI(K) CORE2_S_MATCOPY(K)
#define CORE2_UNROLLS_s(X) X(s, CORE2_SM, CORE2_SN, 8)

// ---------------------------------------------------------- single complex

// Panel widths 4 (rows of A) and 2 (columns of B); the 3M product's real
// panels 8 and 4.
#define CORE2_CM 4
#define CORE2_CN 2
#define CORE2_C3M_M 8
#define CORE2_C3M_N 4

// The 128-bit single backend of the complex kernels (SSE3).
#define CORE2_V_c simd::sse<float>

// GEMM: the complex engine at 4 x 2 on 128-bit SSE3 vectors without fused
// operations, each column group's B expanded on the stack for depths up to
// 256, the depth block of CORE2's table (16 KB for a group of two columns),
// so no call of the table's drivers reads B in place; its copies, beta,
// small-matrix and SYMM/HEMM copies.
#define CORE2_C_GEMM(K)                                                      \
  LINES_CGEMM_EXPANDED(K, c, float, CORE2_V_c, CORE2_CM, CORE2_CN, 256)      \
  LINES_CGEMM_COPY(K, c, float, CORE2_CM, CORE2_CN)                          \
  LINES_CSMALL(K, c, float) LINES_CSYMM_COPIES(K, c, float, CORE2_CM, CORE2_CN)
// Level 1: the set's own dot products and axpy (kernel/CORE2/cdot.h and
// caxpy.h), the 128-bit scal of kernel/shared/cl1_sse.h, the shared
// searches (a NaN before the match in its group of four, or in the last
// two, the hit), sums, norm, copy, swap, rotation and axpby.
#define CORE2_C_LEVEL1(K)                                                    \
  LINES_CPLX_LEVEL1_C_REST_HITS(K, CORE2_V_c, true)                          \
  K(cdotu_k, cdot, float, core2::cdot<false>)                                \
  K(cdotc_k, cdot, float, core2::cdot<true>)                                 \
  K(caxpy_k, cl1, float, core2::caxpy<false>)                                \
  K(caxpyc_k, cl1, float, core2::caxpy<true>)                                \
  K(cscal_k, cl1, float, cl1_sse::cscal)
// Level 2: the scalar gemv in the eight letters (row blocks of 2048, the
// conjugated alpha step's imaginary part a difference subtracted), the
// symmetric, Hermitian and rank-1 kernels through the table's slots. The
// TRSM and TRMM copies and kernels (the left TRSM kernels summing each
// tile's solved part themselves, kernel/shared/ctrsm_own.h; the right ones
// through the GEMM slots), the matrix copies and the 3M products at 8 x 4.
#define CORE2_C_LEVEL2(K) \
  LINES_CGEMV_SCALAR(K, c, float, 2048, true) LINES_CPLX_SYMV_GER_C(K, false)
#define CORE2_C_TRI(K)                                              \
  LINES_CTRI_GROUP_E(K, c, float, CORE2_V_c, CORE2_CM, CORE2_CN, \
                     ctrsm_own::core2_c<CORE2_V_c>, cplx_elem<float>)
#define CORE2_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, CORE2_CM, CORE2_CN)
#define CORE2_C_3M(K) LINES_3M(K, c, float, CORE2_V_c, CORE2_C3M_M, CORE2_C3M_N)

#define CORE2_LINES_c(K)                                                     \
  CORE2_C_LEVEL1(K) CORE2_C_LEVEL2(K) CORE2_C_GEMM(K) CORE2_C_TRI(K)         \
  CORE2_C_MATCOPY(K) CORE2_C_3M(K)
#define CORE2_UNROLLS_c(X) \
  X(c, CORE2_CM, CORE2_CN, 4) X(c3m, CORE2_C3M_M, CORE2_C3M_N, 8)

// ---------------------------------------------------------- double complex

// Panel widths 2 on both sides; the 3M product's real panels 4 and 4.
#define CORE2_ZM 2
#define CORE2_ZN 2
#define CORE2_Z3M_M 4
#define CORE2_Z3M_N 4

// The 128-bit double backend of the complex kernels (SSE3).
#define CORE2_V_z simd::sse<double>

// Level 1: the 128-bit complex dot products and axpy of kernel/shared/
// cl1_sse.h, the shared sums, norm, copy, swap, rotation and axpby, the
// searches' strided pair in the upper lanes, and scal by the full product
// for every non-zero alpha.
#define CORE2_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_SSE(K, CORE2_V_z, true, zl1::scal_full<CORE2_V_z>)
// Level 2: the scalar gemv in the eight letters (row blocks of 1024), the
// symmetric and Hermitian products over the scaled copy of x, the
// reversed-conjugation Hermitian products and the rank-1 updates through
// the table's slots.
#define CORE2_Z_LEVEL2(K) LINES_CGEMV_SCALAR(K, z, double, 1024, false) LINES_CPLX_SYMV_GER_Z(K)
// Level 3: the complex engine at 2 x 2 on 128-bit SSE3 vectors without
// fused operations, main tiles of two A panels, B read in place, the
// engine's own prefetches; its copies, beta, small-matrix and SYMM/HEMM
// copies; the TRSM and TRMM copies and kernels (the left TRSM kernels
// summing each tile's solved part themselves, kernel/shared/ctrsm_own.h;
// the right ones through the GEMM slots), the matrix copies and the 3M
// products at 4 x 4.
#define CORE2_Z_GEMM(K) \
  LINES_CGEMM_SSE_GROUP(K, z, double, CORE2_V_z, CORE2_ZM, CORE2_ZN, 1, 2, 0, cgemm_engine::no_hints)
#define CORE2_Z_TRI(K)                                               \
  LINES_CTRI_GROUP_E(K, z, double, CORE2_V_z, CORE2_ZM, CORE2_ZN, \
                     ctrsm_own::core2_z<CORE2_V_z>, cplx_elem<double>)
#define CORE2_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, CORE2_ZM, CORE2_ZN)
#define CORE2_Z_3M(K) LINES_3M(K, z, double, CORE2_V_z, CORE2_Z3M_M, CORE2_Z3M_N)

#define CORE2_LINES_z(K)                                                     \
  CORE2_Z_LEVEL1(K) CORE2_Z_LEVEL2(K) CORE2_Z_GEMM(K) CORE2_Z_TRI(K)         \
  CORE2_Z_MATCOPY(K) CORE2_Z_3M(K)
#define CORE2_UNROLLS_z(X) \
  X(z, CORE2_ZM, CORE2_ZN, 2) X(z3m, CORE2_Z3M_M, CORE2_Z3M_N, 4)
