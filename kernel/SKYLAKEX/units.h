// The translation units of SKYLAKEX's kernels. For each SKYLAKEX_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// SKYLAKEX's lines, compiled with that target's flags in its kernel namespace;
// SKYLAKEX_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/cgemm_engine.h"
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
#include "kernel/shared/ctrsm_update.h"
#include "kernel/shared/tcopy_pair_rows.h"
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/gemm_small_lanes.h"
#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/dl2_avx512.h"
#include "kernel/shared/dtrsm_16x2.h"
#include "kernel/shared/gemm_engine_16x4.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sl2.h"
#include "kernel/shared/sgemv_avx512.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/omatcopy_rt_blocked.h"
#include "kernel/shared/strsm_16x4.h"
#include "kernel/shared/zasum_avx512.h"

// The 3M micro-kernel and packing copies of the SKYLAKEX set (kernels.h),
// single complex.
#define SKYLAKEX_UNIT_cgemm3m SKYLAKEX_C_3M(TESMIRA_SET_KERNEL)

// Single-complex GEMM packing copies (inner panels 8 wide, outer 2 wide),
// the beta kernel, the SYMM/HEMM copies and the small-matrix kernels of the
// SKYLAKEX set (kernels.h).
#define SKYLAKEX_UNIT_cgemm_copy SKYLAKEX_C_GEMM_COPY(TESMIRA_SET_KERNEL)

// The single-complex GEMM micro-kernels of the SKYLAKEX set (kernels.h): the
// complex engine at 8 x 2 over 512-bit vectors, 8-column groups, 16 x 8
// main tiles.
#define SKYLAKEX_UNIT_cgemm_kernel SKYLAKEX_C_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Single-complex Level-1 kernels of the SKYLAKEX set (kernels.h).
#define SKYLAKEX_UNIT_cl1 SKYLAKEX_C_LEVEL1(TESMIRA_SET_KERNEL)

// Single-complex Level-2 kernels of the SKYLAKEX set (kernels.h).
#define SKYLAKEX_UNIT_cl2 SKYLAKEX_C_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add of the SKYLAKEX single-complex set; its
// negating and row-interchange packing copies (kernels.h). The scaling is
// scalar complex arithmetic, which GCC's vectorizers would fuse into
// multiply-add-subtract instructions even with -ffp-contract=off; they are
// off for this unit.
#define SKYLAKEX_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define SKYLAKEX_UNIT_cmatcopy SKYLAKEX_C_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM and TRMM packing copies, TRSM kernels and TRMM micro-kernels of the
// SKYLAKEX single-complex set (kernels.h). The reciprocals of the copies and
// the solves are scalar complex arithmetic, which GCC's vectorizers would
// fuse into multiply-add-subtract instructions even with -ffp-contract=off;
// they are off for this unit.
// The left TRSM kernels' updates: the cgemm_kernel_n and _l engines of
// kernels.h, six 2-column groups a call.
// The right ones' row batches: the cgemm_kernel_n and _r engines, four
// 8-row tiles a pass.
#define SKYLAKEX_OPTIMIZE_ctri "no-tree-vectorize", "no-tree-slp-vectorize"
#define SKYLAKEX_UNIT_ctri \
  using skx_ctrsm_update_n = ctrsm_update<SKYLAKEX_V_c, SKYLAKEX_CM, 0, SKYLAKEX_CN, 4, 2, 6, true>; \
  using skx_ctrsm_update_l = ctrsm_update<SKYLAKEX_V_c, SKYLAKEX_CM, 1, SKYLAKEX_CN, 4, 2, 6, true>; \
  using skx_ctrsm_rows_n = ctrsm_rows<SKYLAKEX_V_c, SKYLAKEX_CM, 0, SKYLAKEX_CN, 4, 2, 4, true>; \
  using skx_ctrsm_rows_r = ctrsm_rows<SKYLAKEX_V_c, SKYLAKEX_CM, 2, SKYLAKEX_CN, 4, 2, 4, true>; \
  SKYLAKEX_C_TRI(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the SKYLAKEX double set
// (kernels.h): inner panels 16 wide, outer panels 2 wide (the t form walked
// by source rows, kernel/shared/tcopy_pair_rows.h).
#define SKYLAKEX_UNIT_dgemm_copy SKYLAKEX_D_GEMM_COPY(TESMIRA_SET_KERNEL)

// dgemm_kernel and the TRMM kernels of the SKYLAKEX set: the 16 x 2 AVX-512
// micro-kernel and its tiles over triangular windows.
//
// The register allocator takes each function as one region: with its
// default regions GCC 12 kept two of the 16 x 12 tile's 24 sums on the
// stack in the unrolled depth loop of walk_16x2::tile16 (a store and a
// reload of each every four steps: 0.91 of the speed of the loop with all
// of them in registers, which this gives).
#define SKYLAKEX_OPTIMIZE_dgemm_kernel "ira-region=all"
#define SKYLAKEX_UNIT_dgemm_kernel \
  SKYLAKEX_D_GEMM_KERNEL(TESMIRA_SET_KERNEL) \
  SKYLAKEX_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)

// Small-matrix permit and kernels of the SKYLAKEX double set (kernels.h).
#define SKYLAKEX_UNIT_dgemm_small SKYLAKEX_D_SMALL(TESMIRA_SET_KERNEL)

// Level-1 kernels of the SKYLAKEX double set in its own orders: sums, dots
// and updates (kernels.h).
#define SKYLAKEX_UNIT_dl1 \
  SKYLAKEX_D_REDUCE(TESMIRA_SET_KERNEL) \
  SKYLAKEX_D_DSDOT(TESMIRA_SDSDOT_KERNEL) \
  SKYLAKEX_D_UPDATE(TESMIRA_SET_KERNEL)

