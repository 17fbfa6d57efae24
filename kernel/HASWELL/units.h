// The translation units of HASWELL's kernels. For each HASWELL_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// HASWELL's lines, compiled with that target's flags in its kernel namespace;
// HASWELL_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/cgemm_copy.h"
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
#include "kernel/shared/ctrsm_tiles_v.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/l1_update.h"
#include <cstdint>
#include "kernel/shared/gemm_engine_4x8.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/symv_4.h"
#include "kernel/shared/dtrmm_kernel_4x8.h"
#include "kernel/shared/dtrsm_kernel_rn_4x8.h"
#include "kernel/shared/trsm_tiles_v.h"
#include "kernel/shared/gemm_direct.h"
#include "kernel/shared/sgemm_kernel_8x4.h"
#include "kernel/shared/sl1.h"
#include "kernel/shared/sl2.h"
#include "kernel/shared/omatcopy_rt_blocked.h"
#include "kernel/shared/strmm_kernel_8x4.h"
#include "kernel/shared/strsm_kernel_8x4.h"

// The 3M micro-kernel and packing copies of the HASWELL set (kernels.h),
// single complex.
#define HASWELL_UNIT_cgemm3m HASWELL_C_3M(TESMIRA_SET_KERNEL)

// Single-complex GEMM packing copies (inner panels 8 wide, outer 2 wide),
// the beta kernel, the SYMM/HEMM copies and the small-matrix kernels of the
// HASWELL set (kernels.h).
#define HASWELL_UNIT_cgemm_copy \
  HASWELL_C_GEMM_COPY(TESMIRA_SET_KERNEL) \
  HASWELL_C_SYMM_COPIES(TESMIRA_SET_KERNEL) \
  HASWELL_C_SMALL(TESMIRA_SET_KERNEL)

// The single-complex GEMM micro-kernels of the HASWELL set (kernels.h): the
// complex engine at 8 x 2 over 256-bit vectors with FMA3.
#define HASWELL_UNIT_cgemm_kernel HASWELL_C_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Single-complex Level-1 kernels of the HASWELL set (kernels.h).
#define HASWELL_UNIT_cl1 HASWELL_C_LEVEL1(TESMIRA_SET_KERNEL)

// Single-complex Level-2 kernels of the HASWELL set (kernels.h).
#define HASWELL_UNIT_cl2 HASWELL_C_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add of the HASWELL single-complex set; its negating
// and row-interchange packing copies (kernels.h). The scaling is scalar
// complex arithmetic, which GCC's vectorizers would fuse into
// multiply-add-subtract instructions even with -ffp-contract=off; they are
// off for this unit.
#define HASWELL_OPTIMIZE_cmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_cmatcopy HASWELL_C_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM and TRMM packing copies of the HASWELL single-complex set (kernels.h).
// GCC's vectorizers would fuse the scalar complex arithmetic of the
// reciprocals into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
#define HASWELL_OPTIMIZE_ctri_copies "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_ctri_copies HASWELL_C_TRI_COPIES(TESMIRA_SET_KERNEL)

// The complex TRSM kernels' full-tile solves and GEMM updates of precision
// x (c, z): the left kernels' updates three 2-column groups a call of the
// x##gemm_kernel_n and _l engines of kernels.h (ctrsm_update), each full
// tile solved by LEFT; the right ones' the full row tiles of a group
// HASWELL_CROWS a call of the _n and _r engines, each full tile solved in
// 256-bit registers (ctrsm_rows).
#define HASWELL_CTRSM_TILES(x, V, M, N, LEFT)                                 \
  using hsw_##x##trsm_left_n =                                                \
      ctrsm_left_batch<ctrsm_update<V, M, 0, N, 3, 1, 3>, LEFT<false>>;       \
  using hsw_##x##trsm_left_l =                                                \
      ctrsm_left_batch<ctrsm_update<V, M, 1, N, 3, 1, 3>, LEFT<true>>;        \
  using hsw_##x##trsm_right_n = ctrsm_rows<V, M, 0, N, 3, 1, HASWELL_CROWS>; \
  using hsw_##x##trsm_right_r = ctrsm_rows<V, M, 2, N, 3, 1, HASWELL_CROWS>;

// TRSM kernels and TRMM micro-kernels of the HASWELL single-complex set
// (kernels.h). The tail tiles' solves are scalar complex arithmetic, which GCC's
// vectorizers would fuse into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
// The full tiles' register solves of the left and right kernels, plain and
// conjugating (HASWELL_CTRSM_TILES).
#define HASWELL_OPTIMIZE_ctri_kernels "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_ctri_kernels \
  HASWELL_CTRSM_TILES(c, HASWELL_V_c, HASWELL_CM, HASWELL_CN, ctrsm_left_c8x2) \
  HASWELL_C_TRI_KERNELS(TESMIRA_SET_KERNEL)

