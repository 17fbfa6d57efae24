// The HASWELL kernel set: which shared template fills which slot, at which
// widths. One line per slot, K(slot, family, scalar type, kernel), with the
// kernel named inside the target's kernel namespace.
//
// A target whose descriptor names HASWELL as its base builds these lines
// again in its own namespace with its own flags (kernel/HASWELL/*.cpp each
// expand a group) and exports them as <slot>_<TARGET>, except for the slots
// it has kernels of its own for; its table is generated from the same lines.
#pragma once

// Panel widths of the double-precision set: inner panels (rows of A) 4 wide,
// outer panels (columns of B) 8 wide. A target on this set must declare the
// same dgemm_unroll_m and dgemm_unroll_n (checked where its table is made).
#define HASWELL_DM 4
#define HASWELL_DN 8
// Single-precision set: inner panels 8 wide, outer panels 4 wide.
#define HASWELL_SM 8
#define HASWELL_SN 4
#define HASWELL_UNROLLS(X) X(d, HASWELL_DM, HASWELL_DN) X(s, HASWELL_SM, HASWELL_SN)

// Level 1.
#define HASWELL_D_SEARCH(K)                                              \
  K(damax_k, reduce, double, search::value_search<true, true>)          \
  K(damin_k, reduce, double, search::value_search<false, true>)         \
  K(dmax_k, reduce, double, search::value_search<true, false>)          \
  K(dmin_k, reduce, double, search::value_search<false, false>)         \
  K(idamax_k, ireduce, double, search::index_search<true, true>)        \
  K(idamin_k, ireduce, double, search::index_search<false, true>)       \
  K(idmax_k, ireduce, double, search::index_search<true, false>)        \
  K(idmin_k, ireduce, double, search::index_search<false, false>)

// asum and dot split long vectors among threads.
#define HASWELL_D_REDUCE(K)                                              \
  K(dasum_k, reduce, double, threaded::asum<reduce::asum_compute>)      \
  K(dsum_k, reduce, double, reduce::sum_compute)                        \
  K(ddot_k, dot, double, threaded::dot<reduce::dot_compute>)            \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                      \
  K(dsdot_k, dsdot, float, reduce::dsdot_compute)

#define HASWELL_D_COPY(K) K(dcopy_k, copy, double, update::copy)

// The plane rotation splits long vectors among threads.
#define HASWELL_D_UPDATE(K)                                              \
  K(daxpy_k, l1, double, update::axpy_k)                                \
  K(dscal_k, l1, double, update::scal_k)                                \
  K(dswap_k, l1, double, update::swap_k)                                \
  K(daxpby_k, axpby, double, update::axpby)                             \
  K(drot_k, rot, double, threaded::rot<update::rot_compute>)

// Level 2: row blocks of 2048 with four-column micro-kernels; the rank-1
// update runs through the copy and axpy slots of the current table.
#define HASWELL_D_LEVEL2(K)                                              \
  K(dgemv_n, gemv, double, gemv::gemv_n)                                \
  K(dgemv_t, gemv, double, gemv::gemv_t)                                \
  K(dsymv_U, symv, double, symv::symv_U)                                \
  K(dsymv_L, symv, double, symv::symv_L)                                \
  K(dger_k, ger, double,                                                \
    ger<double, &::tesmira::target_table::dcopy_k,                      \
        &::tesmira::target_table::daxpy_k>)

// Single-precision Level 1 (kernel/HASWELL/sl1.h for the orders of their
// own; the rest are the shared templates at float width: 32-element
// vector passes, scaling groups of four on the strided path).
#define HASWELL_S_SEARCH(K)                                              \
  K(samax_k, reduce, float, sl1::value_search<true, true>)              \
  K(samin_k, reduce, float, sl1::value_search<false, true>)             \
  K(smax_k, reduce, float, sl1::value_search<true, false>)              \
  K(smin_k, reduce, float, sl1::value_search<false, false>)             \
  K(isamax_k, ireduce, float, sl1::index_search<true, true>)            \
  K(isamin_k, ireduce, float, sl1::index_search<false, true>)           \
  K(ismax_k, ireduce, float, sl1::index_search<true, false>)            \
  K(ismin_k, ireduce, float, sl1::index_search<false, false>)

