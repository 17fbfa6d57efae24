// Line families of the triangular and symmetric packing copies and of the
// TRSM kernels: K(slot, family, scalar type, kernel) lines over a slot
// prefix p, scalar type T, element kind E (real_elem<T> or cplx_elem<T>,
// kernel/shared/elem_ops.h) and the panel widths, inner M and outer N,
// composed by the kernel sets (kernel/<SET>/kernels.h).
#pragma once

// The sixteen TRSM or TRMM packing copies (op trsm or trmm, slot family
// fam): inner copies of width M, outer copies of width N
// (kernel/shared/tri_copy.h).
#define LINES_TRI_COPIES_E(K, p, T, E, M, N, op, fam) \
  LINES_TRI_COPIES_EV(K, p, T, E, M, N, op, fam, void)
// The same with the steps on the stored side moved through the registers of
// backend V (real element kinds; kernel/shared/tri_copy.h).
#define LINES_TRI_COPIES_EV(K, p, T, E, M, N, op, fam, V)               \
  K(p##op##_iunucopy, fam, T, op##_uncopy<M, E, true, V>)              \
  K(p##op##_iunncopy, fam, T, op##_uncopy<M, E, false, V>)             \
  K(p##op##_iutucopy, fam, T, op##_utcopy<M, E, true, V>)              \
  K(p##op##_iutncopy, fam, T, op##_utcopy<M, E, false, V>)             \
  K(p##op##_ilnucopy, fam, T, op##_lncopy<M, E, true, V>)              \
  K(p##op##_ilnncopy, fam, T, op##_lncopy<M, E, false, V>)             \
  K(p##op##_iltucopy, fam, T, op##_ltcopy<M, E, true, V>)              \
  K(p##op##_iltncopy, fam, T, op##_ltcopy<M, E, false, V>)             \
  K(p##op##_ounucopy, fam, T, op##_uncopy<N, E, true, V>)              \
  K(p##op##_ounncopy, fam, T, op##_uncopy<N, E, false, V>)             \
  K(p##op##_outucopy, fam, T, op##_utcopy<N, E, true, V>)              \
  K(p##op##_outncopy, fam, T, op##_utcopy<N, E, false, V>)             \
  K(p##op##_olnucopy, fam, T, op##_lncopy<N, E, true, V>)              \
  K(p##op##_olnncopy, fam, T, op##_lncopy<N, E, false, V>)             \
  K(p##op##_oltucopy, fam, T, op##_ltcopy<N, E, true, V>)              \
  K(p##op##_oltncopy, fam, T, op##_ltcopy<N, E, false, V>)
#define LINES_TRI_COPIES(K, p, T, M, N, op, fam) \
  LINES_TRI_COPIES_E(K, p, T, real_elem<T>, M, N, op, fam)
#define LINES_TRI_COPIES_V(K, p, T, M, N, op, fam, V) \
  LINES_TRI_COPIES_EV(K, p, T, real_elem<T>, M, N, op, fam, V)

// Real SYMM packing copies (kernel/shared/symm_copy.h).
#define LINES_SYMM_COPIES(K, p, T, M, N) LINES_SYMM_COPIES_V(K, p, T, M, N, void)
// The same with the depths beside the diagonal moved as the GEMM copies move
// them, V the backend of their n-form blocks.
#define LINES_SYMM_COPIES_V(K, p, T, M, N, V)                             \
  K(p##symm_iutcopy, pcopy, T, symm_ucopy<M, real_elem<T>, V>)            \
  K(p##symm_iltcopy, pcopy, T, symm_lcopy<M, real_elem<T>, V>)            \
  K(p##symm_outcopy, pcopy, T, symm_ucopy<N, real_elem<T>, V>)            \
  K(p##symm_oltcopy, pcopy, T, symm_lcopy<N, real_elem<T>, V>)

// Real TRSM kernels LN, LT and RT on M x N tiles of element kind E
// (kernel/shared/trsm_kernel.h); they subtract the solved part through the
// gemm_kernel slot of the current table.
#define LINES_TRSM_KERNEL(K, p, T, E, M, N, x) \
  K(p##trsm_kernel_##x, tri_kernel, T, tri_entry<&trsm_kernel_##x<E, M, N, false>, T>)
// A left kernel (x = LN, LT) whose GEMM updates go B::groups column groups
// at a time through B (trsm_kernel.h).
#define LINES_TRSM_KERNEL_BATCHED(K, p, T, E, M, N, x, B) \
  K(p##trsm_kernel_##x, tri_kernel, T, tri_entry<&trsm_kernel_##x<E, M, N, false, B>, T>)
#define LINES_TRSM_KERNELS_3(K, p, T, E, M, N)                             \
  LINES_TRSM_KERNEL(K, p, T, E, M, N, LN) LINES_TRSM_KERNEL(K, p, T, E, M, N, LT) \
  LINES_TRSM_KERNEL(K, p, T, E, M, N, RT)

// Complex SYMM and HEMM packing copies (the HEMM forms conjugate what they
// mirror and keep the diagonal real).
#define LINES_CSYMM_COPIES(K, p, T, M, N)                                    \
  K(p##symm_iutcopy, pcopy, T, symm_ucopy<M, cplx_elem<T>>)                 \
  K(p##symm_iltcopy, pcopy, T, symm_lcopy<M, cplx_elem<T>>)                 \
  K(p##symm_outcopy, pcopy, T, symm_ucopy<N, cplx_elem<T>>)                 \
  K(p##symm_oltcopy, pcopy, T, symm_lcopy<N, cplx_elem<T>>)                 \
  K(p##hemm_iutcopy, pcopy, T, hemm_utcopy<M, cplx_elem<T>>)                \
  K(p##hemm_iltcopy, pcopy, T, hemm_ltcopy<M, cplx_elem<T>>)                \
  K(p##hemm_outcopy, pcopy, T, hemm_utcopy<N, cplx_elem<T>>)                \
  K(p##hemm_oltcopy, pcopy, T, hemm_ltcopy<N, cplx_elem<T>>)

// Complex TRSM and TRMM copies, the TRSM kernels (subtracting through the
// gemm_kernel_n, _l or _r slot of the current table) and the TRMM
// micro-kernels (kernel/shared/trmm_kernel.h) on backend V at outer width
// N; R and C conjugate the triangle.
#define LINES_CTRI_COPIES(K, p, T, M, N)                                          \
  LINES_TRI_COPIES_E(K, p, T, cplx_elem<T>, M, N, trsm, trsm_copy)               \
  LINES_TRI_COPIES_E(K, p, T, cplx_elem<T>, M, N, trmm, pcopy)
// With the left kernels' GEMM update batched by B (kernel/shared/
// trsm_kernel.h, Batch; a name without commas), on element kind E
// (cplx_elem<T>, or cplx_elem_fma<T>: the solves' products fused).
#define LINES_CTRSM_KERNEL_B_E(K, p, T, E, M, N, v, side, conj, B)                \
  K(p##trsm_kernel_##v, ctri_kernel, T,                                          \
    ctri_entry<&trsm_kernel_##side<E, M, N, conj, B>, T>)
#define LINES_CTRI_KERNELS_V(K, p, T, M, N, V) \
  LINES_CTRI_KERNELS_VB(K, p, T, M, N, V, slot_only, slot_only)
// BN batches the updates of LN and LT (GEMM kernel n), BL those of LR and LC
// (kernel l).
#define LINES_CTRI_KERNELS_VB(K, p, T, M, N, V, BN, BL) \
  LINES_CTRI_KERNELS_VBG(K, p, T, M, N, V, BN, BL, 1, 1)
// The right kernels with the work on full column groups done by row batch
// RB (kernel/shared/trsm_kernel.h, RowBatch; no_row_batch: the slot and
// tri_solve), RN (x = RN, RR) or RT (RT, RC), on element kind E.
#define LINES_CTRSM_KERNEL_RN_E(K, p, T, E, M, N, v, conj, RB)                     \
  K(p##trsm_kernel_##v, ctri_kernel, T,                                          \
    ctri_entry<&trsm_kernel_RN<E, M, N, conj, no_fused_tile, E, RB>, T>)
#define LINES_CTRSM_KERNEL_RT_E(K, p, T, E, M, N, v, conj, RB)                     \
  K(p##trsm_kernel_##v, ctri_kernel, T, ctri_entry<&trsm_kernel_RT<E, M, N, conj, E, RB>, T>)
// GC column panels a left TRMM tile, GR row panels a right one (the same
// results, kernel/shared/trmm_kernel.h).
#define LINES_CTRI_KERNELS_VBG(K, p, T, M, N, V, BN, BL, GC, GR) \
  LINES_CTRI_KERNELS_VBGR(K, p, T, M, N, V, BN, BL, no_row_batch, no_row_batch, GC, GR)
// RN, RT taking row batch RBN (GEMM kernel n), RR, RC RBR (kernel r).
#define LINES_CTRI_KERNELS_VBGR(K, p, T, M, N, V, BN, BL, RBN, RBR, GC, GR) \
  LINES_CTRI_KERNELS_VBGRL(K, p, T, M, N, V, BN, BL, RBN, RBR, GC, GR, 1)
// LP row panels a left TRMM tile of GC column panels (1, or 2 with GC > 1).
#define LINES_CTRI_KERNELS_VBGRL(K, p, T, M, N, V, BN, BL, RBN, RBR, GC, GR, LP) \
  LINES_CTRI_KERNELS_VBGRLS(K, p, T, M, N, V, BN, BL, RBN, RBR, GC, GR, LP, 1)
// The TRSM kernels on element kind E (LINES_CTRSM_KERNEL_B_E).
#define LINES_CTRI_KERNELS_VBGRL_E(K, p, T, E, M, N, V, BN, BL, RBN, RBR, GC, GR, LP) \
  LINES_CTRI_KERNELS_VBGRLS_E(K, p, T, E, E, M, N, V, BN, BL, RBN, RBR, GC, GR, LP, 1)
// SP > 1 (with GC > 1): a full left TRMM tile of column panels runs as SP
// tiles of GC N / SP columns each.
#define LINES_CTRI_KERNELS_VBGRLS(K, p, T, M, N, V, BN, BL, RBN, RBR, GC, GR, LP, SP) \
  LINES_CTRI_KERNELS_VBGRLS_E(K, p, T, cplx_elem<T>, cplx_elem<T>, M, N, V, BN, BL, RBN, RBR, GC, \
                              GR, LP, SP)
// The same on element kinds EL (left kernels) and ER (right kernels):
// cplx_elem<T> subtracts through the GEMM slots, cplx_elem_fma<T> fuses the
// solves' products, a kind with own_sums (kernel/shared/ctrsm_own.h) sums
// in its own order.
#define LINES_CTRI_KERNELS_VBGRLS_E(K, p, T, EL, ER, M, N, V, BN, BL, RBN, RBR, GC, GR, LP, SP) \
  LINES_CTRSM_KERNEL_B_E(K, p, T, EL, M, N, LN, LN, false, BN)                     \
  LINES_CTRSM_KERNEL_B_E(K, p, T, EL, M, N, LT, LT, false, BN)                     \
  LINES_CTRSM_KERNEL_B_E(K, p, T, EL, M, N, LR, LN, true, BL)                      \
  LINES_CTRSM_KERNEL_B_E(K, p, T, EL, M, N, LC, LT, true, BL)                      \
  LINES_CTRSM_KERNEL_RN_E(K, p, T, ER, M, N, RN, false, RBN)                      \
  LINES_CTRSM_KERNEL_RT_E(K, p, T, ER, M, N, RT, false, RBN)                      \
  LINES_CTRSM_KERNEL_RN_E(K, p, T, ER, M, N, RR, true, RBR)                       \
  LINES_CTRSM_KERNEL_RT_E(K, p, T, ER, M, N, RC, true, RBR)                       \
  LINES_CTRMM_KERNELS(K, p, T, M, N, V, GC, GR, LP, SP)
// The eight complex TRMM kernels.
#define LINES_CTRMM_KERNELS(K, p, T, M, N, V, GC, GR, LP, SP)                    \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, LN, true, false, false) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, LT, true, true, false) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, LR, true, false, true) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, LC, true, true, true) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, RN, false, false, false) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, RT, false, true, false) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, RR, false, false, true) \
  LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, RC, false, true, true)
#define LINES_CTRMM_KERNEL(K, p, T, M, N, V, GC, GR, LP, SP, x, left, lower, conj) \
  K(p##trmm_kernel_##x, ctri_kernel, T,                                          \
    ctrmm_kernel<T, M, left, lower, conj, V, N, V::fused, GC, GR, (left ? LP : 1), \
                 (left ? SP : 1)>)
// The eight complex TRSM kernels over element kinds EL (left side) and ER
// (right side), each tile on its own (no batches), and the TRMM kernels on
// V one panel a tile.
#define LINES_CTRI_KERNELS_E(K, p, T, M, N, V, EL, ER)                                    \
  LINES_CTRI_KERNELS_VBGRLS_E(K, p, T, EL, ER, M, N, V, slot_only, slot_only, no_row_batch, \
                              no_row_batch, 1, 1, 1, 1)
#define LINES_CTRI_GROUP_E(K, p, T, V, M, N, EL, ER) \
  LINES_CTRI_COPIES(K, p, T, M, N) LINES_CTRI_KERNELS_E(K, p, T, M, N, V, EL, ER)

// At the 256-bit backend with fused steps.
#define LINES_CTRI_KERNELS(K, p, T, M, N) LINES_CTRI_KERNELS_V(K, p, T, M, N, simd::avx2<T>)

// The TRSM and TRMM copies with the TRSM kernels and TRMM tiles on V, as one
// group.
#define LINES_CTRI_GROUP(K, p, T, V, M, N) \
  LINES_CTRI_COPIES(K, p, T, M, N) LINES_CTRI_KERNELS_V(K, p, T, M, N, V)
// The same with the plain left TRSM kernels' full M x N tiles updated by
// the fused negative multiply-adds of kernel/shared/ctrsm_fnma_tile.h (the
// right and the conjugating kernels and every tail through the GEMM slots):
// `name` the prefix of the policy LINES_CTRSM_FNMA_POLICIES declares in the
// set's unit.
#define LINES_CTRSM_FNMA_POLICIES(name, V, M, N) using name##_left = ctrsm_fnma_left<V, M, N>;
#define LINES_CTRI_GROUP_FNMA(K, p, T, V, M, N, name) \
  LINES_CTRI_COPIES(K, p, T, M, N)                   \
  LINES_CTRI_KERNELS_VB(K, p, T, M, N, V, name##_left, slot_only)