// dcopy_k of the HASWELL set (the line is in kernels.h).
#define HASWELL_UNIT_dcopy HASWELL_D_COPY(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the HASWELL double set
// (kernels.h): inner panels 4 wide, outer panels 8 wide.
#define HASWELL_UNIT_dgemm_copy HASWELL_D_GEMM_COPY(TESMIRA_SET_KERNEL)

// dgemm_kernel of the HASWELL set: the 4 x 8 micro-kernel, the GEMM engine
// over the AVX2/FMA3 backend.
#define HASWELL_UNIT_dgemm_kernel HASWELL_D_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Small-matrix permit and kernels of the HASWELL double set (kernels.h);
// batched GEMM reaches them.
#define HASWELL_UNIT_dgemm_small HASWELL_D_SMALL(TESMIRA_SET_KERNEL)

// Reductions of the HASWELL double set: asum, sum, dot, nrm2 and the
// double-accumulated float dot product (kernels.h).
#define HASWELL_UNIT_dl1_reduce \
  HASWELL_D_REDUCE(TESMIRA_SET_KERNEL) \
  HASWELL_D_DSDOT(TESMIRA_SDSDOT_KERNEL)

// The value and index searches of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dl1_search HASWELL_D_SEARCH(TESMIRA_SET_KERNEL)

// Vector updates of the HASWELL double set: axpy, scal, swap, axpby and the
// plane rotation (kernels.h).
#define HASWELL_UNIT_dl1_update HASWELL_D_UPDATE(TESMIRA_SET_KERNEL)

// Level-2 kernels of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dl2 HASWELL_D_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add kernels of the HASWELL double set, and the
// negating and row-interchange packing copies (kernels.h).
#define HASWELL_UNIT_dmatcopy HASWELL_D_MATCOPY(TESMIRA_SET_KERNEL)

// The four SYMM packing copies of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dsymm_copies HASWELL_D_SYMM_COPIES(TESMIRA_SET_KERNEL)

// The sixteen TRMM packing copies of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dtrmm_copies HASWELL_D_TRMM_COPIES(TESMIRA_SET_KERNEL)

// The four TRMM kernels of the HASWELL double set on 4 x 8 tiles (the code
// is kernel/shared/dtrmm_kernel_4x8.h).
#define HASWELL_UNIT_dtrmm_kernel_4x8_haswell HASWELL_D_TRMM_KERNELS(TESMIRA_SET_KERNEL)

// The sixteen TRSM packing copies of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dtrsm_copies HASWELL_D_TRSM_COPIES(TESMIRA_SET_KERNEL)

// dtrsm_kernel_RN of the HASWELL double set with its fused 4 x 8 tile (the
// code is kernel/shared/dtrsm_kernel_rn_4x8.h).
#define HASWELL_UNIT_dtrsm_kernel_RN_haswell HASWELL_D_TRSM_KERNEL_RN(TESMIRA_SET_KERNEL)

// TRSM kernels LN, LT and RT of the HASWELL double set (kernels.h).
#define HASWELL_UNIT_dtrsm_kernels HASWELL_D_TRSM_KERNELS(TESMIRA_SET_KERNEL)

// The direct-product slots of the HASWELL single set (kernels.h).
#define HASWELL_UNIT_sdirect HASWELL_S_DIRECT(TESMIRA_SET_KERNEL)

// GEMM packing copies and the beta kernel of the HASWELL single set
// (kernels.h): inner panels 8 wide, outer panels 4 wide.
#define HASWELL_UNIT_sgemm_copy HASWELL_S_GEMM_COPY(TESMIRA_SET_KERNEL)

// sgemm_kernel of the HASWELL set: the 8 x 4 micro-kernel over 256-bit
// vectors with FMA3.
#define HASWELL_UNIT_sgemm_kernel HASWELL_S_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Small-matrix kernels of the HASWELL single set.
#define HASWELL_UNIT_sgemm_small HASWELL_S_SMALL(TESMIRA_SET_KERNEL)

// Reductions of the HASWELL single set: nrm2, asum, sum and dot (kernels.h).
#define HASWELL_UNIT_sl1_reduce HASWELL_S_REDUCE(TESMIRA_SET_KERNEL)

// The value and index searches of the HASWELL single set (kernels.h).
#define HASWELL_UNIT_sl1_search HASWELL_S_SEARCH(TESMIRA_SET_KERNEL)

// Vector updates of the HASWELL single set: copy, rotation, axpy, scal, swap
// and axpby (kernels.h).
#define HASWELL_UNIT_sl1_update HASWELL_S_UPDATE(TESMIRA_SET_KERNEL)

