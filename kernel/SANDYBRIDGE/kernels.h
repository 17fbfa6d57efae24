// The SANDYBRIDGE kernel set (AVX without fused multiply-add): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. No kernel of the set fuses a multiply and an
// add: every product is rounded before it is summed.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define SANDYBRIDGE_IS_SET ~, SANDYBRIDGE

// Panel widths of the double-precision set: inner panels (rows of A) 8
// wide, outer panels (columns of B) 4 wide.
#define SANDYBRIDGE_DM 8
#define SANDYBRIDGE_DN 4
// Single-precision set: inner panels 16 wide, outer panels 4 wide.
#define SANDYBRIDGE_SM 16
#define SANDYBRIDGE_SN 4

// The 256-bit double backend without fused operations, and the 128-bit one.
#define SANDYBRIDGE_V_d simd::avx<double>
#define SANDYBRIDGE_V2_d simd::sse<double>

// The float dot product in double (also exported as sdsdot_k_<target>).
#define SANDYBRIDGE_D_DSDOT(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::avx<double>>)
// Level 1: the shared 128-bit searches, sum of absolute values, norm, copy,
// swap and rotation (kernel/shared/lines/level1.h); the plain sum in groups
// of four; the dot product, axpy and scal over the backends without fused operations.
#define SANDYBRIDGE_D_LEVEL1(K)                                                 \
  LINES_D_SSE2_LEVEL1(K, SANDYBRIDGE_V2_d)                                     \
  K(ddot_k, dot, double, reduce::dot_v<SANDYBRIDGE_V_d>)                       \
  SANDYBRIDGE_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<SANDYBRIDGE_V_d>)                      \
  K(dscal_k, l1, double, update::scal_kv<SANDYBRIDGE_V2_d, 8>)                  \
  K(daxpby_k, axpby, double, update::axpby_t<double>)

// Level 2: gemv_n sums each row's columns in order (in y, or in the buffer);
// gemv_t in 2048-row blocks with plain scalar four-column sums; the
// symmetric products on the shared four-column template without fused
// operations; the rank-1 update through the copy and axpy slots.
#define SANDYBRIDGE_D_LEVEL2(K)                                                 \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<SANDYBRIDGE_V2_d>)                  \
  K(dgemv_t, gemv, double, gemv::gemv_t_seq<SANDYBRIDGE_V_d>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<SANDYBRIDGE_V_d, symv::fold_sum, true>) \
  K(dsymv_L, symv, double, symv::symv_L_v<SANDYBRIDGE_V_d>)                     \
  K(dger_k, ger, double,                                                       \
    ger<double, &::tesmira::target_table::dcopy_k,                             \
        &::tesmira::target_table::daxpy_k>)

// GEMM: the 8 x 4 micro-kernel, its tiles over triangular windows for TRMM,
// the packing copies and the scalar beta that stores a zero or NaN beta.
#define SANDYBRIDGE_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_8x4<SANDYBRIDGE_V_d>)
#define SANDYBRIDGE_D_TRMM_KERNELS(K)                                                       \
  K(dtrmm_kernel_LN, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_V_d, true, true>)   \
  K(dtrmm_kernel_LT, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_V_d, true, false>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_V_d, false, true>)  \
  K(dtrmm_kernel_RT, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_V_d, false, false>)

#define SANDYBRIDGE_D_GEMM_COPY(K)                                                   \
  K(dgemm_incopy, gcopy, double, gemm_ncopy_tiles<SANDYBRIDGE_DM, double>)          \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<SANDYBRIDGE_DM, double>)                \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<SANDYBRIDGE_DN, double, 1, SANDYBRIDGE_V_d>) \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<SANDYBRIDGE_DN, double>)                \
  K(dgemm_beta, beta, double, gemm_beta_fill<double>)

