// The HASWELL kernel set: which shared template fills which slot, at which
// widths. One line per slot, K(slot, family, scalar type, kernel), with the
// kernel named inside the target's kernel namespace.
//
// A target whose descriptor names HASWELL as its base builds these lines
// again in its own namespace with its own flags (kernel/HASWELL/*.cpp each
// expand a group) and exports them as <slot>_<TARGET>, except for the slots
// it has kernels of its own for; its table is generated from the same lines.
#pragma once

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define HASWELL_IS_SET ~, HASWELL

// Panel widths of the double-precision set: inner panels (rows of A) 4 wide,
// outer panels (columns of B) 8 wide. A target on this set must declare the
// same dgemm_unroll_m and dgemm_unroll_n (checked where its table is made).
#define HASWELL_DM 4
#define HASWELL_DN 8
// Single-precision set: inner panels 8 wide, outer panels 4 wide.
#define HASWELL_SM 8
#define HASWELL_SN 4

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

// Single-precision Level 2 (kernel/HASWELL/sl2.h): row blocks of 4096 with
// eight- and four-column helpers, the symmetric products on the shared
// templates; the rank-1 update through the copy and axpy slots of the
// current table.
#define HASWELL_S_LEVEL2(K)                                              \
  K(sgemv_n, gemv, float, sl2::gemv_n)                                  \
  K(sgemv_t, gemv, float, sl2::gemv_t)                                  \
  K(ssymv_U, symv, float, sl2::symv_U)                                  \
  K(ssymv_L, symv, float, sl2::symv_L)                                  \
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