// Level-2 kernels of the HASWELL single set (kernels.h).
#define HASWELL_UNIT_sl2 HASWELL_S_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add of the HASWELL single set; its negating and row-interchange packing copies.
#define HASWELL_UNIT_smatcopy HASWELL_S_MATCOPY(TESMIRA_SET_KERNEL)

// SYMM packing copies of the HASWELL single set, 8 and 4 wide.
#define HASWELL_UNIT_ssymm_copies HASWELL_S_SYMM_COPIES(TESMIRA_SET_KERNEL)

// TRMM packing copies of the HASWELL single set, 8 and 4 wide.
#define HASWELL_UNIT_strmm_copies HASWELL_S_TRMM_COPIES(TESMIRA_SET_KERNEL)

// TRMM kernels of the HASWELL single set on the 8- and 4-wide panels (the
// code is kernel/shared/strmm_kernel_8x4.h).
#define HASWELL_UNIT_strmm_kernels HASWELL_S_TRMM_KERNELS(TESMIRA_SET_KERNEL)

// TRSM packing copies of the HASWELL single set, 8 and 4 wide.
#define HASWELL_UNIT_strsm_copies HASWELL_S_TRSM_COPIES(TESMIRA_SET_KERNEL)

// TRSM kernels of the HASWELL single set on 8-row and 4-column panels.
#define HASWELL_UNIT_strsm_kernels HASWELL_S_TRSM_KERNELS(TESMIRA_SET_KERNEL)

// The 3M micro-kernel and packing copies of the HASWELL set (kernels.h),
// double complex.
#define HASWELL_UNIT_zgemm3m HASWELL_Z_3M(TESMIRA_SET_KERNEL)

// Double-complex GEMM packing copies (inner panels 4 wide, outer 2 wide),
// the beta kernel, the SYMM/HEMM copies and the small-matrix kernels of the
// HASWELL set (kernels.h).
#define HASWELL_UNIT_zgemm_copy \
  HASWELL_Z_GEMM_COPY(TESMIRA_SET_KERNEL) \
  HASWELL_Z_SYMM_COPIES(TESMIRA_SET_KERNEL) \
  HASWELL_Z_SMALL(TESMIRA_SET_KERNEL)

// The double-complex GEMM micro-kernels of the HASWELL set (kernels.h): the
// complex engine at 4 x 2 over 256-bit vectors with FMA3.
#define HASWELL_UNIT_zgemm_kernel HASWELL_Z_GEMM_KERNEL(TESMIRA_SET_KERNEL)

// Double-complex Level-1 kernels of the HASWELL set (kernels.h).
#define HASWELL_UNIT_zl1 HASWELL_Z_LEVEL1(TESMIRA_SET_KERNEL)

// Double-complex Level-2 kernels of the HASWELL set (kernels.h).
#define HASWELL_UNIT_zl2 HASWELL_Z_LEVEL2(TESMIRA_SET_KERNEL)

// Matrix copy, transpose and add of the HASWELL double-complex set; its negating
// and row-interchange packing copies (kernels.h). The scaling is scalar
// complex arithmetic, which GCC's vectorizers would fuse into
// multiply-add-subtract instructions even with -ffp-contract=off; they are
// off for this unit.
#define HASWELL_OPTIMIZE_zmatcopy "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_zmatcopy HASWELL_Z_MATCOPY(TESMIRA_SET_KERNEL)

// TRSM and TRMM packing copies of the HASWELL double-complex set (kernels.h).
// GCC's vectorizers would fuse the scalar complex arithmetic of the
// reciprocals into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
#define HASWELL_OPTIMIZE_ztri_copies "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_ztri_copies HASWELL_Z_TRI_COPIES(TESMIRA_SET_KERNEL)

// TRSM kernels and TRMM micro-kernels of the HASWELL double-complex set
// (kernels.h). The tail tiles' solves are scalar complex arithmetic, which GCC's
// vectorizers would fuse into multiply-add-subtract instructions even with
// -ffp-contract=off; they are off for this unit.
// The full tiles' register solves of the left and right kernels, plain and
// conjugating (HASWELL_CTRSM_TILES).
#define HASWELL_OPTIMIZE_ztri_kernels "no-tree-vectorize", "no-tree-slp-vectorize"
#define HASWELL_UNIT_ztri_kernels \
  HASWELL_CTRSM_TILES(z, HASWELL_V_z, HASWELL_ZM, HASWELL_ZN, ctrsm_left_z4x2) \
  HASWELL_Z_TRI_KERNELS(TESMIRA_SET_KERNEL)