// TRSM kernels on 8 x 4 tiles (the solved part subtracted through the
// gemm_kernel slot of the current table, the tile's triangle solved in
// scalar code); the TRSM, TRMM and SYMM packing copies at widths 8 and 4.
#define SANDYBRIDGE_D_TRSM_KERNELS(K)                                        \
  LINES_TRSM_KERNELS_3(K, d, double, real_elem<double>, SANDYBRIDGE_DM, SANDYBRIDGE_DN)         \
  K(dtrsm_kernel_RN, tri_kernel, double,                                    \
    tri_entry<&trsm_kernel_RN<real_elem<double>, SANDYBRIDGE_DM, SANDYBRIDGE_DN, false>, \
              double>)
#define SANDYBRIDGE_D_TRI_COPIES(K)                                                       \
  LINES_TRI_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN, trsm, trsm_copy)      \
  LINES_TRI_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN, trmm, pcopy)          \
  LINES_SYMM_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 4, rows two at a time.
#define SANDYBRIDGE_D_MATCOPY(K)                                                \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                         \
  K(dneg_tcopy, gcopy, double, neg_tcopy<SANDYBRIDGE_DM, double>)              \
  K(dlaswp_ncopy, laswp, double, (laswp_ncopy_pairs<double, SANDYBRIDGE_DN>))

// Single precision. Level 1: the searches and the norm are the HASWELL
// set's; the sum of absolute values ZEN's; copy, swap, scal and the rotation
// on 128-bit vectors (the shared family of kernel/shared/lines/level1.h);
// the plain sum the shared 16-lane template on 128-bit vectors; the dot
// product HASWELL's with its 32-element blocks without fused operations;
// axpy on 256-bit vectors, all without fused operations.
#define SANDYBRIDGE_V_s simd::avx<float>
#define SANDYBRIDGE_V2_s simd::sse<float>
#define SANDYBRIDGE_S_LEVEL1(K)                                                 \
  LINES_L1_SSE_S(K, SANDYBRIDGE_V2_s)                                           \
  K(ssum_k, reduce, float, reduce::sum_v<SANDYBRIDGE_V2_s>)                     \
  K(sdot_k, dot, float, sl1::dot_compute_v<SANDYBRIDGE_V_s>)                    \
  K(saxpy_k, l1, float, update::axpy_kv<SANDYBRIDGE_V_s>)                       \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// Level 2: HASWELL's gemv and symv frames over helpers without fused
// operations (gemv_t's four-column sums in two accumulators a column, the
// lower symv on 8-row vectors where the rows allow); the rank-1 update
// through the copy and axpy slots.
#define SANDYBRIDGE_S_LEVEL2(K)                                                 \
  K(sgemv_n, gemv, float, sl2::gemv_n<false>)                                  \
  K(sgemv_t, gemv, float, sl2::gemv_t<&sl2::t_kernel_4x4_pq>)                  \
  K(ssymv_U, symv, float, sl2::symv_U<false>)                                  \
  K(ssymv_L, symv, float, sl2::symv_L<false>)                                  \
  K(sger_k, ger, float,                                                        \
    ger<float, &::tesmira::target_table::scopy_k,                              \
        &::tesmira::target_table::saxpy_k>)