// The Level-1 kernels of the SKYLAKEX double set (kernels.h): searches,
// norm and swap on the shared templates, and copy.
#define SKYLAKEX_UNIT_dl1_search_copy SKYLAKEX_D_SEARCH_COPY(TESMIRA_SET_KERNEL)

// Level-2 kernels of the SKYLAKEX double set (kernels.h).
#define SKYLAKEX_UNIT_dl2 SKYLAKEX_D_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add kernels of the SKYLAKEX double set, and
// its negating and row-interchange packing copies (kernels.h).
#define SKYLAKEX_UNIT_dmatcopy SKYLAKEX_D_MATCOPY(TESMIRA_SET_KERNEL)

// The TRSM, TRMM and SYMM packing copies of the SKYLAKEX double set
// (kernels.h): inner panels 16 wide, outer panels 2 wide.
#define SKYLAKEX_UNIT_dtri_copies SKYLAKEX_D_TRI_COPIES(TESMIRA_SET_KERNEL)

// The TRSM kernels of the SKYLAKEX double set (kernels.h), 16 x 2 tiles
// (kernel/shared/dtrsm_16x2.h).
#define SKYLAKEX_UNIT_dtrsm_kernels SKYLAKEX_D_TRSM_KERNELS(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the SKYLAKEX single set
// (kernels.h): inner panels 16 wide, outer panels 4 wide.
#define SKYLAKEX_UNIT_sgemm_copy SKYLAKEX_S_GEMM_COPY(TESMIRA_SET_KERNEL)

// sgemm_kernel and the TRMM kernels of the SKYLAKEX single set: the 16 x 4
// AVX-512 micro-kernel and its tiles over triangular windows.
#define SKYLAKEX_UNIT_sgemm_kernel SKYLAKEX_S_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Level-1 kernels of the SKYLAKEX single set (kernels.h).
#define SKYLAKEX_UNIT_sl1 SKYLAKEX_S_LEVEL1(TESMIRA_SET_KERNEL)

// Level-2 kernels of the SKYLAKEX single set (kernels.h).
#define SKYLAKEX_UNIT_sl2 SKYLAKEX_S_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add kernels of the SKYLAKEX single set, its
// negating and row-interchange packing copies, its small-matrix kernels and
// its direct product (kernels.h).
#define SKYLAKEX_UNIT_smatcopy \
  SKYLAKEX_S_MATCOPY(TESMIRA_SET_KERNEL) \
  SKYLAKEX_S_SMALL(TESMIRA_SET_KERNEL)

// The TRSM kernels of the SKYLAKEX single set on 16 x 4 tiles
// (kernel/shared/strsm_16x4.h) and its TRSM, TRMM and SYMM packing copies,
// 16 and 4 wide (kernels.h).
#define SKYLAKEX_UNIT_stri SKYLAKEX_S_TRI(TESMIRA_SET_KERNEL)

// The double-complex GEMM micro-kernels of the SKYLAKEX set (zlines.h),
// its packing copies and beta, SYMM/HEMM copies, small-matrix kernels and
// 3M products.
#define SKYLAKEX_UNIT_zgemm SKYLAKEX_Z_GEMM(TESMIRA_SET_KERNEL)

// Double-complex Level-1 kernels of the SKYLAKEX set (zlines.h).
#define SKYLAKEX_UNIT_zl1 SKYLAKEX_Z_LEVEL1(TESMIRA_SET_KERNEL)

// Double-complex Level-2 kernels of the SKYLAKEX set (zlines.h).
#define SKYLAKEX_UNIT_zl2 SKYLAKEX_Z_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add of the SKYLAKEX double-complex set, its
// negating and row-interchange packing copies: the shared complex lines
// (zlines.h).
// GCC's vectorizers would fuse the scalar complex scaling into
// multiply-add-subtract instructions even with -ffp-contract=off; they are
// off for this unit.
#define SKYLAKEX_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define SKYLAKEX_UNIT_zmatcopy SKYLAKEX_Z_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM and TRMM packing copies, TRSM kernels (through the GEMM slots of the
// current table; the left ones' updates batched) and TRMM micro-kernels of
// the SKYLAKEX double-complex set (zlines.h). The
// reciprocals and the solves are scalar complex arithmetic, which GCC's
// vectorizers would fuse into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
// The left TRSM kernels' updates: the zgemm_kernel_n and _l engines of
// zlines.h, six 2-column groups a call.
// The right ones' row batches: the zgemm_kernel_n and _r engines, four
// 4-row tiles a pass.
#define SKYLAKEX_OPTIMIZE_ztri "no-tree-vectorize", "no-tree-slp-vectorize"
#define SKYLAKEX_UNIT_ztri \
  using skx_ztrsm_update_n = ctrsm_update<SKYLAKEX_V_z, SKYLAKEX_ZM, 0, SKYLAKEX_ZN, 3, 2, 6, true>; \
  using skx_ztrsm_update_l = ctrsm_update<SKYLAKEX_V_z, SKYLAKEX_ZM, 1, SKYLAKEX_ZN, 3, 2, 6, true>; \
  using skx_ztrsm_rows_n = ctrsm_rows<SKYLAKEX_V_z, SKYLAKEX_ZM, 0, SKYLAKEX_ZN, 3, 2, 4, true>; \
  using skx_ztrsm_rows_r = ctrsm_rows<SKYLAKEX_V_z, SKYLAKEX_ZM, 2, SKYLAKEX_ZN, 3, 2, 4, true>; \
  SKYLAKEX_Z_TRI_COPIES(TESMIRA_SET_KERNEL) \
  SKYLAKEX_Z_TRI_KERNELS(TESMIRA_SET_KERNEL)