// asum and rot split long vectors among threads; dot does not.
#define HASWELL_S_REDUCE(K)                                              \
  K(snrm2_k, reduce, float, sl1::nrm2)                                  \
  K(sasum_k, reduce, float, threaded::asum<sl1::asum_compute, float>)   \
  K(ssum_k, reduce, float, sl1::sum_compute)                            \
  K(sdot_k, dot, float, sl1::dot_compute)

#define HASWELL_S_UPDATE(K)                                              \
  K(scopy_k, copy, float, update::copy_v<simd::avx2<float>>)            \
  K(srot_k, rot, float, threaded::rot<sl1::rot_compute, float>)         \
  K(saxpy_k, l1, float, update::axpy_kv<simd::avx2<float>>)             \
  K(sscal_k, l1, float, update::scal_kv<simd::avx2<float>, 4>)          \
  K(sswap_k, l1, float, update::swap_kv<simd::avx2<float>>)             \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// Single-precision Level 2: the rank-1 update through the copy and axpy
// slots of the current table.
#define HASWELL_S_LEVEL2(K)                                              \
  K(sger_k, ger, float,                                                 \
    ger<float, &::tesmira::target_table::scopy_k,                       \
        &::tesmira::target_table::saxpy_k>)

// GEMM: the 4 x 8 AVX2/FMA3 micro-kernel, packing copies and beta.
#define HASWELL_D_GEMM_KERNEL(K) K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_4x8<simd::avx2<double>>)

#define HASWELL_D_GEMM_COPY(K)                                           \
  K(dgemm_incopy, gcopy, double, gemm_ncopy<HASWELL_DM, double>)        \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<HASWELL_DM, double>)        \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<HASWELL_DN, double>)        \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<HASWELL_DN, double>)        \
  K(dgemm_beta, beta, double, gemm_beta_slot<double>)

// Small-matrix permit (it always declines) and the eight small kernels.
#define HASWELL_D_SMALL(K)                                                       \
  K(dgemm_small_matrix_permit, permit, double, gemm_small_matrix_permit<double>) \
  K(dgemm_small_kernel_nn, small, double, gemm_small_matrix_beta<double, false, false>) \
  K(dgemm_small_kernel_nt, small, double, gemm_small_matrix_beta<double, false, true>)  \
  K(dgemm_small_kernel_tn, small, double, gemm_small_matrix_beta<double, true, false>)  \
  K(dgemm_small_kernel_tt, small, double, gemm_small_matrix_beta<double, true, true>)   \
  K(dgemm_small_kernel_b0_nn, small_b0, double, gemm_small_matrix_b0<double, false, false>) \
  K(dgemm_small_kernel_b0_nt, small_b0, double, gemm_small_matrix_b0<double, false, true>)  \
  K(dgemm_small_kernel_b0_tn, small_b0, double, gemm_small_matrix_b0<double, true, false>)  \
  K(dgemm_small_kernel_b0_tt, small_b0, double, gemm_small_matrix_b0<double, true, true>)

// Matrix copy, transpose and add; the negating and row-interchange packing
// copies (nothing calls them).
#define HASWELL_D_MATCOPY(K)                                             \
  K(domatcopy_k_cn, omatcopy, double, omatcopy_cn<double>)              \
  K(domatcopy_k_ct, omatcopy, double, omatcopy_ct<double>)              \
  K(domatcopy_k_rn, omatcopy, double, omatcopy_rn<double>)              \
  K(domatcopy_k_rt, omatcopy, double, omatcopy_rt<double>)              \
  K(dimatcopy_k_cn, imatcopy, double, imatcopy_cn<double>)              \
  K(dimatcopy_k_ct, imatcopy, double, imatcopy_ct<double>)              \
  K(dimatcopy_k_rn, imatcopy, double, imatcopy_rn<double>)              \
  K(dimatcopy_k_rt, imatcopy, double, imatcopy_rt<double>)              \
  K(dgeadd_k, geadd, double,                                            \
    geadd<double, &::tesmira::target_table::dscal_k,                    \
          &::tesmira::target_table::daxpby_k>)                          \
  K(dneg_tcopy, gcopy, double, neg_tcopy<HASWELL_DM, double>)           \
  K(dlaswp_ncopy, laswp, double, laswp_ncopy<HASWELL_DN, double>)