// Level 3: the 16 x 4 micro-kernel and its TRMM tiles, the inner copies at
// width 16, HASWELL's outer copies at width 4 and ZEN's beta; TRSM kernels
// on 16 x 4 tiles; TRSM, TRMM and SYMM copies at widths 16 and 4;
// small-matrix and matrix-copy kernels, the negating copy at width 16 and
// HASWELL's row-interchange copy at width 4.
#define SANDYBRIDGE_S_GEMM(K)                                                   \
  K(sgemm_kernel, gemm_kernel, float, gemm_engine::gemm_16x4<SANDYBRIDGE_V_s>)   \
  K(strmm_kernel_LN, tri_kernel, float, gemm_engine::trmm_16x4<SANDYBRIDGE_V_s, true, true>)   \
  K(strmm_kernel_LT, tri_kernel, float, gemm_engine::trmm_16x4<SANDYBRIDGE_V_s, true, false>)  \
  K(strmm_kernel_RN, tri_kernel, float, gemm_engine::trmm_16x4<SANDYBRIDGE_V_s, false, true>)  \
  K(strmm_kernel_RT, tri_kernel, float, gemm_engine::trmm_16x4<SANDYBRIDGE_V_s, false, false>) \
  K(sgemm_incopy, gcopy, float, gemm_ncopy<SANDYBRIDGE_SM, float>)              \
  K(sgemm_itcopy, gcopy, float, gemm_tcopy<SANDYBRIDGE_SM, float>)              \
  K(sgemm_oncopy, gcopy, float, gemm_ncopy<SANDYBRIDGE_SN, float>)              \
  K(sgemm_otcopy, gcopy, float, gemm_tcopy<SANDYBRIDGE_SN, float>)              \
  K(sgemm_beta, beta, float, gemm_beta_fill<float>)
#define SANDYBRIDGE_S_TRI(K)                                                     \
  LINES_TRSM_KERNELS_3(K, s, float, real_elem<float>, SANDYBRIDGE_SM, SANDYBRIDGE_SN)              \
  K(strsm_kernel_RN, tri_kernel, float,                                         \
    tri_entry<&trsm_kernel_RN<real_elem<float>, SANDYBRIDGE_SM, SANDYBRIDGE_SN, false>, \
              float>)                                                           \
  LINES_TRI_COPIES(K, s, float, SANDYBRIDGE_SM, SANDYBRIDGE_SN, trsm, trsm_copy) \
  LINES_TRI_COPIES(K, s, float, SANDYBRIDGE_SM, SANDYBRIDGE_SN, trmm, pcopy)     \
  LINES_SYMM_COPIES(K, s, float, SANDYBRIDGE_SM, SANDYBRIDGE_SN)
// The row-major transposing copy is HASWELL's blocked one on 256-bit vectors
// (kernel/shared/omatcopy_rt_blocked.h), the row-interchange copy HASWELL's
// with the rows two at a time.
#define SANDYBRIDGE_S_MATCOPY(K)                                                \
  LINES_SMALL(K, s, float)                                                      \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)      \
  LINES_NEG_LASWP_PAIRS(K, s, float, SANDYBRIDGE_SM, SANDYBRIDGE_SN)

// ---------------------------------------------------------------- complex

// Single complex: panels 8 (rows of A) and 2 (columns of B) wide, the 3M
// product's real panels 4 and 8; the 256-bit float backend without fused
// operations, and the 128-bit one.
#define SANDYBRIDGE_CM 8
#define SANDYBRIDGE_CN 2
#define SANDYBRIDGE_C3M_M 4
#define SANDYBRIDGE_C3M_N 8
#define SANDYBRIDGE_V_c simd::avx<float>
#define SANDYBRIDGE_V2_c simd::sse<float>
// Double complex: panels 1 and 4 wide, the 3M panels 2 and 8; the 256-bit
// double backend without fused operations for the GEMM kernel (its one-row
// tiles hold two columns a register), axpy, dot and gemv, the 128-bit one
// (SSE3) for the TRMM and 3M kernels, copy, swap and scal.
#define SANDYBRIDGE_ZM 1
#define SANDYBRIDGE_ZN 4
#define SANDYBRIDGE_Z3M_M 2
#define SANDYBRIDGE_Z3M_N 8
#define SANDYBRIDGE_V_z simd::avx<double>
#define SANDYBRIDGE_V2_z simd::sse<double>