// Small-matrix permit (it always declines) and the eight small kernels, for
// prefix p over scalar T.
#define HASWELL_SMALL(K, p, T)                                                   \
  K(p##gemm_small_matrix_permit, permit, T, gemm_small_matrix_permit<T>)         \
  K(p##gemm_small_kernel_nn, small, T, gemm_small_matrix_beta<T, false, false>)  \
  K(p##gemm_small_kernel_nt, small, T, gemm_small_matrix_beta<T, false, true>)   \
  K(p##gemm_small_kernel_tn, small, T, gemm_small_matrix_beta<T, true, false>)   \
  K(p##gemm_small_kernel_tt, small, T, gemm_small_matrix_beta<T, true, true>)    \
  K(p##gemm_small_kernel_b0_nn, small_b0, T, gemm_small_matrix_b0<T, false, false>) \
  K(p##gemm_small_kernel_b0_nt, small_b0, T, gemm_small_matrix_b0<T, false, true>)  \
  K(p##gemm_small_kernel_b0_tn, small_b0, T, gemm_small_matrix_b0<T, true, false>)  \
  K(p##gemm_small_kernel_b0_tt, small_b0, T, gemm_small_matrix_b0<T, true, true>)
#define HASWELL_D_SMALL(K) HASWELL_SMALL(K, d, double)

// 3M products: the micro-kernel (one fused chain per element on the GEMM
// engine, then one fused update of each part of C), the GEMM3M copies and
// the SYMM3M/HEMM3M copies of one kind k (0 b, 1 r, 2 i); single complex
// with inner panels 8 and outer panels 4 wide, double complex 4 and 4.
#define HASWELL_3M_KIND(K, p, T, M, N, k, x)                                      \
  K(p##gemm3m_incopy##k, gcopy, T, gemm3m::gemm3m_icopy<M, T, x, true>)           \
  K(p##gemm3m_itcopy##k, gcopy, T, gemm3m::gemm3m_icopy<M, T, x, false>)          \
  K(p##gemm3m_oncopy##k, gcopy3m, T, gemm3m::gemm3m_ocopy<N, T, x, true>)         \
  K(p##gemm3m_otcopy##k, gcopy3m, T, gemm3m::gemm3m_ocopy<N, T, x, false>)        \
  K(p##symm3m_iucopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, true, false>)    \
  K(p##symm3m_ilcopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, false, false>)   \
  K(p##symm3m_oucopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, true, false>)  \
  K(p##symm3m_olcopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, false, false>) \
  K(p##hemm3m_iucopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, true, true>)     \
  K(p##hemm3m_ilcopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, false, true>)    \
  K(p##hemm3m_oucopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, true, true>)   \
  K(p##hemm3m_olcopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, false, true>)
#define HASWELL_3M(K, p, T, M, N)                                                  \
  K(p##gemm3m_kernel, cgemm_kernel, T, gemm3m::gemm3m_kernel<simd::avx2<T>, M, N>) \
  HASWELL_3M_KIND(K, p, T, M, N, b, 0) HASWELL_3M_KIND(K, p, T, M, N, r, 1)        \
  HASWELL_3M_KIND(K, p, T, M, N, i, 2)
#define HASWELL_C_3M(K) HASWELL_3M(K, c, float, 8, 4)
#define HASWELL_Z_3M(K) HASWELL_3M(K, z, double, 4, 4)


// Matrix copy, transpose and add; the negating and row-interchange packing
// copies (nothing calls them), at inner width M and outer width N.
#define HASWELL_MATCOPY(K, p, T, M, N)                                   \
  HASWELL_MATCOPY_ADD(K, p, T)                                          \
  K(p##neg_tcopy, gcopy, T, neg_tcopy<M, T>)                            \
  K(p##laswp_ncopy, laswp, T, laswp_ncopy<N, T>)
#define HASWELL_MATCOPY_ADD(K, p, T)                                     \
  K(p##omatcopy_k_cn, omatcopy, T, omatcopy_cn<T>)                      \
  K(p##omatcopy_k_ct, omatcopy, T, omatcopy_ct<T>)                      \
  K(p##omatcopy_k_rn, omatcopy, T, omatcopy_rn<T>)                      \
  K(p##omatcopy_k_rt, omatcopy, T, omatcopy_rt<T>)                      \
  K(p##imatcopy_k_cn, imatcopy, T, imatcopy_cn<T>)                      \
  K(p##imatcopy_k_ct, imatcopy, T, imatcopy_ct<T>)                      \
  K(p##imatcopy_k_rn, imatcopy, T, imatcopy_rn<T>)                      \
  K(p##imatcopy_k_rt, imatcopy, T, imatcopy_rt<T>)                      \
  K(p##geadd_k, geadd, T,                                               \
    geadd<T, &::tesmira::target_table::p##scal_k,                       \
          &::tesmira::target_table::p##axpby_k>)
#define HASWELL_D_MATCOPY(K) HASWELL_MATCOPY(K, d, double, HASWELL_DM, HASWELL_DN)

// The sixteen TRSM or TRMM packing copies: inner copies of width M, outer
// copies of width N, elements of kind E (real_elem<T> or cplx_elem<T>).
#define HASWELL_TRI_COPIES_E(K, p, T, E, M, N, op, fam)             \
  K(p##op##_iunucopy, fam, T, op##_uncopy<M, E, true>)              \
  K(p##op##_iunncopy, fam, T, op##_uncopy<M, E, false>)             \
  K(p##op##_iutucopy, fam, T, op##_utcopy<M, E, true>)              \
  K(p##op##_iutncopy, fam, T, op##_utcopy<M, E, false>)             \
  K(p##op##_ilnucopy, fam, T, op##_lncopy<M, E, true>)              \
  K(p##op##_ilnncopy, fam, T, op##_lncopy<M, E, false>)             \
  K(p##op##_iltucopy, fam, T, op##_ltcopy<M, E, true>)              \
  K(p##op##_iltncopy, fam, T, op##_ltcopy<M, E, false>)             \
  K(p##op##_ounucopy, fam, T, op##_uncopy<N, E, true>)              \
  K(p##op##_ounncopy, fam, T, op##_uncopy<N, E, false>)             \
  K(p##op##_outucopy, fam, T, op##_utcopy<N, E, true>)              \
  K(p##op##_outncopy, fam, T, op##_utcopy<N, E, false>)             \
  K(p##op##_olnucopy, fam, T, op##_lncopy<N, E, true>)              \
  K(p##op##_olnncopy, fam, T, op##_lncopy<N, E, false>)             \
  K(p##op##_oltucopy, fam, T, op##_ltcopy<N, E, true>)              \
  K(p##op##_oltncopy, fam, T, op##_ltcopy<N, E, false>)
#define HASWELL_TRI_COPIES(K, p, T, M, N, op, fam) \
  HASWELL_TRI_COPIES_E(K, p, T, real_elem<T>, M, N, op, fam)
#define HASWELL_D_TRSM_COPIES(K) \
  HASWELL_TRI_COPIES(K, d, double, HASWELL_DM, HASWELL_DN, trsm, trsm_copy)
#define HASWELL_D_TRMM_COPIES(K) \
  HASWELL_TRI_COPIES(K, d, double, HASWELL_DM, HASWELL_DN, trmm, pcopy)

#define HASWELL_SYMM_COPIES(K, p, T, M, N)                                 \
  K(p##symm_iutcopy, pcopy, T, symm_ucopy<M, real_elem<T>>)               \
  K(p##symm_iltcopy, pcopy, T, symm_lcopy<M, real_elem<T>>)               \
  K(p##symm_outcopy, pcopy, T, symm_ucopy<N, real_elem<T>>)               \
  K(p##symm_oltcopy, pcopy, T, symm_lcopy<N, real_elem<T>>)
#define HASWELL_D_SYMM_COPIES(K) HASWELL_SYMM_COPIES(K, d, double, HASWELL_DM, HASWELL_DN)

// TRSM kernels on M x N tiles; they subtract the solved part through the
// gemm_kernel slot of the current table. The double RN has the fused 4 x 8
// tile.
#define HASWELL_TRSM_KERNELS(K, p, T, M, N)                                            \
  K(p##trsm_kernel_LN, tri_kernel, T,                                                 \
    tri_entry<&trsm_kernel_LN<real_elem<T>, M, N, false>, T>)                         \
  K(p##trsm_kernel_LT, tri_kernel, T,                                                 \
    tri_entry<&trsm_kernel_LT<real_elem<T>, M, N, false>, T>)                         \
  K(p##trsm_kernel_RT, tri_kernel, T,                                                 \
    tri_entry<&trsm_kernel_RT<real_elem<T>, M, N, false>, T>)
#define HASWELL_D_TRSM_KERNELS(K) HASWELL_TRSM_KERNELS(K, d, double, HASWELL_DM, HASWELL_DN)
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

#define HASWELL_S_SMALL(K) HASWELL_SMALL(K, s, float)
#define HASWELL_S_MATCOPY(K) HASWELL_MATCOPY(K, s, float, HASWELL_SM, HASWELL_SN)
#define HASWELL_S_TRSM_COPIES(K) \
  HASWELL_TRI_COPIES(K, s, float, HASWELL_SM, HASWELL_SN, trsm, trsm_copy)
#define HASWELL_S_TRMM_COPIES(K) \
  HASWELL_TRI_COPIES(K, s, float, HASWELL_SM, HASWELL_SN, trmm, pcopy)
#define HASWELL_S_SYMM_COPIES(K) HASWELL_SYMM_COPIES(K, s, float, HASWELL_SM, HASWELL_SN)
#define HASWELL_S_TRSM_KERNELS(K)                                                \
  HASWELL_TRSM_KERNELS(K, s, float, HASWELL_SM, HASWELL_SN)                     \
  K(strsm_kernel_RN, tri_kernel, float,                                         \
    tri_entry<&trsm_kernel_RN<real_elem<float>, HASWELL_SM, HASWELL_SN, false>, float>)
// The single TRMM kernels: each element sums the depths of its own row or
// column of the triangle.
#define HASWELL_S_TRMM_KERNELS(K)                                                       \
  K(strmm_kernel_LN, tri_kernel, float, trmm_kernel<float, HASWELL_SM, HASWELL_SN, true, false>) \
  K(strmm_kernel_LT, tri_kernel, float, trmm_kernel<float, HASWELL_SM, HASWELL_SN, true, true>)  \
  K(strmm_kernel_RN, tri_kernel, float, trmm_kernel<float, HASWELL_SM, HASWELL_SN, false, false>) \
  K(strmm_kernel_RT, tri_kernel, float, trmm_kernel<float, HASWELL_SM, HASWELL_SN, false, true>)

static_assert(HASWELL_SM == 8 && HASWELL_SN == 4,
              "the HASWELL single micro-kernel is an 8 x 4 tile");

// The micro-kernel, the TRMM kernels and the fused TRSM tile are 4 x 8.
static_assert(HASWELL_DM == 4 && HASWELL_DN == 8,
              "the HASWELL double micro-kernels are 4 x 8 tiles");

// Single-complex Level 1: the searches, sums, norm and scal of their own
// order (cl1.h), the rest the double-complex templates at float width;
// nothing is split among threads.
#define HASWELL_C_LEVEL1(K)                                              \
  K(camax_k, reduce, float, cl1::value<true>)                           \
  K(camin_k, reduce, float, cl1::value<false>)                          \
  K(icamax_k, ireduce, float, cl1::index<true>)                         \
  K(icamin_k, ireduce, float, cl1::index<false>)                        \
  K(cnrm2_k, reduce, float, cl1::nrm2)                                  \
  K(casum_k, reduce, float, cl1::sum<true>)                             \
  K(csum_k, reduce, float, cl1::sum<false>)                             \
  K(ccopy_k, copy, float, zl1::copy<float>)                             \
  K(cdotu_k, cdot, float, zl1::dot_serial<false, float>)                \
  K(cdotc_k, cdot, float, zl1::dot_serial<true, float>)                 \
  K(csrot_k, rot, float, zl1::rot<float>)                               \
  K(caxpy_k, cl1, float, zl1::axpy<false, float>)                       \
  K(caxpyc_k, cl1, float, zl1::axpy<true, float>)                       \
  K(cscal_k, cl1, float, cl1::scal)                                     \
  K(cswap_k, cl1, float, zl1::swap<float>)                              \
  K(caxpby_k, caxpby, float, zl1::axpby<float>)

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

// Complex Level 2 over prefix p and real type T (kernel/shared/cgemv_4.h,
// csymv.h, ger.h). gemv: row blocks of NB, four-column helpers; the
// blocked symmetric and Hermitian kernels go through the copy and gemv
// slots in blocks of 8 (matrix kind, off-diagonal slots beside and mirrored
// as named); the rank-1 updates through the copy and axpy slots.
#define HASWELL_CPLX_GEMV(K, p, T, NB)                                                  \
  K(p##gemv_n, cgemv, T, cgemv::gemv_n<simd::avx2<T>, NB, false, false>)               \
  K(p##gemv_t, cgemv, T, cgemv::gemv_t<simd::avx2<T>, NB, false, false>)               \
  K(p##gemv_r, cgemv, T, cgemv::gemv_n<simd::avx2<T>, NB, true, false>)                \
  K(p##gemv_c, cgemv, T, cgemv::gemv_t<simd::avx2<T>, NB, true, false>)                \
  K(p##gemv_o, cgemv, T, cgemv::gemv_n<simd::avx2<T>, NB, true, true>)                 \
  K(p##gemv_u, cgemv, T, cgemv::gemv_t<simd::avx2<T>, NB, true, true>)                 \
  K(p##gemv_s, cgemv, T, cgemv::gemv_n<simd::avx2<T>, NB, false, true>)                \
  K(p##gemv_d, cgemv, T, cgemv::gemv_t<simd::avx2<T>, NB, false, true>)
#define HASWELL_CPLX_SYMV_BLOCKED(K, p, T, slot, upper, mat, beside, mirror)           \
  K(p##slot, csymv, T,                                                                  \
    csymv::blocked<T, upper, csymv::kind::mat, &::tesmira::target_table::p##copy_k,    \
                   &::tesmira::target_table::p##beside,                                 \
                   &::tesmira::target_table::p##mirror,                                 \
                   &::tesmira::target_table::p##gemv_n>)
#define HASWELL_CPLX_GER(K, p, T, form, axpy, conj_y)                \
  K(p##ger##form##_k, cger, T,                                      \
    cger<T, &::tesmira::target_table::p##copy_k,                    \
         &::tesmira::target_table::p##axpy, conj_y>)
#define HASWELL_CPLX_GERS(K, p, T)                                   \
  HASWELL_CPLX_GER(K, p, T, u, axpy_k, false)                       \
  HASWELL_CPLX_GER(K, p, T, c, axpy_k, true)                        \
  HASWELL_CPLX_GER(K, p, T, v, axpyc_k, false)                      \
  HASWELL_CPLX_GER(K, p, T, d, axpyc_k, true)

// Double complex: row blocks of 1024; the symmetric and Hermitian U/L
// kernels scale x by alpha once and take columns in pairs; V and M (the
// conjugated Hermitian) are blocked.
#define HASWELL_Z_LEVEL2(K)                                                         \
  HASWELL_CPLX_GEMV(K, z, double, 1024)                                            \
  K(zsymv_U, csymv, double, csymv::scaled<true, false>)                            \
  K(zsymv_L, csymv, double, csymv::scaled<false, false>)                           \
  K(zhemv_U, csymv, double, csymv::scaled<true, true>)                             \
  K(zhemv_L, csymv, double, csymv::scaled<false, true>)                            \
  HASWELL_CPLX_SYMV_BLOCKED(K, z, double, hemv_V, true, herm_rev, gemv_t, gemv_r)   \
  HASWELL_CPLX_SYMV_BLOCKED(K, z, double, hemv_M, false, herm_rev, gemv_t, gemv_r)  \
  HASWELL_CPLX_GERS(K, z, double)

// Single complex: row blocks of 2048; all six symmetric and Hermitian
// kernels blocked.
#define HASWELL_C_LEVEL2(K)                                                        \
  HASWELL_CPLX_GEMV(K, c, float, 2048)                                            \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, symv_U, true, sym, gemv_t, gemv_n)        \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, symv_L, false, sym, gemv_t, gemv_n)       \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, hemv_U, true, herm, gemv_c, gemv_n)       \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, hemv_L, false, herm, gemv_c, gemv_n)      \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, hemv_V, true, herm_rev, gemv_t, gemv_r)   \
  HASWELL_CPLX_SYMV_BLOCKED(K, c, float, hemv_M, false, herm_rev, gemv_t, gemv_r)  \
  HASWELL_CPLX_GERS(K, c, float)

// Complex GEMM (interleaved pairs): the micro-kernel in its four
// conjugation letters (kernel/shared/cgemm_engine.h), packing copies and
// beta, at inner width M and outer width 2, over 256-bit vectors with FMA3.
#define HASWELL_CGEMM(K, p, T, M)                                                           \
  K(p##gemm_kernel_n, cgemm_kernel, T, cgemm_engine::cgemm_kernel<simd::avx2<T>, M, 0>)   \
  K(p##gemm_kernel_l, cgemm_kernel, T, cgemm_engine::cgemm_kernel<simd::avx2<T>, M, 1>)   \
  K(p##gemm_kernel_r, cgemm_kernel, T, cgemm_engine::cgemm_kernel<simd::avx2<T>, M, 2>)   \
  K(p##gemm_kernel_b, cgemm_kernel, T, cgemm_engine::cgemm_kernel<simd::avx2<T>, M, 3>)
#define HASWELL_CGEMM_COPY(K, p, T, M)                                  \
  K(p##gemm_incopy, gcopy, T, gemm_ncopy<M, T, 2>)                     \
  K(p##gemm_itcopy, gcopy, T, gemm_tcopy<M, T, 2>)                     \
  K(p##gemm_oncopy, gcopy, T, gemm_ncopy<2, T, 2>)                     \
  K(p##gemm_otcopy, gcopy, T, gemm_tcopy<2, T, 2>)                     \
  K(p##gemm_beta, cbeta, T, cgemm_beta_slot<T>)

// Complex small-matrix permit (it always declines) and kernels; letters
// n 0, t 1, r 2, c 3 on op(A), then op(B).
#define HASWELL_CSMALL_PAIR(K, p, T, x, y, lx, ly)                                          \
  K(p##gemm_small_kernel_##x##y, csmall, T, cgemm_small_matrix_beta<T, lx, ly>)             \
  K(p##gemm_small_kernel_b0_##x##y, csmall_b0, T, cgemm_small_matrix_b0<T, lx, ly>)
#define HASWELL_CSMALL_ROW(K, p, T, x, lx)                                                   \
  HASWELL_CSMALL_PAIR(K, p, T, x, n, lx, 0) HASWELL_CSMALL_PAIR(K, p, T, x, t, lx, 1)       \
  HASWELL_CSMALL_PAIR(K, p, T, x, r, lx, 2) HASWELL_CSMALL_PAIR(K, p, T, x, c, lx, 3)
#define HASWELL_CSMALL(K, p, T)                                                              \
  K(p##gemm_small_matrix_permit, cpermit, T, cgemm_small_matrix_permit<T>)                  \
  HASWELL_CSMALL_ROW(K, p, T, n, 0) HASWELL_CSMALL_ROW(K, p, T, t, 1)                       \
  HASWELL_CSMALL_ROW(K, p, T, r, 2) HASWELL_CSMALL_ROW(K, p, T, c, 3)

// Complex SYMM and HEMM packing copies (the HEMM forms conjugate what they
// mirror and keep the diagonal real).
#define HASWELL_CSYMM_COPIES(K, p, T, M)                                     \
  K(p##symm_iutcopy, pcopy, T, symm_ucopy<M, cplx_elem<T>>)                 \
  K(p##symm_iltcopy, pcopy, T, symm_lcopy<M, cplx_elem<T>>)                 \
  K(p##symm_outcopy, pcopy, T, symm_ucopy<2, cplx_elem<T>>)                 \
  K(p##symm_oltcopy, pcopy, T, symm_lcopy<2, cplx_elem<T>>)                 \
  K(p##hemm_iutcopy, pcopy, T, hemm_utcopy<M, cplx_elem<T>>)                \
  K(p##hemm_iltcopy, pcopy, T, hemm_ltcopy<M, cplx_elem<T>>)                \
  K(p##hemm_outcopy, pcopy, T, hemm_utcopy<2, cplx_elem<T>>)                \
  K(p##hemm_oltcopy, pcopy, T, hemm_ltcopy<2, cplx_elem<T>>)

// Double complex: inner panels 4 wide, outer panels 2 wide.
#define HASWELL_ZM 4
#define HASWELL_ZN 2
#define HASWELL_Z_GEMM_KERNEL(K) HASWELL_CGEMM(K, z, double, HASWELL_ZM)
#define HASWELL_Z_GEMM_COPY(K) HASWELL_CGEMM_COPY(K, z, double, HASWELL_ZM)
#define HASWELL_Z_SMALL(K) HASWELL_CSMALL(K, z, double)
#define HASWELL_Z_SYMM_COPIES(K) HASWELL_CSYMM_COPIES(K, z, double, HASWELL_ZM)

// Single complex: inner panels 8 wide, outer panels 2 wide.
#define HASWELL_CM 8
#define HASWELL_CN 2
#define HASWELL_C_GEMM_KERNEL(K) HASWELL_CGEMM(K, c, float, HASWELL_CM)
#define HASWELL_C_GEMM_COPY(K) HASWELL_CGEMM_COPY(K, c, float, HASWELL_CM)
#define HASWELL_C_SMALL(K) HASWELL_CSMALL(K, c, float)
#define HASWELL_C_SYMM_COPIES(K) HASWELL_CSYMM_COPIES(K, c, float, HASWELL_CM)
static_assert(HASWELL_CN == 2 && HASWELL_ZN == 2, "the complex outer panels are 2 wide");

// Complex triangular kernels and copies for prefix p over real type T at
// inner width M (outer width 2): TRSM and TRMM copies, the TRSM kernels
// (subtracting through the gemm_kernel_n, _l or _r slot of the current
// table) and the TRMM micro-kernels; R and C conjugate the triangle.
#define HASWELL_CTRI_COPIES(K, p, T, M)                                           \
  HASWELL_TRI_COPIES_E(K, p, T, cplx_elem<T>, M, 2, trsm, trsm_copy)             \
  HASWELL_TRI_COPIES_E(K, p, T, cplx_elem<T>, M, 2, trmm, pcopy)
#define HASWELL_CTRSM_KERNEL(K, p, T, M, v, side, conj)                            \
  K(p##trsm_kernel_##v, ctri_kernel, T,                                          \
    ctri_entry<&trsm_kernel_##side<cplx_elem<T>, M, 2, conj>, T>)
#define HASWELL_CTRI_KERNELS(K, p, T, M)                                          \
  HASWELL_CTRSM_KERNEL(K, p, T, M, LN, LN, false)                                \
  HASWELL_CTRSM_KERNEL(K, p, T, M, LT, LT, false)                                \
  HASWELL_CTRSM_KERNEL(K, p, T, M, LR, LN, true)                                 \
  HASWELL_CTRSM_KERNEL(K, p, T, M, LC, LT, true)                                 \
  HASWELL_CTRSM_KERNEL(K, p, T, M, RN, RN, false)                                \
  HASWELL_CTRSM_KERNEL(K, p, T, M, RT, RT, false)                                \
  HASWELL_CTRSM_KERNEL(K, p, T, M, RR, RN, true)                                 \
  HASWELL_CTRSM_KERNEL(K, p, T, M, RC, RT, true)                                 \
  K(p##trmm_kernel_LN, ctri_kernel, T, ctrmm_kernel<T, M, true, false, false>)   \
  K(p##trmm_kernel_LT, ctri_kernel, T, ctrmm_kernel<T, M, true, true, false>)    \
  K(p##trmm_kernel_LR, ctri_kernel, T, ctrmm_kernel<T, M, true, false, true>)    \
  K(p##trmm_kernel_LC, ctri_kernel, T, ctrmm_kernel<T, M, true, true, true>)     \
  K(p##trmm_kernel_RN, ctri_kernel, T, ctrmm_kernel<T, M, false, false, false>)  \
  K(p##trmm_kernel_RT, ctri_kernel, T, ctrmm_kernel<T, M, false, true, false>)   \
  K(p##trmm_kernel_RR, ctri_kernel, T, ctrmm_kernel<T, M, false, false, true>)   \
  K(p##trmm_kernel_RC, ctri_kernel, T, ctrmm_kernel<T, M, false, true, true>)

// Complex matrix copy, transpose and add (through the p scal and axpby
// slots of the current table); the negating and row-interchange packing
// copies (nothing calls them), at inner width M.
#define HASWELL_CMATCOPY(K, p, T, M)                                               \
  K(p##omatcopy_k_cn, comatcopy, T, comatcopy<T, false, false, false>)             \
  K(p##omatcopy_k_rn, comatcopy, T, comatcopy<T, true, false, false>)              \
  K(p##omatcopy_k_ct, comatcopy, T, comatcopy<T, false, true, false>)              \
  K(p##omatcopy_k_rt, comatcopy, T, comatcopy<T, true, true, false>)               \
  K(p##omatcopy_k_cnc, comatcopy, T, comatcopy<T, false, false, true>)             \
  K(p##omatcopy_k_rnc, comatcopy, T, comatcopy<T, true, false, true>)              \
  K(p##omatcopy_k_ctc, comatcopy, T, comatcopy<T, false, true, true>)              \
  K(p##omatcopy_k_rtc, comatcopy, T, comatcopy<T, true, true, true>)               \
  K(p##imatcopy_k_cn, cimatcopy, T, cimatcopy_n<T, false, false, true>)            \
  K(p##imatcopy_k_rn, cimatcopy, T, cimatcopy_n<T, true, false, false>)            \
  K(p##imatcopy_k_cnc, cimatcopy, T, cimatcopy_n<T, false, true, false>)           \
  K(p##imatcopy_k_rnc, cimatcopy, T, cimatcopy_n<T, true, true, false>)            \
  K(p##imatcopy_k_ct, cimatcopy, T, cimatcopy_t<T, false>)                         \
  K(p##imatcopy_k_rt, cimatcopy, T, cimatcopy_t<T, false>)                         \
  K(p##imatcopy_k_ctc, cimatcopy, T, cimatcopy_t<T, true>)                         \
  K(p##imatcopy_k_rtc, cimatcopy, T, cimatcopy_t<T, true>)                         \
  K(p##geadd_k, cgeadd, T,                                                         \
    cgeadd<T, &::tesmira::target_table::p##scal_k,                                 \
           &::tesmira::target_table::p##axpby_k>)                                  \
  K(p##neg_tcopy, gcopy, T, neg_tcopy<M, T, 2>)                                    \
  K(p##laswp_ncopy, laswp, T, laswp_ncopy<2, T, 2>)

#define HASWELL_C_TRI_COPIES(K) HASWELL_CTRI_COPIES(K, c, float, HASWELL_CM)
#define HASWELL_C_TRI_KERNELS(K) HASWELL_CTRI_KERNELS(K, c, float, HASWELL_CM)
#define HASWELL_C_MATCOPY(K) HASWELL_CMATCOPY(K, c, float, HASWELL_CM)
#define HASWELL_Z_TRI_COPIES(K) HASWELL_CTRI_COPIES(K, z, double, HASWELL_ZM)
#define HASWELL_Z_TRI_KERNELS(K) HASWELL_CTRI_KERNELS(K, z, double, HASWELL_ZM)
#define HASWELL_Z_MATCOPY(K) HASWELL_CMATCOPY(K, z, double, HASWELL_ZM)

// The slots the set fills, by precision (the table's TT_SLOTS_<p>), and
// the unroll widths of each precision, X(p, m, n).
#define HASWELL_LINES_s(K)                                                    \
  HASWELL_S_SEARCH(K) HASWELL_S_REDUCE(K) HASWELL_S_UPDATE(K) HASWELL_S_LEVEL2(K) \
  HASWELL_S_GEMM_KERNEL(K) HASWELL_S_GEMM_COPY(K) HASWELL_S_SMALL(K)           \
  HASWELL_S_MATCOPY(K) HASWELL_S_TRSM_COPIES(K) HASWELL_S_TRMM_COPIES(K)       \
  HASWELL_S_SYMM_COPIES(K) HASWELL_S_TRSM_KERNELS(K) HASWELL_S_TRMM_KERNELS(K)
#define HASWELL_LINES_d(K)                                                    \
  HASWELL_D_SEARCH(K) HASWELL_D_REDUCE(K) HASWELL_D_COPY(K) HASWELL_D_UPDATE(K) \
  HASWELL_D_LEVEL2(K) HASWELL_D_GEMM_KERNEL(K) HASWELL_D_GEMM_COPY(K)          \
  HASWELL_D_SMALL(K) HASWELL_D_MATCOPY(K) HASWELL_D_TRSM_COPIES(K)             \
  HASWELL_D_TRMM_COPIES(K) HASWELL_D_SYMM_COPIES(K) HASWELL_D_TRSM_KERNELS(K)  \
  HASWELL_D_TRSM_KERNEL_RN(K) HASWELL_D_TRMM_KERNELS(K)
#define HASWELL_LINES_c(K)                                                    \
  HASWELL_C_LEVEL1(K) HASWELL_C_LEVEL2(K) HASWELL_C_GEMM_KERNEL(K)             \
  HASWELL_C_GEMM_COPY(K) HASWELL_C_SMALL(K) HASWELL_C_SYMM_COPIES(K)           \
  HASWELL_C_TRI_COPIES(K) HASWELL_C_TRI_KERNELS(K) HASWELL_C_MATCOPY(K) HASWELL_C_3M(K)
#define HASWELL_LINES_z(K)                                                    \
  HASWELL_Z_LEVEL1(K) HASWELL_Z_LEVEL2(K) HASWELL_Z_GEMM_KERNEL(K)             \
  HASWELL_Z_GEMM_COPY(K) HASWELL_Z_SMALL(K) HASWELL_Z_SYMM_COPIES(K)           \
  HASWELL_Z_TRI_COPIES(K) HASWELL_Z_TRI_KERNELS(K) HASWELL_Z_MATCOPY(K) HASWELL_Z_3M(K)
#define HASWELL_UNROLLS_s(X) X(s, HASWELL_SM, HASWELL_SN)
#define HASWELL_UNROLLS_d(X) X(d, HASWELL_DM, HASWELL_DN)
#define HASWELL_UNROLLS_c(X) X(c, HASWELL_CM, HASWELL_CN)
#define HASWELL_UNROLLS_z(X) X(z, HASWELL_ZM, HASWELL_ZN)
