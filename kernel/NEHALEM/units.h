// The translation units of NEHALEM's kernels. For each NEHALEM_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// NEHALEM's lines, compiled with that target's flags in its kernel namespace;
// NEHALEM_OPTIMIZE_<name>, where present, gives the GCC optimize options that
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
#include "kernel/NEHALEM/gemm_tiles.h"
#include "kernel/NEHALEM/trsm_update.h"
#include "kernel/shared/l1_dot_2lane.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/l2_sse.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sasum_sse.h"

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_cgemm NEHALEM_C_GEMM(TESMIRA_SSE_SET_KERNEL)

// Complex 3M micro-kernel and copies of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_cgemm3m NEHALEM_C_3M(TESMIRA_SSE_SET_KERNEL)

// Complex Level-1 kernels of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_cl1 NEHALEM_C_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Complex Level-2 kernels of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_cl2 NEHALEM_C_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the NEHALEM set (kernels.h).
#define NEHALEM_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define NEHALEM_UNIT_cmatcopy NEHALEM_C_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the NEHALEM set
// (kernels.h).
#define NEHALEM_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define NEHALEM_UNIT_ctri NEHALEM_C_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies at widths 2 and 8 and the beta of the NEHALEM
// double set.
#define NEHALEM_UNIT_dgemm_copy NEHALEM_D_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// dgemm_kernel and the TRMM kernels of the NEHALEM set: the 2 x 8
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#define NEHALEM_UNIT_dgemm_kernel NEHALEM_D_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the NEHALEM double set.
#define NEHALEM_UNIT_dl1 \
  NEHALEM_D_LEVEL1(TESMIRA_SSE_SET_KERNEL) \
  NEHALEM_D_DSDOT(TESMIRA_SSE_SDSDOT_KERNEL)

// Level-2 kernels of the NEHALEM double set.
#define NEHALEM_UNIT_dl2 NEHALEM_D_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the NEHALEM double set.
#define NEHALEM_UNIT_dmatcopy NEHALEM_D_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the NEHALEM
// double set.
#define NEHALEM_UNIT_dtri NEHALEM_D_TRI(TESMIRA_SSE_SET_KERNEL)

// The GEMM packing copies at widths 4 and 8, the beta and the direct-product
// slots of the NEHALEM single set.
#define NEHALEM_UNIT_sgemm_copy NEHALEM_S_GEMM_COPY(TESMIRA_SSE_SET_KERNEL)

// sgemm_kernel and the TRMM kernels of the NEHALEM set: the 4 x 8
// micro-kernel without fused multiply-add and its tiles over triangular
// windows.
#define NEHALEM_UNIT_sgemm_kernel NEHALEM_S_GEMM_KERNEL(TESMIRA_SSE_SET_KERNEL)

// Level-1 kernels of the NEHALEM single set.
#define NEHALEM_UNIT_sl1 NEHALEM_S_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Level-2 kernels of the NEHALEM single set.
#define NEHALEM_UNIT_sl2 NEHALEM_S_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Small-matrix, matrix-copy, negating-copy and row-interchange kernels of
// the NEHALEM single set.
#define NEHALEM_UNIT_smatcopy NEHALEM_S_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// TRSM kernels and the TRSM, TRMM and SYMM packing copies of the NEHALEM
// single set.
#define NEHALEM_UNIT_stri NEHALEM_S_TRI(TESMIRA_SSE_SET_KERNEL)

// Complex GEMM micro-kernels, packing copies, beta, small-matrix kernels
// and SYMM/HEMM copies of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_zgemm NEHALEM_Z_GEMM(TESMIRA_SSE_SET_KERNEL)

// Complex 3M micro-kernel and copies of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_zgemm3m NEHALEM_Z_3M(TESMIRA_SSE_SET_KERNEL)

// Complex Level-1 kernels of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_zl1 NEHALEM_Z_LEVEL1(TESMIRA_SSE_SET_KERNEL)

// Complex Level-2 kernels of the NEHALEM set (kernels.h).
#define NEHALEM_UNIT_zl2 NEHALEM_Z_LEVEL2(TESMIRA_SSE_SET_KERNEL)

// Complex matrix copy, transpose and add kernels, the negating and the
// row-interchange copies of the NEHALEM set (kernels.h).
#define NEHALEM_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define NEHALEM_UNIT_zmatcopy NEHALEM_Z_MATCOPY(TESMIRA_SSE_SET_KERNEL)

// Complex TRSM and TRMM copies and kernels of the NEHALEM set
// (kernels.h).
#define NEHALEM_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define NEHALEM_UNIT_ztri NEHALEM_Z_TRI(TESMIRA_SSE_SET_KERNEL)
