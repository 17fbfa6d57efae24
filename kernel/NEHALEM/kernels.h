// The NEHALEM kernel set (SSE2 and SSE3, no fused multiply-add): which
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Every product is rounded before it is summed.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define NEHALEM_IS_SET ~, NEHALEM

// Panel widths of the double-precision set: inner panels (rows of A) 2
// wide, outer panels (columns of B) 8 wide.
#define NEHALEM_DM 2
#define NEHALEM_DN 8

// The 128-bit double backends: SSE3, and SSE2 alone.
#define NEHALEM_V_d simd::sse<double>
#define NEHALEM_V2_d simd::sse2<double>

// Level 1: the searches, the sum of absolute values, the norm, copy, swap
// and the rotation are the SANDYBRIDGE set's 128-bit code; the plain sum in
// groups of four; the set's own dot products (the double one split among
// threads above 10000 elements, the float one in double over 32-element
// float blocks); axpy, scal and axpby with every product rounded.
#define NEHALEM_D_LEVEL1(K)                                                     \
  K(damax_k, reduce, double, search::value_search<true, true, true>)           \
  K(damin_k, reduce, double, search::value_search<false, true, true>)          \
  K(dmax_k, reduce, double, search::value_search<true, false, true>)           \
  K(dmin_k, reduce, double, search::value_search<false, false, true>)          \
  K(idamax_k, ireduce, double, search::index_search<true, true>)               \
  K(idamin_k, ireduce, double, search::index_search<false, true>)              \
  K(idmax_k, ireduce, double, search::index_search<true, false>)               \
  K(idmin_k, ireduce, double, search::index_search<false, false>)              \
  K(dasum_k, reduce, double, asum_sse2)                                        \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                             \
  K(dcopy_k, copy, double, update::copy_v<NEHALEM_V_d>)                         \
  K(dswap_k, l1, double, update::swap_kv<NEHALEM_V_d>)                          \
  K(drot_k, rot, double, update::rot_k<NEHALEM_V_d>)                            \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                       \
  K(ddot_k, dot, double, threaded::dot<&nehalem::dot_compute<NEHALEM_V2_d>>)     \
  K(dsdot_k, dsdot, float, nehalem::dsdot<simd::sse<float>>)                   \
  K(daxpy_k, l1, double, update::axpy_kv<NEHALEM_V2_d>)                         \
  K(dscal_k, l1, double, update::scal_kv<NEHALEM_V2_d, 8>)                      \
  K(daxpby_k, axpby, double, update::axpby_t<double>)

// Level 2: the set's own gemv and symmetric products
// (kernel/NEHALEM/dl2_sse2.h), every product rounded; the rank-1 update
// through the copy and axpy slots.
#define NEHALEM_D_LEVEL2(K)                                                     \
  K(dgemv_n, gemv, double, nehalem::dgemv_n<NEHALEM_V_d>)                       \
  K(dgemv_t, gemv, double, nehalem::dgemv_t<NEHALEM_V_d>)                       \
  K(dsymv_U, symv, double, nehalem::dsymv_U<NEHALEM_V_d>)                       \
  K(dsymv_L, symv, double, nehalem::dsymv_L<NEHALEM_V_d>)                       \
  K(dger_k, ger, double,                                                       \
    ger<double, &::tesmira::target_table::dcopy_k,                             \
        &::tesmira::target_table::daxpy_k>)

// GEMM: the 2 x 8 micro-kernel (kernel/NEHALEM/dgemm_kernel_2x8.h), its
// TRMM forms, the packing copies at widths 2 and 8 and the scalar beta that
// stores a zero or NaN beta.
#define NEHALEM_D_GEMM_KERNEL(K)                                                          \
  K(dgemm_kernel, gemm_kernel, double, nehalem::dgemm_kernel_2x8<NEHALEM_V_d>)             \
  K(dtrmm_kernel_LN, tri_kernel, double, nehalem::dtrmm_kernel_2x8<NEHALEM_V_d, true, true>)   \
  K(dtrmm_kernel_LT, tri_kernel, double, nehalem::dtrmm_kernel_2x8<NEHALEM_V_d, true, false>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, nehalem::dtrmm_kernel_2x8<NEHALEM_V_d, false, true>)  \
  K(dtrmm_kernel_RT, tri_kernel, double, nehalem::dtrmm_kernel_2x8<NEHALEM_V_d, false, false>)
#define NEHALEM_D_GEMM_COPY(K)                                                 \
  K(dgemm_incopy, gcopy, double, gemm_ncopy<NEHALEM_DM, double>)               \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<NEHALEM_DM, double>)               \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<NEHALEM_DN, double>)               \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<NEHALEM_DN, double>)               \
  K(dgemm_beta, beta, double, gemm_beta_fill<double>)

// TRSM kernels on 2 x 8 tiles (the solved part subtracted through the
// gemm_kernel slot of the current table, the tile's triangle solved in
// scalar code); the TRSM, TRMM and SYMM packing copies at widths 2 and 8.
#define NEHALEM_D_TRI(K)                                                       \
  LINES_TRSM_KERNELS_3(K, d, double, real_elem<double>, NEHALEM_DM, NEHALEM_DN) \
  K(dtrsm_kernel_RN, tri_kernel, double,                                      \
    tri_entry<&trsm_kernel_RN<real_elem<double>, NEHALEM_DM, NEHALEM_DN, false>, double>) \
  LINES_TRI_COPIES(K, d, double, NEHALEM_DM, NEHALEM_DN, trsm, trsm_copy)     \
  LINES_TRI_COPIES(K, d, double, NEHALEM_DM, NEHALEM_DN, trmm, pcopy)         \
  LINES_SYMM_COPIES(K, d, double, NEHALEM_DM, NEHALEM_DN)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 2 and the row-interchange
// copy at width 8.
#define NEHALEM_D_MATCOPY(K)                                                   \
  LINES_SMALL(K, d, double) LINES_MATCOPY_ADD(K, d, double)                    \
  K(dneg_tcopy, gcopy, double, neg_tcopy<NEHALEM_DM, double>)                  \
  K(dlaswp_ncopy, laswp, double, laswp_ncopy<NEHALEM_DN, double>)

// Every slot the set fills, per precision, and the table's unrolls (m, n,
// mn) of each.
#define NEHALEM_LINES_d(K)                                                     \
  NEHALEM_D_LEVEL1(K) NEHALEM_D_LEVEL2(K) NEHALEM_D_GEMM_KERNEL(K)             \
  NEHALEM_D_GEMM_COPY(K) NEHALEM_D_TRI(K) NEHALEM_D_MATCOPY(K)
#define NEHALEM_UNROLLS_d(X) X(d, NEHALEM_DM, NEHALEM_DN, 8)
