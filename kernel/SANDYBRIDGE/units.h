// The translation units of SANDYBRIDGE's kernels. For each SANDYBRIDGE_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// SANDYBRIDGE's lines, compiled with that target's flags in its kernel namespace;
// SANDYBRIDGE_OPTIMIZE_<name>, where present, gives the GCC optimize options that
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
#include "kernel/shared/cgemv_scalar.h"
#include "kernel/SANDYBRIDGE/cgemv_t.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/gemm_engine_8x4.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/symv_4.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/sl2.h"
#include "kernel/shared/omatcopy_rt_blocked.h"

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_cgemm SANDYBRIDGE_C_GEMM(TESMIRA_SET_KERNEL)

// Complex 3M micro-kernel and copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_cgemm3m SANDYBRIDGE_C_3M(TESMIRA_SET_KERNEL)

// Complex Level-1 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_cl1 SANDYBRIDGE_C_LEVEL1(TESMIRA_SET_KERNEL)

// Complex Level-2 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_cl2 SANDYBRIDGE_C_LEVEL2(TESMIRA_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define SANDYBRIDGE_UNIT_cmatcopy SANDYBRIDGE_C_MATCOPY(TESMIRA_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the SANDYBRIDGE set
// (kernels.h).
#define SANDYBRIDGE_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define SANDYBRIDGE_UNIT_ctri SANDYBRIDGE_C_TRI(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the SANDYBRIDGE double set
// (kernels.h): inner panels 8 wide, outer panels 4 wide.
#define SANDYBRIDGE_UNIT_dgemm_copy SANDYBRIDGE_D_GEMM_COPY(TESMIRA_SET_KERNEL)

// dgemm_kernel and the TRMM kernels of the SANDYBRIDGE set: the 8 x 4
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#define SANDYBRIDGE_UNIT_dgemm_kernel \
  SANDYBRIDGE_D_GEMM_KERNEL(TESMIRA_SET_KERNEL) \
  SANDYBRIDGE_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)

// Level-1 kernels of the SANDYBRIDGE double set (kernels.h).
#define SANDYBRIDGE_UNIT_dl1 \
  SANDYBRIDGE_D_LEVEL1(TESMIRA_SET_KERNEL) \
  SANDYBRIDGE_D_DSDOT(TESMIRA_SDSDOT_KERNEL)

// Level-2 kernels of the SANDYBRIDGE double set (kernels.h).
#define SANDYBRIDGE_UNIT_dl2 SANDYBRIDGE_D_LEVEL2(TESMIRA_SET_KERNEL)

// Small-matrix, matrix copy and add kernels of the SANDYBRIDGE double set,
// and its negating and row-interchange packing copies (kernels.h).
#define SANDYBRIDGE_UNIT_dmatcopy SANDYBRIDGE_D_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the
// SANDYBRIDGE double set (kernels.h).
#define SANDYBRIDGE_UNIT_dtri \
  SANDYBRIDGE_D_TRSM_KERNELS(TESMIRA_SET_KERNEL) \
  SANDYBRIDGE_D_TRI_COPIES(TESMIRA_SET_KERNEL)

// sgemm_kernel, the TRMM kernels, the GEMM copies and beta of the
// SANDYBRIDGE single set (kernels.h).
#define SANDYBRIDGE_UNIT_sgemm SANDYBRIDGE_S_GEMM(TESMIRA_SET_KERNEL)

// Single-precision Level-1 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_sl1 SANDYBRIDGE_S_LEVEL1(TESMIRA_SET_KERNEL)

// Single-precision Level-2 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_sl2 SANDYBRIDGE_S_LEVEL2(TESMIRA_SET_KERNEL)

// Small-matrix, matrix copy and add kernels of the SANDYBRIDGE single set,
// and its negating and row-interchange packing copies (kernels.h).
#define SANDYBRIDGE_UNIT_smatcopy SANDYBRIDGE_S_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the
// SANDYBRIDGE single set (kernels.h).
#define SANDYBRIDGE_UNIT_stri SANDYBRIDGE_S_TRI(TESMIRA_SET_KERNEL)

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_zgemm SANDYBRIDGE_Z_GEMM(TESMIRA_SET_KERNEL)

// Complex 3M micro-kernel and copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_zgemm3m SANDYBRIDGE_Z_3M(TESMIRA_SET_KERNEL)

// Complex Level-1 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_zl1 SANDYBRIDGE_Z_LEVEL1(TESMIRA_SET_KERNEL)

// Complex Level-2 kernels of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_UNIT_zl2 SANDYBRIDGE_Z_LEVEL2(TESMIRA_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the SANDYBRIDGE set (kernels.h).
#define SANDYBRIDGE_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define SANDYBRIDGE_UNIT_zmatcopy SANDYBRIDGE_Z_MATCOPY(TESMIRA_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the SANDYBRIDGE set
// (kernels.h).
#define SANDYBRIDGE_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define SANDYBRIDGE_UNIT_ztri SANDYBRIDGE_Z_TRI(TESMIRA_SET_KERNEL)
