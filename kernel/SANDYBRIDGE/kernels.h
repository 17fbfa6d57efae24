// The SANDYBRIDGE kernel set (AVX without fused multiply-add): which shared
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. No kernel of the set fuses a multiply and an
// add: every product is rounded before it is summed.
#pragma once
#include "kernel/HASWELL/kernels.h"

// Panel widths of the double-precision set: inner panels (rows of A) 8
// wide, outer panels (columns of B) 4 wide.
#define SANDYBRIDGE_DM 8
#define SANDYBRIDGE_DN 4
#define SANDYBRIDGE_UNROLLS(X) X(d, SANDYBRIDGE_DM, SANDYBRIDGE_DN)

// The 256-bit double backend without fused operations, and the 128-bit one.
#define SANDYBRIDGE_DV simd::avx<double>
#define SANDYBRIDGE_DV2 simd::sse<double>

// Level 1: the searches and the Euclidean norm are the shared 128-bit and
// extended-precision kernels; the sum of absolute values the 128-bit one with
// eight partial sums; the plain sum in groups of four; the dot product (split
// among threads above 10000 elements), axpy, scal, copy, swap and the plane
// rotation over the backends without fused operations.
#define SANDYBRIDGE_D_LEVEL1(K)                                                 \
  HASWELL_D_SEARCH(K)                                                          \
  K(dasum_k, reduce, double, asum_sse2)                                        \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)                       \
  K(ddot_k, dot, double, threaded::dot<&reduce::dot_v<SANDYBRIDGE_DV>>)        \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                             \
  K(dsdot_k, dsdot, float, reduce::dsdot_v<simd::avx<float>>)                  \
  K(dcopy_k, copy, double, update::copy_v<SANDYBRIDGE_DV2>)                    \
  K(daxpy_k, l1, double, update::axpy_kv<SANDYBRIDGE_DV>)                      \
  K(dscal_k, l1, double, update::scal_kv<SANDYBRIDGE_DV2, 8>)                  \
  K(dswap_k, l1, double, update::swap_kv<SANDYBRIDGE_DV2>)                     \
  K(daxpby_k, axpby, double, update::axpby_t<double>)                          \
  K(drot_k, rot, double, update::rot_k<SANDYBRIDGE_DV2>)

// Level 2: gemv_n sums each row's columns in order (in y, or in the buffer);
// gemv_t in 2048-row blocks with plain scalar four-column sums; the
// symmetric products on the shared four-column template without fused
// operations; the rank-1 update through the copy and axpy slots.
#define SANDYBRIDGE_D_LEVEL2(K)                                                 \
  K(dgemv_n, gemv, double, gemv::gemv_n_seq<SANDYBRIDGE_DV2>)                  \
  K(dgemv_t, gemv, double, gemv::gemv_t_seq<SANDYBRIDGE_DV>)                   \
  K(dsymv_U, symv, double, symv::symv_U_v<SANDYBRIDGE_DV, symv::fold_sum, true>) \
  K(dsymv_L, symv, double, symv::symv_L_v<SANDYBRIDGE_DV>)                     \
  K(dger_k, ger, double,                                                       \
    ger<double, &::tesmira::target_table::dcopy_k,                             \
        &::tesmira::target_table::daxpy_k>)

// GEMM: the 8 x 4 micro-kernel, its tiles over triangular windows for TRMM,
// the packing copies and the scalar beta that stores a zero or NaN beta.
#define SANDYBRIDGE_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_8x4<SANDYBRIDGE_DV>)
#define SANDYBRIDGE_D_TRMM_KERNELS(K)                                                       \
  K(dtrmm_kernel_LN, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_DV, true, true>)   \
  K(dtrmm_kernel_LT, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_DV, true, false>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_DV, false, true>)  \
  K(dtrmm_kernel_RT, tri_kernel, double, gemm_engine::trmm_8x4<SANDYBRIDGE_DV, false, false>)

#define SANDYBRIDGE_D_GEMM_COPY(K)                                                   \
  K(dgemm_incopy, gcopy, double, gemm_ncopy_tiles<SANDYBRIDGE_DM, double>)          \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<SANDYBRIDGE_DM, double>)                \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<SANDYBRIDGE_DN, double>)                \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<SANDYBRIDGE_DN, double>)                \
  K(dgemm_beta, beta, double, gemm_beta_fill<double>)

// TRSM kernels on 8 x 4 tiles (the solved part subtracted through the
// gemm_kernel slot of the current table, the tile's triangle solved in
// scalar code); the TRSM, TRMM and SYMM packing copies at widths 8 and 4.
#define SANDYBRIDGE_D_TRSM_KERNELS(K)                                        \
  HASWELL_TRSM_KERNELS(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN)         \
  K(dtrsm_kernel_RN, tri_kernel, double,                                    \
    tri_entry<&trsm_kernel_RN<real_elem<double>, SANDYBRIDGE_DM, SANDYBRIDGE_DN, false>, \
              double>)
#define SANDYBRIDGE_D_TRI_COPIES(K)                                                       \
  HASWELL_TRI_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN, trsm, trsm_copy)      \
  HASWELL_TRI_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN, trmm, pcopy)          \
  HASWELL_SYMM_COPIES(K, d, double, SANDYBRIDGE_DM, SANDYBRIDGE_DN)

// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at width 8 and the row-interchange
// copy at width 4, rows two at a time.
#define SANDYBRIDGE_D_MATCOPY(K)                                                \
  HASWELL_D_SMALL(K) HASWELL_MATCOPY_ADD(K, d, double)                         \
  K(dneg_tcopy, gcopy, double, neg_tcopy<SANDYBRIDGE_DM, double>)              \
  K(dlaswp_ncopy, laswp, double, (laswp_ncopy_pairs<double, SANDYBRIDGE_DN>))

// Every slot the set fills.
#define SANDYBRIDGE_KERNELS(K)                                                  \
  SANDYBRIDGE_D_LEVEL1(K) SANDYBRIDGE_D_LEVEL2(K) SANDYBRIDGE_D_GEMM_KERNEL(K)  \
  SANDYBRIDGE_D_TRMM_KERNELS(K) SANDYBRIDGE_D_GEMM_COPY(K)                      \
  SANDYBRIDGE_D_TRSM_KERNELS(K) SANDYBRIDGE_D_TRI_COPIES(K) SANDYBRIDGE_D_MATCOPY(K)
