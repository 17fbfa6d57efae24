// The translation units of STEAMROLLER's kernels. For each STEAMROLLER_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// STEAMROLLER's lines, compiled with that target's flags in its kernel namespace;
// STEAMROLLER_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/cgemv_4.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/ctrsm_fnma_tile.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/gemm_engine_8x3_first.h"
#include "kernel/shared/l1_dot_2lane.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/rot_aligned.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/symv_4.h"
#include "kernel/shared/gemm_engine_x2.h"
#include "kernel/shared/trsm_x2_panel.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/scal_aligned.h"
#include "kernel/STEAMROLLER/sl2.h"
#include "kernel/shared/omatcopy_rt_blocked.h"

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the STEAMROLLER single-complex set (kernels.h).
#define STEAMROLLER_UNIT_cgemm STEAMROLLER_C_GEMM(TESMIRA_SET_KERNEL)

// Complex 3M micro-kernel and copies of the STEAMROLLER single-complex set
// (kernels.h).
#define STEAMROLLER_UNIT_cgemm3m STEAMROLLER_C_3M(TESMIRA_SET_KERNEL)

// Complex Level-1 kernels of the STEAMROLLER single-complex set (kernels.h).
#define STEAMROLLER_UNIT_cl1 STEAMROLLER_C_LEVEL1(TESMIRA_SET_KERNEL)

// Complex Level-2 kernels of the STEAMROLLER single-complex set (kernels.h).
#define STEAMROLLER_UNIT_cl2 STEAMROLLER_C_LEVEL2(TESMIRA_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the STEAMROLLER single-complex set (kernels.h).
#define STEAMROLLER_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define STEAMROLLER_UNIT_cmatcopy STEAMROLLER_C_MATCOPY(TESMIRA_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the STEAMROLLER single-complex
// set (kernels.h).
#define STEAMROLLER_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define STEAMROLLER_UNIT_ctri STEAMROLLER_C_TRSM_POLICIES STEAMROLLER_C_TRI(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the STEAMROLLER double set
// (kernels.h): inner panels 8 wide, outer panels 2 wide.
#define STEAMROLLER_UNIT_dgemm_copy STEAMROLLER_D_GEMM_COPY(TESMIRA_SET_KERNEL)

// dgemm_kernel of the STEAMROLLER set: the 8 x 2 micro-kernel with FMA4,
// the full 8 x 3 tiles of a call with k >= 8 starting from the first product.
#define STEAMROLLER_UNIT_dgemm_kernel STEAMROLLER_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Level-1 kernels of the STEAMROLLER double set (kernels.h).
#define STEAMROLLER_UNIT_dl1 \
  STEAMROLLER_D_LEVEL1(TESMIRA_SET_KERNEL) \
  STEAMROLLER_D_DSDOT(TESMIRA_SDSDOT_KERNEL)

// Level-2 kernels of the STEAMROLLER double set (kernels.h).
#define STEAMROLLER_UNIT_dl2 STEAMROLLER_D_LEVEL2(TESMIRA_SET_KERNEL)

// Small-matrix, matrix-copy and row-interchange kernels of the STEAMROLLER
// double set (kernels.h).
#define STEAMROLLER_UNIT_dmatcopy STEAMROLLER_D_MATCOPY(TESMIRA_SET_KERNEL)

// TRMM and TRSM kernels and the triangular and symmetric packing copies of
// the STEAMROLLER double set (kernels.h), the TRSM kernels LN and RT
// calling this table's dgemm_kernel slot.
#define STEAMROLLER_UNIT_dtri \
  STEAMROLLER_D_TRMM_KERNELS(TESMIRA_SET_KERNEL) \
  STEAMROLLER_D_TRSM_KERNELS(TESMIRA_SET_KERNEL) \
  STEAMROLLER_D_TRI_COPIES(TESMIRA_SET_KERNEL)

// GEMM, TRMM and TRSM kernels and the packing copies of the STEAMROLLER
// single set (kernels.h).
#define STEAMROLLER_UNIT_sgemm \
  STEAMROLLER_S_GEMM(TESMIRA_SET_KERNEL) \
  STEAMROLLER_S_TRI(TESMIRA_SET_KERNEL)

// Level-1 kernels of the STEAMROLLER single set (kernels.h).
#define STEAMROLLER_UNIT_sl1 STEAMROLLER_S_LEVEL1(TESMIRA_SET_KERNEL)

// Level-2 kernels of the STEAMROLLER single set (kernels.h).
#define STEAMROLLER_UNIT_sl2 STEAMROLLER_S_LEVEL2(TESMIRA_SET_KERNEL)

// Small-matrix, matrix-copy and row-interchange kernels of the STEAMROLLER
// single set (kernels.h).
#define STEAMROLLER_UNIT_smatcopy STEAMROLLER_S_MATCOPY(TESMIRA_SET_KERNEL)

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the STEAMROLLER double-complex set (kernels.h).
#define STEAMROLLER_UNIT_zgemm STEAMROLLER_Z_GEMM(TESMIRA_SET_KERNEL)

// Complex 3M micro-kernel and copies of the STEAMROLLER double-complex set
// (kernels.h).
#define STEAMROLLER_UNIT_zgemm3m STEAMROLLER_Z_3M(TESMIRA_SET_KERNEL)

// Complex Level-1 kernels of the STEAMROLLER double-complex set (kernels.h).
#define STEAMROLLER_UNIT_zl1 STEAMROLLER_Z_LEVEL1(TESMIRA_SET_KERNEL)

// Complex Level-2 kernels of the STEAMROLLER double-complex set (kernels.h).
#define STEAMROLLER_UNIT_zl2 STEAMROLLER_Z_LEVEL2(TESMIRA_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the STEAMROLLER double-complex set (kernels.h).
#define STEAMROLLER_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define STEAMROLLER_UNIT_zmatcopy STEAMROLLER_Z_MATCOPY(TESMIRA_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the STEAMROLLER double-complex
// set (kernels.h).
#define STEAMROLLER_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define STEAMROLLER_UNIT_ztri STEAMROLLER_Z_TRSM_POLICIES STEAMROLLER_Z_TRI(TESMIRA_SET_KERNEL)