// The sixteen TRSM or TRMM packing copies: inner copies of width
// HASWELL_DM, outer copies of width HASWELL_DN.
#define HASWELL_D_TRI_COPIES(K, op, fam)                                            \
  K(d##op##_iunucopy, fam, double, op##_uncopy<HASWELL_DM, real_elem<double>, true>)  \
  K(d##op##_iunncopy, fam, double, op##_uncopy<HASWELL_DM, real_elem<double>, false>) \
  K(d##op##_iutucopy, fam, double, op##_utcopy<HASWELL_DM, real_elem<double>, true>)  \
  K(d##op##_iutncopy, fam, double, op##_utcopy<HASWELL_DM, real_elem<double>, false>) \
  K(d##op##_ilnucopy, fam, double, op##_lncopy<HASWELL_DM, real_elem<double>, true>)  \
  K(d##op##_ilnncopy, fam, double, op##_lncopy<HASWELL_DM, real_elem<double>, false>) \
  K(d##op##_iltucopy, fam, double, op##_ltcopy<HASWELL_DM, real_elem<double>, true>)  \
  K(d##op##_iltncopy, fam, double, op##_ltcopy<HASWELL_DM, real_elem<double>, false>) \
  K(d##op##_ounucopy, fam, double, op##_uncopy<HASWELL_DN, real_elem<double>, true>)  \
  K(d##op##_ounncopy, fam, double, op##_uncopy<HASWELL_DN, real_elem<double>, false>) \
  K(d##op##_outucopy, fam, double, op##_utcopy<HASWELL_DN, real_elem<double>, true>)  \
  K(d##op##_outncopy, fam, double, op##_utcopy<HASWELL_DN, real_elem<double>, false>) \
  K(d##op##_olnucopy, fam, double, op##_lncopy<HASWELL_DN, real_elem<double>, true>)  \
  K(d##op##_olnncopy, fam, double, op##_lncopy<HASWELL_DN, real_elem<double>, false>) \
  K(d##op##_oltucopy, fam, double, op##_ltcopy<HASWELL_DN, real_elem<double>, true>)  \
  K(d##op##_oltncopy, fam, double, op##_ltcopy<HASWELL_DN, real_elem<double>, false>)
#define HASWELL_D_TRSM_COPIES(K) HASWELL_D_TRI_COPIES(K, trsm, trsm_copy)
#define HASWELL_D_TRMM_COPIES(K) HASWELL_D_TRI_COPIES(K, trmm, pcopy)

#define HASWELL_D_SYMM_COPIES(K)                                              \
  K(dsymm_iutcopy, pcopy, double, symm_ucopy<HASWELL_DM, real_elem<double>>) \
  K(dsymm_iltcopy, pcopy, double, symm_lcopy<HASWELL_DM, real_elem<double>>) \
  K(dsymm_outcopy, pcopy, double, symm_ucopy<HASWELL_DN, real_elem<double>>) \
  K(dsymm_oltcopy, pcopy, double, symm_lcopy<HASWELL_DN, real_elem<double>>)

// TRSM kernels on HASWELL_DM x HASWELL_DN tiles; they subtract the solved
// part through the dgemm_kernel slot of the current table. RN has the fused
// 4 x 8 tile.
#define HASWELL_D_TRSM_KERNELS(K)                                              \
  K(dtrsm_kernel_LN, tri_kernel, double,                                      \
    tri_entry<&trsm_kernel_LN<real_elem<double>, HASWELL_DM, HASWELL_DN, false>, double>) \
  K(dtrsm_kernel_LT, tri_kernel, double,                                      \
    tri_entry<&trsm_kernel_LT<real_elem<double>, HASWELL_DM, HASWELL_DN, false>, double>) \
  K(dtrsm_kernel_RT, tri_kernel, double,                                      \
    tri_entry<&trsm_kernel_RT<real_elem<double>, HASWELL_DM, HASWELL_DN, false>, double>)
#define HASWELL_D_TRSM_KERNEL_RN(K)                                             \
  K(dtrsm_kernel_RN, tri_kernel, double,                                       \
    tri_entry<&trsm_kernel_RN<real_elem<double>, HASWELL_DM, HASWELL_DN, false, \
                              rn_fused_tile>, double>)

#define HASWELL_D_TRMM_KERNELS(K)                                   \
  K(dtrmm_kernel_LN, tri_kernel, double, dtrmm_kernel<true, false>) \
  K(dtrmm_kernel_LT, tri_kernel, double, dtrmm_kernel<true, true>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, dtrmm_kernel<false, false>) \
  K(dtrmm_kernel_RT, tri_kernel, double, dtrmm_kernel<false, true>)

// Single-precision GEMM: the 8 x 4 micro-kernel on the engine over 256-bit
// vectors with FMA3, packing copies and beta.
#define HASWELL_S_GEMM_KERNEL(K) \
  K(sgemm_kernel, gemm_kernel, float, sgemm_kernel_8x4<simd::avx2<float>>)

#define HASWELL_S_GEMM_COPY(K)                                          \
  K(sgemm_incopy, gcopy, float, gemm_ncopy<HASWELL_SM, float>)         \
  K(sgemm_itcopy, gcopy, float, gemm_tcopy<HASWELL_SM, float>)         \
  K(sgemm_oncopy, gcopy, float, gemm_ncopy<HASWELL_SN, float>)         \
  K(sgemm_otcopy, gcopy, float, gemm_tcopy<HASWELL_SN, float>)         \
  K(sgemm_beta, beta, float, gemm_beta_slot<float>)

static_assert(HASWELL_SM == 8 && HASWELL_SN == 4,
              "the HASWELL single micro-kernel is an 8 x 4 tile");

// The micro-kernel, the TRMM kernels and the fused TRSM tile are 4 x 8.
static_assert(HASWELL_DM == 4 && HASWELL_DN == 8,
              "the HASWELL double micro-kernels are 4 x 8 tiles");

// Double-complex Level 1 (interleaved pairs); the dots split long vectors
// among threads.
#define HASWELL_Z_LEVEL1(K)                                              \
  K(zamax_k, reduce, double, zl1::value<true>)                          \
  K(zamin_k, reduce, double, zl1::value<false>)                         \
  K(izamax_k, ireduce, double, zl1::index<true>)                        \
  K(izamin_k, ireduce, double, zl1::index<false>)                       \
  K(znrm2_k, reduce, double, zl1::nrm2)                                 \
  K(zasum_k, reduce, double, zl1::sum<true>)                            \
  K(zsum_k, reduce, double, zl1::sum<false>)                            \
  K(zcopy_k, copy, double, zl1::copy)                                   \
  K(zdotu_k, cdot, double, zl1::dot<false>)                             \
  K(zdotc_k, cdot, double, zl1::dot<true>)                              \
  K(zdrot_k, rot, double, zl1::rot)                                     \
  K(zaxpy_k, cl1, double, zl1::axpy<false>)                             \
  K(zaxpyc_k, cl1, double, zl1::axpy<true>)                             \
  K(zscal_k, cl1, double, zl1::scal)                                    \
  K(zswap_k, cl1, double, zl1::swap)                                    \
  K(zaxpby_k, caxpby, double, zl1::axpby)

// Every slot the set fills.
#define HASWELL_KERNELS(K)                                                  \
  HASWELL_S_SEARCH(K) HASWELL_S_REDUCE(K) HASWELL_S_UPDATE(K) HASWELL_S_LEVEL2(K) \
  HASWELL_D_SEARCH(K) HASWELL_D_REDUCE(K) HASWELL_D_COPY(K)                 \
  HASWELL_D_UPDATE(K) HASWELL_D_LEVEL2(K) HASWELL_D_GEMM_KERNEL(K)          \
  HASWELL_D_GEMM_COPY(K) HASWELL_D_SMALL(K) HASWELL_D_MATCOPY(K)            \
  HASWELL_D_TRSM_COPIES(K) HASWELL_D_TRMM_COPIES(K) HASWELL_D_SYMM_COPIES(K) \
  HASWELL_D_TRSM_KERNELS(K) HASWELL_D_TRSM_KERNEL_RN(K) HASWELL_D_TRMM_KERNELS(K) \
  HASWELL_Z_LEVEL1(K) \
  HASWELL_S_GEMM_KERNEL(K) HASWELL_S_GEMM_COPY(K)