// Level 1: the searches, sums and norms of HASWELL's sets; axpy and dot on
// the 256-bit backends, copy, swap and scal on the 128-bit ones, none fused.
// The single scal takes the vectors for the first 16*floor(n/16) elements,
// the rest by element; the double scal forms the full product for every
// non-zero alpha (a zero imaginary part too meets an infinite part), its
// real part re*ar + im*(0 - ai). The single dots form their real part once
// more, the double ones leave it as summed (zl1::cdot_real).
#define SANDYBRIDGE_C_LEVEL1(K) \
  LINES_CPLX_LEVEL1_C_WITH(K, SANDYBRIDGE_V_c, SANDYBRIDGE_V2_c, cl1::scal<SANDYBRIDGE_V2_c, 8>)
#define SANDYBRIDGE_Z_LEVEL1(K)                                 \
  LINES_CPLX_LEVEL1_Z_WITH(K, SANDYBRIDGE_V_z, SANDYBRIDGE_V2_z, \
                           zl1::scal_full_from_zero<SANDYBRIDGE_V2_z>)

// Level 2: gemv in row blocks of 2048 (single) and 1024 (double). Single:
// every row's or column's sum one rounded product at a time from zero over
// the columns or rows in order, alpha once on the finished sum, on the
// 256-bit backend: the column forms those of kernel/shared/cgemv_4.h with
// each column's product added by itself (in a block as among the last
// rows), the row forms the set's own (cgemv_t.h: several columns' sums in
// the lanes of a register, in the scalar row forms' order; the conjugated
// alpha step's imaginary part ai tr - ar ti). Double: HASWELL's on the
// 256-bit backend without fused operations. The symmetric, Hermitian and
// rank-1 kernels are HASWELL's (through the copy, gemv and axpy slots).
#define SANDYBRIDGE_C_GEMV(K, V)                                                  \
  K(cgemv_n, cgemv, float, cgemv::gemv_n<V, 2048, false, false, false, true>)   \
  K(cgemv_t, cgemv, float, sandybridge::cgemv_t<V, 2048, false, false>)         \
  K(cgemv_r, cgemv, float, cgemv::gemv_n<V, 2048, true, false, false, true>)    \
  K(cgemv_c, cgemv, float, sandybridge::cgemv_t<V, 2048, true, false>)          \
  K(cgemv_o, cgemv, float, cgemv::gemv_n<V, 2048, true, true, false, true>)     \
  K(cgemv_u, cgemv, float, sandybridge::cgemv_t<V, 2048, true, true>)           \
  K(cgemv_s, cgemv, float, cgemv::gemv_n<V, 2048, false, true, false, true>)    \
  K(cgemv_d, cgemv, float, sandybridge::cgemv_t<V, 2048, false, true>)
#define SANDYBRIDGE_C_LEVEL2(K) \
  SANDYBRIDGE_C_GEMV(K, SANDYBRIDGE_V_c) LINES_CPLX_SYMV_GER_C(K, false)
#define SANDYBRIDGE_Z_LEVEL2(K) LINES_CPLX_LEVEL2_Z(K, SANDYBRIDGE_V_z, 1024)

// Level 3, per precision p over the GEMM backend V, the panel widths M and N,
// the 3M backend V3 and widths M3, N3: the complex GEMM engine without
// fused operations (single 8 x 2, double 1 x 4, both on 256-bit vectors),
// one order for every tile; its packing copies (the double inner copies one
// element wide, the outer ones four wide), beta, small-matrix kernels,
// SYMM/HEMM, TRSM and TRMM copies, the TRSM kernels through the GEMM slots
// and the TRMM tiles on the same backend; matrix copies; the 3M products on
// 128-bit vectors. The single micro-kernels return at once at a zero depth,
// the double ones compute and store every tile then too; both add 0 times
// the sums at a zero alpha.
#define SANDYBRIDGE_C_GEMM(K) \
  LINES_CPLX_GEMM_GROUP(K, c, float, SANDYBRIDGE_V_c, SANDYBRIDGE_CM, SANDYBRIDGE_CN)
#define SANDYBRIDGE_C_TRI(K) \
  LINES_CTRI_GROUP(K, c, float, SANDYBRIDGE_V_c, SANDYBRIDGE_CM, SANDYBRIDGE_CN)
