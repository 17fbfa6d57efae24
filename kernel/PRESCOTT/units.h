// The translation units of PRESCOTT's kernels. For each PRESCOTT_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// PRESCOTT's lines, compiled with that target's flags in its kernel namespace;
// PRESCOTT_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/PRESCOTT/cgemm_hints.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/simd/upper_state.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/cl1_sse.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/cgemv_scalar.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/ctrsm_own.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/PRESCOTT/gemm_tiles.h"
#include "kernel/shared/dl1_pairs4.h"
#include "kernel/PRESCOTT/dl1.h"
#include "kernel/shared/sdot_groups.h"
#include "kernel/PRESCOTT/sl1.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/rot_aligned.h"
#include "kernel/shared/l2_sse.h"
#include "kernel/PRESCOTT/l2.h"
#include "kernel/shared/sgemv_scalar.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/gemm_tiles_sse_trsm.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/scal_aligned.h"
#include "kernel/PRESCOTT/zl2.h"

// Single-complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the PRESCOTT set (clines.h).
#define PRESCOTT_UNIT_cgemm PRESCOTT_C_GEMM(TESMIRA_SSE_SET_KERNEL)

// Single-complex 3M micro-kernel and copies of the PRESCOTT set (clines.h).
#define PRESCOTT_UNIT_cgemm3m PRESCOTT_C_3M(TESMIRA_SSE_SET_KERNEL)

// Single-complex Level-1 kernels of the PRESCOTT set (clines.h).
#define PRESCOTT_UNIT_cl1 PRESCOTT_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Single-complex Level-2 kernels of the PRESCOTT set (clines.h).
#define PRESCOTT_UNIT_cl2 PRESCOTT_C_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Single-complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the PRESCOTT set (clines.h).
#define PRESCOTT_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define PRESCOTT_UNIT_cmatcopy PRESCOTT_C_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Single-complex TRSM and TRMM copies and kernels of the PRESCOTT set
// (clines.h).
#define PRESCOTT_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define PRESCOTT_UNIT_ctri PRESCOTT_C_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies at width 4 and the beta of the PRESCOTT double
// set.
#define PRESCOTT_UNIT_dgemm_copy PRESCOTT_D_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// dgemm_kernel and the TRMM kernels of the PRESCOTT set: the 4 x 4
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#define PRESCOTT_UNIT_dgemm_kernel PRESCOTT_D_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the PRESCOTT double set.
#define PRESCOTT_UNIT_dl1 \
  PRESCOTT_D_LEVEL1(TESMIRA_SSE_SET_KERNEL) \
  PRESCOTT_D_DSDOT(TESMIRA_SSE_SDSDOT_KERNEL)

// Level-2 kernels of the PRESCOTT double set.
#define PRESCOTT_UNIT_dl2 PRESCOTT_D_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the PRESCOTT double set.
#define PRESCOTT_UNIT_dmatcopy PRESCOTT_D_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels (the tile walk of kernel/shared/gemm_tiles_sse_trsm.h) and the TRSM,
// TRMM and SYMM packing copies of the PRESCOTT double set.
#define PRESCOTT_UNIT_dtri PRESCOTT_D_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies at widths 8 and 4, the beta and the direct-product
// slots of the PRESCOTT single set.
#define PRESCOTT_UNIT_sgemm_copy PRESCOTT_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// sgemm_kernel and the TRMM kernels of the PRESCOTT set: the 8 x 4
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#define PRESCOTT_UNIT_sgemm_kernel PRESCOTT_S_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the PRESCOTT single set.
#define PRESCOTT_UNIT_sl1 PRESCOTT_S_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Level-2 kernels of the PRESCOTT single set.
#define PRESCOTT_UNIT_sl2 PRESCOTT_S_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the PRESCOTT single set.
#define PRESCOTT_UNIT_smatcopy PRESCOTT_S_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels (the tile walk of kernel/shared/gemm_tiles_sse_trsm.h) and the TRSM,
// TRMM and SYMM packing copies of the PRESCOTT single set.
#define PRESCOTT_UNIT_stri PRESCOTT_S_TRI(TESMIRA_SSE_SET_KERNEL)

// Double-complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the PRESCOTT set (zlines.h).
#define PRESCOTT_UNIT_zgemm PRESCOTT_Z_GEMM(TESMIRA_SSE_SET_KERNEL)

// Double-complex 3M micro-kernel and copies of the PRESCOTT set (zlines.h).
#define PRESCOTT_UNIT_zgemm3m PRESCOTT_Z_3M(TESMIRA_SSE_SET_KERNEL)

// Double-complex Level-1 kernels of the PRESCOTT set (zlines.h).
#define PRESCOTT_UNIT_zl1 PRESCOTT_Z_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Double-complex Level-2 kernels of the PRESCOTT set (zlines.h).
#define PRESCOTT_UNIT_zl2 PRESCOTT_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Double-complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the PRESCOTT set (zlines.h).
#define PRESCOTT_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define PRESCOTT_UNIT_zmatcopy PRESCOTT_Z_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Double-complex TRSM and TRMM copies and kernels of the PRESCOTT set
// (zlines.h).
#define PRESCOTT_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define PRESCOTT_UNIT_ztri PRESCOTT_Z_TRI(TESMIRA_SSE_SET_KERNEL)
