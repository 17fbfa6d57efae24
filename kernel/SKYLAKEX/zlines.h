// The SKYLAKEX kernel set, double complex (kernel/SKYLAKEX/kernels.h
// includes it): HASWELL's panel widths (inner 4, outer 2; the 3M panels 4
// and 4), the set's own GEMM micro-kernel, Level-1 orders and small-matrix
// kernels, and HASWELL's lines for every other slot, built again with the
// AVX-512 flags.
#pragma once
#include "kernel/HASWELL/kernels.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"

// The 512-bit double backend of the set's own complex kernels.
#define SKYLAKEX_V_z simd::avx512<double>

// GEMM: the complex engine at 4 x 2 on 512-bit vectors (a 4-row panel is
// one register a column), B read in column groups of three panels (6
// columns), two A panels side by side in a main tile (8 x 6: each B value
// loaded serves eight rows), one order for every tile; HASWELL's packing
// copies and beta,
// SYMM/HEMM copies and 3M products; the small-matrix kernels with fused
// product pairs behind HASWELL's permit (which declines).
#define SKYLAKEX_Z_GEMM(K)                                                         \
  LINES_CGEMM_GROUPS(K, z, double, SKYLAKEX_V_z, HASWELL_ZM, HASWELL_ZN, 3, 2)        \
  HASWELL_Z_GEMM_COPY(K) HASWELL_Z_SYMM_COPIES(K) LINES_CSMALL_F(K, z, double, true) \
  HASWELL_Z_3M(K)

// Level 1: the searches, norm, plain sum, copy, rotation and swap in
// HASWELL's code; the sum of magnitudes in the set's order, axpy and dot in HASWELL's 256-bit
// blocks with fused tails (dot's accumulators two to a 512-bit register),
// scal in 8-element blocks of 512-bit vectors,
// axpby with fused product pairs.
#define SKYLAKEX_Z_LEVEL1(K)                                                            \
  K(zamax_k, reduce, double, zl1::value<true>)                                         \
  K(zamin_k, reduce, double, zl1::value<false>)                                        \
  K(izamax_k, ireduce, double, zl1::index<true>)                                       \
  K(izamin_k, ireduce, double, zl1::index<false>)                                      \
  K(znrm2_k, reduce, double, zl1::nrm2)                                                \
  K(zsum_k, reduce, double, zl1::sum<false>)                                           \
  K(zcopy_k, copy, double, zl1::copy<double, HASWELL_V_z>)                             \
  K(zdrot_k, rot, double, zl1::rot)                                                    \
  K(zswap_k, cl1, double, zl1::swap<double, HASWELL_V_z>)                              \
  K(zasum_k, reduce, double, zasum512::asum<SKYLAKEX_V_z>)                             \
  K(zdotu_k, cdot, double, zl1::dot_serial<false, double, HASWELL_V_z, true, SKYLAKEX_V_z>) \
  K(zdotc_k, cdot, double, zl1::dot_serial<true, double, HASWELL_V_z, true, SKYLAKEX_V_z>) \
  K(zaxpy_k, cl1, double, zl1::axpy<false, double, HASWELL_V_z, true, true>)           \
  K(zaxpyc_k, cl1, double, zl1::axpy<true, double, HASWELL_V_z, true, true>)           \
  K(zscal_k, cl1, double, zl1::scal<SKYLAKEX_V_z, 8>)                                  \
  K(zaxpby_k, caxpby, double, zl1::axpby<double, true>)

// The TRSM and TRMM kernels: HASWELL's, the TRSM kernels' GEMM updates
// batched and the right kernels' full tiles solved in registers as in the
// single-complex set (skx_ztrsm_update_n and _l, skx_ztrsm_rows_n and _r in
// SKYLAKEX_UNIT_ztri in kernel/SKYLAKEX/units.h), the TRMM tiles on 512-bit vectors as in the
// single-complex set: two row panels of three column panels a left tile,
// four row panels a right one.
#define SKYLAKEX_Z_TRI_KERNELS(K)                                                   \
  LINES_CTRI_KERNELS_VBGRL(K, z, double, HASWELL_ZM, HASWELL_ZN, SKYLAKEX_V_z,      \
                           skx_ztrsm_update_n, skx_ztrsm_update_l, skx_ztrsm_rows_n, \
                           skx_ztrsm_rows_r, 3, 4, 2)

// Level 2: HASWELL's gemv, V and M products and rank-1 updates; the
// symmetric and Hermitian U and L products take four column pairs a pass,
// the rows the pass's eight columns share four at a time on 512-bit vectors
// (the same terms in the same order as two pairs on 256 bits).
#define SKYLAKEX_Z_LEVEL2(K)                                                        \
  LINES_CPLX_GEMV(K, z, double, HASWELL_V_z, 1024)                                  \
  K(zsymv_U, csymv, double, csymv::scaled<true, false, SKYLAKEX_V_z, 4>)            \
  K(zsymv_L, csymv, double, csymv::scaled<false, false, SKYLAKEX_V_z, 4>)           \
  K(zhemv_U, csymv, double, csymv::scaled<true, true, SKYLAKEX_V_z, 4>)             \
  K(zhemv_L, csymv, double, csymv::scaled<false, true, SKYLAKEX_V_z, 4>)            \
  LINES_CPLX_HEMV_REV_GER_Z(K, 8)

// Every double-complex slot, and the unrolls: HASWELL's.
#define SKYLAKEX_LINES_z(K)                                                     \
  SKYLAKEX_Z_LEVEL1(K) SKYLAKEX_Z_LEVEL2(K) SKYLAKEX_Z_GEMM(K)                  \
  HASWELL_Z_TRI_COPIES(K) SKYLAKEX_Z_TRI_KERNELS(K) HASWELL_Z_MATCOPY(K)
#define SKYLAKEX_UNROLLS_z(X) HASWELL_UNROLLS_z(X)
