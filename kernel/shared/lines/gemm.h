// Line families of the GEMM-family kernels: K(slot, family, scalar type,
// kernel) lines over a slot prefix p, scalar type T, a vector backend V
// (kernel/shared/simd/) and the panel widths, inner M (rows of A) and outer N
// (columns of B), composed by the kernel sets (kernel/<SET>/kernels.h).
#pragma once

// Real packing copies and beta (kernel/shared/gemm_copy.h, gemm_beta.h);
// the n-form copies move square blocks through registers of the backend VB
// (void: element by element; the same bits either way).
#define LINES_GEMM_COPY(K, p, T, VB, M, N)                               \
  K(p##gemm_incopy, gcopy, T, gemm_ncopy<M, T, 1, VB>)                   \
  K(p##gemm_itcopy, gcopy, T, gemm_tcopy<M, T>)                          \
  K(p##gemm_oncopy, gcopy, T, gemm_ncopy<N, T, 1, VB>)                   \
  K(p##gemm_otcopy, gcopy, T, gemm_tcopy<N, T>)                          \
  K(p##gemm_beta, beta, T, gemm_beta_slot<T>)

// Real small-matrix permit (it always declines) and the eight small kernels
// (kernel/shared/gemm_small_matrix.h).
#define LINES_SMALL(K, p, T)                                                     \
  K(p##gemm_small_matrix_permit, permit, T, gemm_small_matrix_permit<T>)         \
  K(p##gemm_small_kernel_nn, small, T, gemm_small_matrix_beta<T, false, false>)  \
  K(p##gemm_small_kernel_nt, small, T, gemm_small_matrix_beta<T, false, true>)   \
  K(p##gemm_small_kernel_tn, small, T, gemm_small_matrix_beta<T, true, false>)   \
  K(p##gemm_small_kernel_tt, small, T, gemm_small_matrix_beta<T, true, true>)    \
  K(p##gemm_small_kernel_b0_nn, small_b0, T, gemm_small_matrix_b0<T, false, false>) \
  K(p##gemm_small_kernel_b0_nt, small_b0, T, gemm_small_matrix_b0<T, false, true>)  \
  K(p##gemm_small_kernel_b0_tn, small_b0, T, gemm_small_matrix_b0<T, true, false>)  \
  K(p##gemm_small_kernel_b0_tt, small_b0, T, gemm_small_matrix_b0<T, true, true>)

// Complex GEMM (interleaved pairs): the micro-kernel in its four conjugation
// letters, n 0, l 1, r 2, b 3 (kernel/shared/cgemm_engine.h), at inner width
// M and outer width N, fused steps or not (F), column groups of GP panels,
// main tiles of RT row panels, each column group's B expanded on the stack
// for depths up to XK (0: read in place), a zero depth or alpha as Z says
// (cgemm_engine::zero_calls: skip, skip_depth or update).
// LINES_CGEMM_JOINED: as LINES_CGEMM_FULL, the main tiles of the groups of
// at most N columns joining RN row panels.
#define LINES_CGEMM_JOINED(K, p, T, V, M, N, F, GP, RT, XK, RN, Z)                     \
  K(p##gemm_kernel_n, cgemm_kernel, T,                                                 \
    cgemm_engine::cgemm_kernel<V, M, 0, N, F, GP, RT, XK, 4, cgemm_engine::no_hints, RN, \
                               cgemm_engine::zero_calls::Z>)                           \
  K(p##gemm_kernel_l, cgemm_kernel, T,                                                 \
    cgemm_engine::cgemm_kernel<V, M, 1, N, F, GP, RT, XK, 4, cgemm_engine::no_hints, RN, \
                               cgemm_engine::zero_calls::Z>)                           \
  K(p##gemm_kernel_r, cgemm_kernel, T,                                                 \
    cgemm_engine::cgemm_kernel<V, M, 2, N, F, GP, RT, XK, 4, cgemm_engine::no_hints, RN, \
                               cgemm_engine::zero_calls::Z>)                           \
  K(p##gemm_kernel_b, cgemm_kernel, T,                                                 \
    cgemm_engine::cgemm_kernel<V, M, 3, N, F, GP, RT, XK, 4, cgemm_engine::no_hints, RN, \
                               cgemm_engine::zero_calls::Z>)
#define LINES_CGEMM_FULL(K, p, T, V, M, N, F, GP, RT, XK, Z) \
  LINES_CGEMM_JOINED(K, p, T, V, M, N, F, GP, RT, XK, 1, Z)
// LINES_CGEMM_NR: fused where V is, groups of three panels, B in place
// (LINES_CGEMM: N = 2, the main tiles of the groups of at most 2 columns
// joining RN row panels, a zero depth or alpha returning at once).
#define LINES_CGEMM_NR(K, p, T, V, M, N, Z) LINES_CGEMM_FULL(K, p, T, V, M, N, V::fused, 3, 1, 0, Z)
#define LINES_CGEMM(K, p, T, V, M, RN) \
  LINES_CGEMM_JOINED(K, p, T, V, M, 2, V::fused, 3, 1, 0, RN, skip)
// LINES_CGEMM_GROUPS: fused steps, GP and RT given; a zero depth returns at
// once, a zero alpha adds 0 times the sums.
#define LINES_CGEMM_GROUPS(K, p, T, V, M, N, GP, RT) \
  LINES_CGEMM_FULL(K, p, T, V, M, N, true, GP, RT, 0, skip_depth)
// LINES_CGEMM_EXPANDED: as LINES_CGEMM_NR with B expanded up to depth XK,
// every tile computed at a zero depth or alpha too.
#define LINES_CGEMM_EXPANDED(K, p, T, V, M, N, XK) \
  LINES_CGEMM_FULL(K, p, T, V, M, N, V::fused, 3, 1, XK, update)

// Complex packing copies (pairs of T) and beta.
#define LINES_CGEMM_COPY(K, p, T, M, N)                                  \
  K(p##gemm_incopy, gcopy, T, gemm_ncopy<M, T, 2>)                       \
  K(p##gemm_itcopy, gcopy, T, gemm_tcopy<M, T, 2>)                       \
  K(p##gemm_oncopy, gcopy, T, gemm_ncopy<N, T, 2>)                       \
  K(p##gemm_otcopy, gcopy, T, gemm_tcopy<N, T, 2>)                       \
  K(p##gemm_beta, cbeta, T, cgemm_beta_slot<T>)

// Complex small-matrix permit (it always declines) and kernels; letters
// n 0, t 1, r 2, c 3 on op(A), then op(B). LINES_CSMALL_F: F whether the
// kernels fuse their product pairs (LINES_CSMALL: they do not).
#define LINES_CSMALL_PAIR(K, p, T, x, y, lx, ly, F)                                          \
  K(p##gemm_small_kernel_##x##y, csmall, T, cgemm_small_matrix_beta<T, lx, ly, F>)          \
  K(p##gemm_small_kernel_b0_##x##y, csmall_b0, T, cgemm_small_matrix_b0<T, lx, ly, F>)
#define LINES_CSMALL_ROW(K, p, T, x, lx, F)                                                  \
  LINES_CSMALL_PAIR(K, p, T, x, n, lx, 0, F) LINES_CSMALL_PAIR(K, p, T, x, t, lx, 1, F)     \
  LINES_CSMALL_PAIR(K, p, T, x, r, lx, 2, F) LINES_CSMALL_PAIR(K, p, T, x, c, lx, 3, F)
#define LINES_CSMALL_F(K, p, T, F)                                                           \
  K(p##gemm_small_matrix_permit, cpermit, T, cgemm_small_matrix_permit<T>)                  \
  LINES_CSMALL_ROW(K, p, T, n, 0, F) LINES_CSMALL_ROW(K, p, T, t, 1, F)                     \
  LINES_CSMALL_ROW(K, p, T, r, 2, F) LINES_CSMALL_ROW(K, p, T, c, 3, F)
#define LINES_CSMALL(K, p, T) LINES_CSMALL_F(K, p, T, false)

// A complex precision's GEMM group of the sets on the complex engine (one
// order for every tile, fused where V is) over backend V at panel widths M
// and N: the micro-kernels, packing copies and beta, the small-matrix
// kernels and the SYMM/HEMM copies (kernel/shared/lines/tri.h). The
// micro-kernels return at once at a zero depth and add 0 times the sums at
// a zero alpha (LINES_CPLX_GEMM_GROUP_Z: as Z says).
#define LINES_CPLX_GEMM_GROUP_Z(K, p, T, V, M, N, Z)                     \
  LINES_CGEMM_NR(K, p, T, V, M, N, Z) LINES_CGEMM_COPY(K, p, T, M, N)    \
  LINES_CSMALL(K, p, T) LINES_CSYMM_COPIES(K, p, T, M, N)
#define LINES_CPLX_GEMM_GROUP(K, p, T, V, M, N) \
  LINES_CPLX_GEMM_GROUP_Z(K, p, T, V, M, N, skip_depth)

// 3M products (kernel/shared/gemm3m_kernel.h, gemm3m_copy.h): the
// micro-kernel, the GEMM3M copies and the SYMM3M/HEMM3M copies of each kind
// k (0 b, 1 r, 2 i), at inner width M and outer width N; the micro-kernel
// still updates C at a zero depth (LINES_3M_ZERO_DEPTH: if U is true, else
// it returns at once).
#define LINES_3M_KIND(K, p, T, M, N, k, x)                                        \
  K(p##gemm3m_incopy##k, gcopy, T, gemm3m::gemm3m_icopy<M, T, x, true>)           \
  K(p##gemm3m_itcopy##k, gcopy, T, gemm3m::gemm3m_icopy<M, T, x, false>)          \
  K(p##gemm3m_oncopy##k, gcopy3m, T, gemm3m::gemm3m_ocopy<N, T, x, true>)         \
  K(p##gemm3m_otcopy##k, gcopy3m, T, gemm3m::gemm3m_ocopy<N, T, x, false>)        \
  K(p##symm3m_iucopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, true, false>)    \
  K(p##symm3m_ilcopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, false, false>)   \
  K(p##symm3m_oucopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, true, false>)  \
  K(p##symm3m_olcopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, false, false>) \
  K(p##hemm3m_iucopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, true, true>)     \
  K(p##hemm3m_ilcopy##k, pcopy, T, gemm3m::symm3m_icopy<M, T, x, false, true>)    \
  K(p##hemm3m_oucopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, true, true>)   \
  K(p##hemm3m_olcopy##k, pcopy3m, T, gemm3m::symm3m_ocopy<N, T, x, false, true>)
#define LINES_3M_ZERO_DEPTH(K, p, T, V, M, N, U)                                   \
  K(p##gemm3m_kernel, cgemm_kernel, T, gemm3m::gemm3m_kernel<V, M, N, V::fused, U>) \
  LINES_3M_KIND(K, p, T, M, N, b, 0) LINES_3M_KIND(K, p, T, M, N, r, 1)             \
  LINES_3M_KIND(K, p, T, M, N, i, 2)
#define LINES_3M(K, p, T, V, M, N) LINES_3M_ZERO_DEPTH(K, p, T, V, M, N, true)
