// The translation units of BARCELONA's kernels. For each BARCELONA_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// BARCELONA's lines, compiled with that target's flags in its kernel namespace;
// BARCELONA_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/BARCELONA/cplx_l1.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/cgemv_scalar.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/BARCELONA/ctri_kernels.h"
#include "kernel/BARCELONA/mmx_copy.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/BARCELONA/gemm_tiles.h"
#include "kernel/BARCELONA/dl1.h"
#include "kernel/shared/sdot_groups.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/BARCELONA/dl2.h"
#include "kernel/shared/l2_sse.h"
#include "kernel/shared/symv_xcopy.h"
#include "kernel/shared/gemm_tiles_sse_trsm.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/sgemv_scalar.h"

// Single-complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the BARCELONA set (clines.h).
#define BARCELONA_UNIT_cgemm BARCELONA_C_GEMM(TESMIRA_SSE_SET_KERNEL)

// Single-complex 3M micro-kernel and copies of the BARCELONA set (clines.h).
#define BARCELONA_UNIT_cgemm3m BARCELONA_C_3M(TESMIRA_SSE_SET_KERNEL)

// Single-complex Level-1 kernels of the BARCELONA set (clines.h): the set's
// own dot, axpy and scal (cplx_l1.h), the rest the shared code.
#define BARCELONA_UNIT_cl1 BARCELONA_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Single-complex Level-2 kernels of the BARCELONA set (clines.h).
#define BARCELONA_UNIT_cl2 BARCELONA_C_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Single-complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the BARCELONA set (clines.h).
#define BARCELONA_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define BARCELONA_UNIT_cmatcopy BARCELONA_C_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Single-complex TRSM and TRMM copies and kernels of the BARCELONA set
// (clines.h).
#define BARCELONA_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define BARCELONA_UNIT_ctri BARCELONA_C_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies through the MMX registers and the beta of the
// BARCELONA double set.
#define BARCELONA_UNIT_dgemm_copy BARCELONA_D_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// dgemm_kernel and the TRMM kernels of the BARCELONA set: the 4 x 4
// micro-kernel without fused multiply-add in the set's tile orders and its
// tiles over triangular windows.
#define BARCELONA_UNIT_dgemm_kernel BARCELONA_D_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the BARCELONA double set.
#define BARCELONA_UNIT_dl1 \
  BARCELONA_D_LEVEL1(TESMIRA_SSE_SET_KERNEL) \
  BARCELONA_D_DSDOT(TESMIRA_SSE_SDSDOT_KERNEL)

// Level-2 kernels of the BARCELONA double set.
#define BARCELONA_UNIT_dl2 BARCELONA_D_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the BARCELONA double set.
#define BARCELONA_UNIT_dmatcopy BARCELONA_D_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the BARCELONA
// double set.
#define BARCELONA_UNIT_dtri BARCELONA_D_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies (the B side through the MMX registers), the beta
// and the direct-product slots of the BARCELONA single set.
#define BARCELONA_UNIT_sgemm_copy BARCELONA_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// sgemm_kernel and the TRMM kernels of the BARCELONA set: the 8 x 4
// micro-kernel without fused multiply-add in the set's tile orders and its
// tiles over triangular windows.
#define BARCELONA_UNIT_sgemm_kernel BARCELONA_S_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the BARCELONA single set.
#define BARCELONA_UNIT_sl1 BARCELONA_S_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Level-2 kernels of the BARCELONA single set.
#define BARCELONA_UNIT_sl2 BARCELONA_S_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the BARCELONA single set.
#define BARCELONA_UNIT_smatcopy BARCELONA_S_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the BARCELONA
// single set.
#define BARCELONA_UNIT_stri BARCELONA_S_TRI(TESMIRA_SSE_SET_KERNEL)

// Double-complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the BARCELONA set (zlines.h).
#define BARCELONA_UNIT_zgemm BARCELONA_Z_GEMM(TESMIRA_SSE_SET_KERNEL)

// Double-complex 3M micro-kernel and copies of the BARCELONA set (zlines.h).
#define BARCELONA_UNIT_zgemm3m BARCELONA_Z_3M(TESMIRA_SSE_SET_KERNEL)

// Double-complex Level-1 kernels of the BARCELONA set (zlines.h): the set's
// own sums, scal, dot and axpy (cplx_l1.h), the rest the shared code.
#define BARCELONA_UNIT_zl1 BARCELONA_Z_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Double-complex Level-2 kernels of the BARCELONA set (zlines.h): the scalar
// gemv, the symmetric products over the scaled copy of x, the
// reversed-conjugation Hermitian products in blocks of 16.
#define BARCELONA_UNIT_zl2 BARCELONA_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Double-complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the BARCELONA set (zlines.h).
#define BARCELONA_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define BARCELONA_UNIT_zmatcopy BARCELONA_Z_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Double-complex TRSM and TRMM copies and kernels of the BARCELONA set
// (zlines.h).
#define BARCELONA_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define BARCELONA_UNIT_ztri BARCELONA_Z_TRI(TESMIRA_SSE_SET_KERNEL)