#define SANDYBRIDGE_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, SANDYBRIDGE_CM, SANDYBRIDGE_CN)
#define SANDYBRIDGE_C_3M(K) \
  LINES_3M(K, c, float, SANDYBRIDGE_V2_c, SANDYBRIDGE_C3M_M, SANDYBRIDGE_C3M_N)
#define SANDYBRIDGE_Z_GEMM(K) \
  LINES_CPLX_GEMM_GROUP_Z(K, z, double, SANDYBRIDGE_V_z, SANDYBRIDGE_ZM, SANDYBRIDGE_ZN, update)
#define SANDYBRIDGE_Z_TRI(K) \
  LINES_CTRI_GROUP(K, z, double, SANDYBRIDGE_V2_z, SANDYBRIDGE_ZM, SANDYBRIDGE_ZN)
#define SANDYBRIDGE_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, SANDYBRIDGE_ZM, SANDYBRIDGE_ZN)
#define SANDYBRIDGE_Z_3M(K) \
  LINES_3M(K, z, double, SANDYBRIDGE_V2_z, SANDYBRIDGE_Z3M_M, SANDYBRIDGE_Z3M_N)

// Every slot the set fills, per precision, and the table's unrolls (m, n,
// mn) of each.
#define SANDYBRIDGE_LINES_d(K)                                                  \
  SANDYBRIDGE_D_LEVEL1(K) SANDYBRIDGE_D_LEVEL2(K) SANDYBRIDGE_D_GEMM_KERNEL(K)  \
  SANDYBRIDGE_D_TRMM_KERNELS(K) SANDYBRIDGE_D_GEMM_COPY(K)                      \
  SANDYBRIDGE_D_TRSM_KERNELS(K) SANDYBRIDGE_D_TRI_COPIES(K) SANDYBRIDGE_D_MATCOPY(K)
#define SANDYBRIDGE_LINES_s(K)                                                  \
  SANDYBRIDGE_S_LEVEL1(K) SANDYBRIDGE_S_LEVEL2(K) SANDYBRIDGE_S_GEMM(K)         \
  SANDYBRIDGE_S_TRI(K) SANDYBRIDGE_S_MATCOPY(K)
#define SANDYBRIDGE_LINES_c(K)                                                  \
  SANDYBRIDGE_C_LEVEL1(K) SANDYBRIDGE_C_LEVEL2(K) SANDYBRIDGE_C_GEMM(K)         \
  SANDYBRIDGE_C_TRI(K) SANDYBRIDGE_C_MATCOPY(K) SANDYBRIDGE_C_3M(K)
#define SANDYBRIDGE_LINES_z(K)                                                  \
  SANDYBRIDGE_Z_LEVEL1(K) SANDYBRIDGE_Z_LEVEL2(K) SANDYBRIDGE_Z_GEMM(K)         \
  SANDYBRIDGE_Z_TRI(K) SANDYBRIDGE_Z_MATCOPY(K) SANDYBRIDGE_Z_3M(K)
#define SANDYBRIDGE_UNROLLS_d(X) X(d, SANDYBRIDGE_DM, SANDYBRIDGE_DN, 8)
#define SANDYBRIDGE_UNROLLS_s(X) X(s, SANDYBRIDGE_SM, SANDYBRIDGE_SN, 16)
#define SANDYBRIDGE_UNROLLS_c(X) \
  X(c, SANDYBRIDGE_CM, SANDYBRIDGE_CN, 8) X(c3m, SANDYBRIDGE_C3M_M, SANDYBRIDGE_C3M_N, 8)
#define SANDYBRIDGE_UNROLLS_z(X) \
  X(z, SANDYBRIDGE_ZM, SANDYBRIDGE_ZN, 4) X(z3m, SANDYBRIDGE_Z3M_M, SANDYBRIDGE_Z3M_N, 8)
