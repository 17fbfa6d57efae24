// The BARCELONA kernel set, double complex (kernel/BARCELONA/kernels.h
// includes it). Level 1: the set's own sums, scal, dot and axpy
// (kernel/BARCELONA/cplx_l1.h; the dot and axpy in NEHALEM's orders with the
// AMD prefetch), PRESCOTT's searches, norm, copy, rotation, swap and axpby.
// Level 2: the Hermitian products of reversed conjugation in blocks of 16
// columns through the table's copy and gemv slots, PRESCOTT's other
// kernels. The rest: the PRESCOTT set's double-complex code compiled again with
// BARCELONA's flags in its namespace (panels 2 wide on both sides, the 3M
// product's 4 and 4, 128-bit vectors, every product rounded before it is
// summed).
#pragma once
#include "kernel/PRESCOTT/kernels.h"

#define BARCELONA_Z_LEVEL1(K)                                                  \
  LINES_CPLX_SEARCH_NORM_Z(K, true)                                            \
  K(zasum_k, reduce, double, barcelona::zsum<true>)                            \
  K(zsum_k, reduce, double, barcelona::zsum<false>)                            \
  K(zcopy_k, copy, double, zl1::copy<double, NEHALEM_V_d>)                     \
  K(zdrot_k, rot, double, zl1::rot)                                            \
  K(zscal_k, cl1, double, barcelona::scal<double, BARCELONA_V_d>)              \
  K(zswap_k, cl1, double, zl1::swap<double, NEHALEM_V_d>)                      \
  K(zaxpby_k, caxpby, double, zl1::axpby)                                      \
  K(zdotu_k, cdot, double, nehalem::zdot<false, BARCELONA_V_d, simd::ahead_amd>) \
  K(zdotc_k, cdot, double, nehalem::zdot<true, BARCELONA_V_d, simd::ahead_amd>)  \
  K(zaxpy_k, cl1, double, nehalem::zaxpy<false, BARCELONA_V_d, simd::ahead_amd>) \
  K(zaxpyc_k, cl1, double, nehalem::zaxpy<true, BARCELONA_V_d, simd::ahead_amd>)
// Level 2: NEHALEM's gemv in its eight letters (kernel/NEHALEM/cgemv.h, row
// blocks of 1024), the symmetric and Hermitian products over the scaled copy
// of x of the BULLDOZER family, the reversed-conjugation Hermitian products
// through the copy and gemv slots in blocks of 16, the rank-1 updates
// through the copy and axpy slots.
#define BARCELONA_Z_LEVEL2(K)                                                  \
  NEHALEM_CPLX_GEMV(K, z, double, 1024, false)                                 \
  LINES_CPLX_SYMV_GER_Z_W(K, 16)
#define BARCELONA_Z_GEMM(K) PRESCOTT_Z_GEMM(K)
// PRESCOTT's TRSM and TRMM copies; the set's own TRMM and TRSM
// micro-kernels (kernel/BARCELONA/ctri_kernels.h).
#define BARCELONA_Z_TRI(K)                                                     \
  LINES_CTRI_COPIES(K, z, double, PRESCOTT_ZM, PRESCOTT_ZN) \
  K(ztrmm_kernel_LN, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<true, false, false>)           \
  K(ztrmm_kernel_LT, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<true, true, false>)            \
  K(ztrmm_kernel_LR, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<true, false, true>)            \
  K(ztrmm_kernel_LC, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<true, true, true>)             \
  K(ztrmm_kernel_RN, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<false, false, false>)          \
  K(ztrmm_kernel_RT, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<false, true, false>)           \
  K(ztrmm_kernel_RR, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<false, false, true>)           \
  K(ztrmm_kernel_RC, ctri_kernel, double, barcelona::ctri::ztrmm_kernel<false, true, true>)            \
  K(ztrsm_kernel_LN, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, true, false, false>)   \
  K(ztrsm_kernel_LT, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, true, true, false>)    \
  K(ztrsm_kernel_LR, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, true, false, true>)    \
  K(ztrsm_kernel_LC, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, true, true, true>)     \
  K(ztrsm_kernel_RN, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, false, true, false>)   \
  K(ztrsm_kernel_RT, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, false, false, false>)  \
  K(ztrsm_kernel_RR, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, false, true, true>)    \
  K(ztrsm_kernel_RC, ctri_kernel, double, barcelona::ctri::ctrsm_kernel<double, false, false, true>)
#define BARCELONA_Z_MATCOPY(K) PRESCOTT_Z_MATCOPY(K)
#define BARCELONA_Z_3M(K) PRESCOTT_Z_3M(K)

#define BARCELONA_LINES_z(K)                                                   \
  BARCELONA_Z_LEVEL1(K) BARCELONA_Z_LEVEL2(K) BARCELONA_Z_GEMM(K) BARCELONA_Z_TRI(K) \
  BARCELONA_Z_MATCOPY(K) BARCELONA_Z_3M(K)
#define BARCELONA_UNROLLS_z(X) PRESCOTT_UNROLLS_z(X)
