// The PRESCOTT kernel set, double complex (kernel/PRESCOTT/kernels.h
// includes it): panels 2 wide on both sides (the inner triangular, SYMM
// and HEMM copies are the outer ones), the 3M product's real panels 4 and
// 4, every kernel on 128-bit SSE3 vectors without fused operations, every
// product rounded before it is summed.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

#define PRESCOTT_ZM 2
#define PRESCOTT_ZN 2
#define PRESCOTT_Z3M_M 4
#define PRESCOTT_Z3M_N 4

// The 128-bit double backend of the complex kernels (SSE3).
#define PRESCOTT_V_z simd::sse<double>

// Level 1: the 128-bit complex code whose orders follow where the vectors
// lie (axpy and dot; kernel/shared/cl1_sse.h) and the shared sums, norm,
// copy, swap, rotation and axpby on 128-bit vectors, with the searches'
// strided pair in the upper lanes and an index search that ends at n, and
// scal by the full product for every non-zero alpha.
#define PRESCOTT_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_SSE(K, PRESCOTT_V_z, true, zl1::scal_full<PRESCOTT_V_z>)
// Level 2: the eight gemv letters and the symmetric and Hermitian products
// in the set's own orders (kernel/PRESCOTT/zl2.h); the conjugated-storage
// Hermitian products and the rank-1 kernels the shared ones, through the
// table's gemv, copy and axpy slots.
#define PRESCOTT_Z_LEVEL2(K) PRESCOTT_Z_GEMV_SYMV(K) LINES_CPLX_HEMV_REV_GER_Z(K, 8)
#define PRESCOTT_Z_GEMV_SYMV(K)                                                \
  K(zgemv_n, cgemv, double, prescott::zgemv_n<false, false>)                  \
  K(zgemv_r, cgemv, double, prescott::zgemv_n<true, false>)                   \
  K(zgemv_o, cgemv, double, prescott::zgemv_n<false, true>)                   \
  K(zgemv_s, cgemv, double, prescott::zgemv_n<true, true>)                    \
  K(zgemv_t, cgemv, double, prescott::zgemv_t<false, false>)                  \
  K(zgemv_c, cgemv, double, prescott::zgemv_t<true, false>)                   \
  K(zgemv_u, cgemv, double, prescott::zgemv_t<false, true>)                   \
  K(zgemv_d, cgemv, double, prescott::zgemv_t<true, true>)                    \
  K(zsymv_U, csymv, double, prescott::zsymv<true, false>)                     \
  K(zsymv_L, csymv, double, prescott::zsymv<false, false>)                    \
  K(zhemv_U, csymv, double, prescott::zsymv<true, true>)                      \
  K(zhemv_L, csymv, double, prescott::zsymv<false, true>)
// Level 3: the complex GEMM engine at 2 x 2 without fused operations, one
// order for every tile, one panel of B a column group, main tiles of two A
// panels (4 x 2), B read in place, prefetching at the set's own distances
// (prescott::zgemm_hints, kernel/PRESCOTT/cgemm_hints.h); its copies, beta,
// small-matrix and SYMM/HEMM copies; the TRSM and TRMM copies, the left
// TRSM kernels summing each tile's solved part themselves
// (kernel/shared/ctrsm_own.h), the right ones through the GEMM slots, the
// TRMM tiles on the same backend; matrix copies, the negating and
// row-interchange copies; the 3M products at 4 x 4.
#define PRESCOTT_Z_GEMM(K)                                                     \
  LINES_CGEMM_SSE_GROUP(K, z, double, PRESCOTT_V_z, PRESCOTT_ZM, PRESCOTT_ZN, 1, 2, 0, \
                        prescott::zgemm_hints)
#define PRESCOTT_Z_TRI(K)                                                  \
  LINES_CTRI_GROUP_E(K, z, double, PRESCOTT_V_z, PRESCOTT_ZM, PRESCOTT_ZN, \
                     ctrsm_own::prescott_z<PRESCOTT_V_z>, cplx_elem<double>)
#define PRESCOTT_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, PRESCOTT_ZM, PRESCOTT_ZN)
#define PRESCOTT_Z_3M(K) \
  LINES_3M(K, z, double, PRESCOTT_V_z, PRESCOTT_Z3M_M, PRESCOTT_Z3M_N)

#define PRESCOTT_LINES_z(K)                                                    \
  PRESCOTT_Z_LEVEL1(K) PRESCOTT_Z_LEVEL2(K) PRESCOTT_Z_GEMM(K) PRESCOTT_Z_TRI(K) \
  PRESCOTT_Z_MATCOPY(K) PRESCOTT_Z_3M(K)
#define PRESCOTT_UNROLLS_z(X) \
  X(z, PRESCOTT_ZM, PRESCOTT_ZN, 2) X(z3m, PRESCOTT_Z3M_M, PRESCOTT_Z3M_N, 4)
