// The BARCELONA kernel set, double complex (kernel/BARCELONA/kernels.h
// includes it): panels 2 wide on both sides, the 3M product's 4 and 4,
// 128-bit vectors, every product rounded before it is summed. Level 1: the
// set's own sums, scal, dot and axpy (kernel/BARCELONA/cplx_l1.h; the dot
// and axpy in the orders of kernel/shared/cl1_sse.h with the AMD
// prefetch), the shared searches, norm, copy, rotation, swap and axpby.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

#define BARCELONA_ZM 2
#define BARCELONA_ZN 2
#define BARCELONA_Z3M_M 4
#define BARCELONA_Z3M_N 4

// The 128-bit double backend of the complex kernels (SSE3).
#define BARCELONA_V_z simd::sse<double>

#define BARCELONA_Z_LEVEL1(K)                                                  \
  LINES_CPLX_SEARCH_NORM_Z(K, true)                                            \
  K(zasum_k, reduce, double, barcelona::zsum<true>)                            \
  K(zsum_k, reduce, double, barcelona::zsum<false>)                            \
  K(zcopy_k, copy, double, zl1::copy<double, BARCELONA_V_z>)                   \
  K(zdrot_k, rot, double, zl1::rot)                                            \
  K(zscal_k, cl1, double, barcelona::scal<double, BARCELONA_V_z>)              \
  K(zswap_k, cl1, double, zl1::swap<double, BARCELONA_V_z>)                    \
  K(zaxpby_k, caxpby, double, zl1::axpby)                                      \
  K(zdotu_k, cdot, double, cl1_sse::zdot<false, BARCELONA_V_z, simd::ahead_amd>) \
  K(zdotc_k, cdot, double, cl1_sse::zdot<true, BARCELONA_V_z, simd::ahead_amd>)  \
  K(zaxpy_k, cl1, double, cl1_sse::zaxpy<false, BARCELONA_V_z, simd::ahead_amd>) \
  K(zaxpyc_k, cl1, double, cl1_sse::zaxpy<true, BARCELONA_V_z, simd::ahead_amd>)
// Level 2: the scalar gemv in its eight letters (kernel/shared/
// cgemv_scalar.h, row blocks of 1024), the symmetric and Hermitian products
// over the scaled copy of x, the reversed-conjugation Hermitian products
// through the copy and gemv slots in blocks of 16, the rank-1 updates
// through the copy and axpy slots.
#define BARCELONA_Z_LEVEL2(K)                                                  \
  LINES_CGEMV_SCALAR(K, z, double, 1024, false)                                \
  LINES_CPLX_SYMV_GER_Z_W(K, 16)
// The complex engine at 2 x 2 without fused operations, main tiles of two
// A panels, B read in place, the engine's own prefetches; its copies, beta,
// small-matrix and SYMM/HEMM copies.
#define BARCELONA_Z_GEMM(K) \
  LINES_CGEMM_SSE_GROUP(K, z, double, BARCELONA_V_z, BARCELONA_ZM, BARCELONA_ZN, 1, 2, 0, \
                        cgemm_engine::no_hints)
// The TRSM and TRMM copies; the set's own TRMM and TRSM micro-kernels
// (kernel/BARCELONA/ctri_kernels.h).
#define BARCELONA_Z_TRI(K)                                                     \
  LINES_CTRI_COPIES(K, z, double, BARCELONA_ZM, BARCELONA_ZN) \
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
#define BARCELONA_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, BARCELONA_ZM, BARCELONA_ZN)
#define BARCELONA_Z_3M(K) \
  LINES_3M(K, z, double, BARCELONA_V_z, BARCELONA_Z3M_M, BARCELONA_Z3M_N)

#define BARCELONA_LINES_z(K)                                                   \
  BARCELONA_Z_LEVEL1(K) BARCELONA_Z_LEVEL2(K) BARCELONA_Z_GEMM(K) BARCELONA_Z_TRI(K) \
  BARCELONA_Z_MATCOPY(K) BARCELONA_Z_3M(K)
#define BARCELONA_UNROLLS_z(X) \
  X(z, BARCELONA_ZM, BARCELONA_ZN, 2) X(z3m, BARCELONA_Z3M_M, BARCELONA_Z3M_N, 4)
