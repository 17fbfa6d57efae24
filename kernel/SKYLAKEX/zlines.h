// The SKYLAKEX kernel set, double complex (kernel/SKYLAKEX/kernels.h
// includes it): panel widths inner 4, outer 2 (the 3M panels 4 and 4), the
// set's own GEMM micro-kernel, Level-1 orders and small-matrix kernels, and
// the shared 256-bit complex lines for every other slot.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// Panel widths of the double-complex set: inner panels 4 wide, outer
// panels 2 wide; the 3M products' real panels 4 and 4.
#define SKYLAKEX_ZM 4
#define SKYLAKEX_ZN 2
#define SKYLAKEX_Z3M_M 4
#define SKYLAKEX_Z3M_N 4

// The 512-bit double backend of the set's own complex kernels, and the
// 256-bit one of its lines on the shared 256-bit complex templates.
#define SKYLAKEX_V_z simd::avx512<double>
#define SKYLAKEX_V256_z simd::avx2<double>

// GEMM: the complex engine at 4 x 2 on 512-bit vectors (a 4-row panel is
// one register a column), B read in column groups of three panels (6
// columns), two A panels side by side in a main tile (8 x 6: each B value
// loaded serves eight rows), one order for every tile; the shared packing
// copies and beta, SYMM/HEMM copies and 3M products; the small-matrix
// kernels with fused product pairs behind the shared permit (which
// declines).
#define SKYLAKEX_Z_GEMM(K)                                                       \
  LINES_CGEMM_GROUPS(K, z, double, SKYLAKEX_V_z, SKYLAKEX_ZM, SKYLAKEX_ZN, 3, 2) \
  LINES_CGEMM_COPY(K, z, double, SKYLAKEX_ZM, SKYLAKEX_ZN)                       \
  LINES_CSYMM_COPIES(K, z, double, SKYLAKEX_ZM, SKYLAKEX_ZN)                     \
  LINES_CSMALL_F(K, z, double, true)                                             \
  LINES_3M_ZERO_DEPTH(K, z, double, SKYLAKEX_V256_z, SKYLAKEX_Z3M_M, SKYLAKEX_Z3M_N, false)

// Level 1: the searches, norm, plain sum, copy, rotation and swap on the
// shared complex templates; the sum of magnitudes in the set's order, axpy
// and dot in the shared
// 256-bit blocks with fused tails (dot's accumulators two to a 512-bit register),
// scal in 8-element blocks of 512-bit vectors,
// axpby with fused product pairs.
#define SKYLAKEX_Z_LEVEL1(K)                                                     \
  K(zamax_k, reduce, double, zl1::value<true>)                                   \
  K(zamin_k, reduce, double, zl1::value<false>)                                  \
  K(izamax_k, ireduce, double, zl1::index<true>)                                 \
  K(izamin_k, ireduce, double, zl1::index<false>)                                \
  K(znrm2_k, reduce, double, zl1::nrm2)                                          \
  K(zsum_k, reduce, double, zl1::sum<false>)                                     \
  K(zcopy_k, copy, double, zl1::copy<double, SKYLAKEX_V256_z>)                   \
  K(zdrot_k, rot, double, zl1::rot)                                              \
  K(zswap_k, cl1, double, zl1::swap<double, SKYLAKEX_V256_z>)                    \
  K(zasum_k, reduce, double, zasum512::asum<SKYLAKEX_V_z>)                       \
  LINES_CPLX_DOTS(K, z, double, as_summed, SKYLAKEX_V256_z, true, SKYLAKEX_V_z,  \
                  2 * SKYLAKEX_V256_z::width)                                   \
  K(zaxpy_k, cl1, double, zl1::axpy<false, double, SKYLAKEX_V256_z, true, true>) \
  K(zaxpyc_k, cl1, double, zl1::axpy<true, double, SKYLAKEX_V256_z, true, true>) \
  K(zscal_k, cl1, double, zl1::scal<SKYLAKEX_V_z, 8>)                            \
  K(zaxpby_k, caxpby, double, zl1::axpby<double, true>)

// The TRSM and TRMM kernels: the shared complex triangular kernels, the TRSM
// kernels' GEMM updates batched, the right kernels' full tiles solved in
// registers and every solve's products fused (cplx_elem_fma) as in the
// single-complex set (skx_ztrsm_update_n and _l,
// skx_ztrsm_rows_n and _r in SKYLAKEX_UNIT_ztri in kernel/SKYLAKEX/units.h),
// the TRMM tiles on 512-bit vectors as in the single-complex set: two row
// panels of three column panels a left tile, four row panels a right one.
#define SKYLAKEX_Z_TRI_KERNELS(K)                                                       \
  LINES_CTRI_KERNELS_VBGRL_E(K, z, double, cplx_elem_fma<double>, SKYLAKEX_ZM, SKYLAKEX_ZN, \
                             SKYLAKEX_V_z, skx_ztrsm_update_n, skx_ztrsm_update_l,          \
                             skx_ztrsm_rows_n, skx_ztrsm_rows_r, 3, 4, 2)

// Level 2: the shared 256-bit gemv, V and M products and rank-1 updates; the
// symmetric and Hermitian U and L products take four column pairs a pass,
// the rows the pass's eight columns share four at a time on 512-bit vectors
// (the same terms in the same order as two pairs on 256 bits).
#define SKYLAKEX_Z_LEVEL2(K)                                              \
  LINES_CPLX_GEMV(K, z, double, SKYLAKEX_V256_z, 1024)                    \
  K(zsymv_U, csymv, double, csymv::scaled<true, false, SKYLAKEX_V_z, 4>)  \
  K(zsymv_L, csymv, double, csymv::scaled<false, false, SKYLAKEX_V_z, 4>) \
  K(zhemv_U, csymv, double, csymv::scaled<true, true, SKYLAKEX_V_z, 4>)   \
  K(zhemv_L, csymv, double, csymv::scaled<false, true, SKYLAKEX_V_z, 4>)  \
  LINES_CPLX_HEMV_REV_GER_Z(K, 8)

// The TRSM and TRMM packing copies and the matrix copies, transpose and add
// with their negating and row-interchange packing copies: the shared
// complex lines at the set's widths.
#define SKYLAKEX_Z_TRI_COPIES(K) LINES_CTRI_COPIES(K, z, double, SKYLAKEX_ZM, SKYLAKEX_ZN)
#define SKYLAKEX_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, SKYLAKEX_ZM, SKYLAKEX_ZN)

// Every double-complex slot, and the unrolls (the double-complex block and
// its 3M block, as X(block, m, n, mn) in kernel/SKYLAKEX/kernels.h).
#define SKYLAKEX_LINES_z(K)                                                     \
  SKYLAKEX_Z_LEVEL1(K) SKYLAKEX_Z_LEVEL2(K) SKYLAKEX_Z_GEMM(K)                  \
  SKYLAKEX_Z_TRI_COPIES(K) SKYLAKEX_Z_TRI_KERNELS(K) SKYLAKEX_Z_MATCOPY(K)
#define SKYLAKEX_UNROLLS_z(X) \
  X(z, SKYLAKEX_ZM, SKYLAKEX_ZN, 4) X(z3m, SKYLAKEX_Z3M_M, SKYLAKEX_Z3M_N, 4)
