// The NEHALEM kernel set (SSE2 and SSE3, no fused multiply-add): which
// template fills which slot, at which widths, one line per slot as in
// kernel/HASWELL/kernels.h. Every product is rounded before it is summed.
#pragma once
#include "kernel/shared/lines/cplx_sse.h"
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tiles_sse.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define NEHALEM_IS_SET ~, NEHALEM

// Panel widths: double inner panels (rows of A) 2 wide and outer panels
// (columns of B) 8 wide; single 4 and 8.
#define NEHALEM_DM 2
#define NEHALEM_DN 8
#define NEHALEM_SM 4
#define NEHALEM_SN 8

// The 128-bit backends: SSE3, and for double SSE2 alone.
#define NEHALEM_V_d simd::sse<double>
#define NEHALEM_V2_d simd::sse2<double>
#define NEHALEM_V_s simd::sse<float>

// Per precision p (scalar T, panel widths M and N):
// GEMM: the micro-kernel of the rules R (one sum in every tile,
// kernel/NEHALEM/gemm_tiles.h); its TRMM forms with the split rules RS. The
// packing copies at widths M and N and the scalar beta that stores a zero
// or NaN beta: LINES_GEMM_COPY_FILL.
#define NEHALEM_GEMM_KERNEL(K, p, T, R, RS)                                          \
  K(p##gemm_kernel, gemm_kernel, T, nehalem::gemm_kernel_of<R>)                     \
  K(p##trmm_kernel_LN, tri_kernel, T, nehalem::trmm_kernel_of<RS, true, true>)      \
  K(p##trmm_kernel_LT, tri_kernel, T, nehalem::trmm_kernel_of<RS, true, false>)     \
  K(p##trmm_kernel_RN, tri_kernel, T, nehalem::trmm_kernel_of<RS, false, true>)     \
  K(p##trmm_kernel_RT, tri_kernel, T, nehalem::trmm_kernel_of<RS, false, false>)
// TRSM kernels on M x N tiles (each tile's solved part summed by the split
// rules RS and taken off the right-hand sides from the panel of the
// unknowns, kernel/NEHALEM/trsm_update.h; the tile's triangle solved in
// scalar code); the TRSM, TRMM and SYMM packing copies at widths M and N.
#define NEHALEM_TRI(K, p, T, M, N, RS)                                         \
  LINES_TRSM_KERNELS_3(K, p, T, nehalem::trsm_elem<RS>, M, N)                  \
  LINES_TRSM_KERNEL(K, p, T, nehalem::trsm_elem<RS>, M, N, RN)                 \
  LINES_TRI_COPIES(K, p, T, M, N, trsm, trsm_copy)                             \
  LINES_TRI_COPIES(K, p, T, M, N, trmm, pcopy)                                 \
  LINES_SYMM_COPIES(K, p, T, M, N)
// The symmetric and general matrix-vector products of the set's order O
// (kernel/shared/l2_sse.h) on V; the rank-1 update through the copy and axpy
// slots of the current table.
#define NEHALEM_LEVEL2(K, p, T, V, O)                                           \
  K(p##gemv_n, gemv, T, l2_sse::gemv_n<V, O>)                                 \
  K(p##gemv_t, gemv, T, l2_sse::gemv_t<V, O>)                                 \
  K(p##symv_U, symv, T, l2_sse::symv_U<V, O>)                                 \
  K(p##symv_L, symv, T, l2_sse::symv_L<V, O>)                                 \
  LINES_GER(K, p, T)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define NEHALEM_D_DSDOT(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::sse2<double>>)
// Double Level 1: the searches, the sum of absolute values, the norm, copy,
// swap, the rotation and the plain sum in groups of four are the shared
// 128-bit family's code; the dot products: the double one
// the two-lane serial order (kernel/shared/l1_dot_2lane.h, without
// fused operations), the float one in 128-bit double lanes; axpy,
// scal and axpby with every product rounded.
#define NEHALEM_D_LEVEL1(K)                                                     \
  LINES_D_SSE2_LEVEL1(K, NEHALEM_V_d)                                            \
  K(ddot_k, dot, double, reduce::dot_2lane<NEHALEM_V2_d>)                        \
  NEHALEM_D_DSDOT(K) \
  K(daxpy_k, l1, double, update::axpy_kv<NEHALEM_V2_d>)                         \
  K(dscal_k, l1, double, update::scal_kv<NEHALEM_V2_d, 8>)                      \
  K(daxpby_k, axpby, double, update::axpby_t<double>)
#define NEHALEM_D_LEVEL2(K) NEHALEM_LEVEL2(K, d, double, NEHALEM_V_d, l2_sse::order_d)
#define NEHALEM_D_RULES nehalem::rules_2x8<NEHALEM_V_d>
#define NEHALEM_D_SPLIT nehalem::split_2x8<NEHALEM_V_d>
#define NEHALEM_D_GEMM_KERNEL(K) NEHALEM_GEMM_KERNEL(K, d, double, NEHALEM_D_RULES, NEHALEM_D_SPLIT)
#define NEHALEM_D_GEMM_COPY(K) LINES_GEMM_COPY_FILL(K, d, double, NEHALEM_DM, NEHALEM_DN)
#define NEHALEM_D_TRI(K) NEHALEM_TRI(K, d, double, NEHALEM_DM, NEHALEM_DN, NEHALEM_D_SPLIT)
// Small-matrix permit (it always declines) and kernels; matrix copy,
// transpose and add; the negating copy at the inner width and the
// row-interchange copy at the outer width.
#define NEHALEM_D_MATCOPY(K) LINES_SMALL(K, d, double) LINES_MATCOPY(K, d, double, NEHALEM_DM, NEHALEM_DN)

// Single Level 1: the searches, the norm, the sum of absolute values, copy,
// swap, scal and the rotation are the shared 128-bit family's code; the plain sum the shared 16-element template on 128-bit vectors;
// the dot product in float over whole blocks of 32 (four 4-lane sums) and
// the rest in double; axpy and axpby with every product rounded.
#define NEHALEM_S_LEVEL1(K)                                                     \
  LINES_L1_SSE_S(K, NEHALEM_V_s)                                                \
  K(ssum_k, reduce, float, reduce::sum_v<NEHALEM_V_s>)                          \
  K(sdot_k, dot, float, sl1::dot_compute_v<NEHALEM_V_s, &reduce::sdot_blocks_4lane_v<NEHALEM_V_s>>) \
  K(saxpy_k, l1, float, update::axpy_kv<NEHALEM_V_s>)                           \
  K(saxpby_k, axpby, float, update::axpby_t<float>)
#define NEHALEM_S_LEVEL2(K) NEHALEM_LEVEL2(K, s, float, NEHALEM_V_s, l2_sse::order_s)
#define NEHALEM_S_RULES nehalem::rules_4x8<NEHALEM_V_s>
#define NEHALEM_S_SPLIT nehalem::split_4x8<NEHALEM_V_s>
#define NEHALEM_S_GEMM_KERNEL(K) NEHALEM_GEMM_KERNEL(K, s, float, NEHALEM_S_RULES, NEHALEM_S_SPLIT)
// The copies and beta; the direct product does nothing and its predicate is
// the shared one.
#define NEHALEM_S_GEMM_COPY(K)                                                 \
  LINES_GEMM_COPY_FILL(K, s, float, NEHALEM_SM, NEHALEM_SN)                       \
  K(sgemm_direct, direct, float, direct::none)                                 \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)
#define NEHALEM_S_TRI(K) NEHALEM_TRI(K, s, float, NEHALEM_SM, NEHALEM_SN, NEHALEM_S_SPLIT)
#define NEHALEM_S_MATCOPY(K) LINES_SMALL(K, s, float) LINES_MATCOPY(K, s, float, NEHALEM_SM, NEHALEM_SN)

// ---------------------------------------------------------------- complex

// Single complex: panels 2 (rows of A) and 4 (columns of B) wide, the 3M
// product's real panels 4 and 8; double complex: panels 1 and 4, the 3M
// panels 2 and 8. Every complex kernel runs on the 128-bit backends without
// fused operations (NEHALEM_V_s, NEHALEM_V_d).
#define NEHALEM_CM 2
#define NEHALEM_CN 4
#define NEHALEM_C3M_M 4
#define NEHALEM_C3M_N 8
#define NEHALEM_ZM 1
#define NEHALEM_ZN 4
#define NEHALEM_Z3M_M 2
#define NEHALEM_Z3M_N 8

// Level 1: the searches, sums, norms, copy, swap, rotations and axpby of
// the shared complex templates; double complex's scal SANDYBRIDGE's (the
// full product for every non-zero alpha, its real part re*ar + im*(0 - ai));
// axpy of both precisions, single complex's scal and the dot products of
// both in the orders their vectors' places select (kernel/shared/cl1_sse.h;
// never split among threads).
#define NEHALEM_C_LEVEL1(K) LINES_CPLX_LEVEL1_C_SSE(K, NEHALEM_V_s, false)
#define NEHALEM_Z_LEVEL1(K) \
  LINES_CPLX_LEVEL1_Z_SSE(K, NEHALEM_V_d, false, zl1::scal_full_from_zero<NEHALEM_V_d>)
// Level 2: the scalar gemv in its eight letters (kernel/shared/
// cgemv_scalar.h) in row blocks of 2048 (single, the conjugated alpha
// step's imaginary part a difference subtracted) and 1024 (double); the
// symmetric, Hermitian and rank-1 kernels through the copy, gemv and axpy
// slots.
#define NEHALEM_C_LEVEL2(K) LINES_CGEMV_SCALAR(K, c, float, 2048, true) LINES_CPLX_SYMV_GER_C(K, false)
#define NEHALEM_Z_LEVEL2(K) LINES_CGEMV_SCALAR(K, z, double, 1024, false) LINES_CPLX_SYMV_GER_Z(K)
// Level 3: the complex GEMM engine without fused operations (single 2 x 4,
// double 1 x 4), one order for every tile, its copies, beta, small-matrix,
// SYMM/HEMM, TRSM and TRMM copies, the TRSM kernels summing each tile's
// solved part themselves (kernel/shared/ctrsm_own.h: single complex every
// kernel, one set of sums a tile; double complex the left ones, the 1 x 1
// tile's sums split; the double right ones through the GEMM slots, whose one
// order keeps a row's bits independent of the tile it falls in), the TRMM
// tiles on the same backend (the shared groups); matrix copies; the 3M
// products. The micro-kernels take one panel of columns a group (GP
// 1) and RT row panels a tile, so that the accumulators stay in the sixteen
// registers: single 6 x 4 (three A registers share each B value broadcast,
// a shuffle on this class), double 1 x 4 (its 2 x 4 and 1 x 8 tiles spill).
// Every tile is computed and stored at a zero depth or a zero alpha too.
#define NEHALEM_CPLX_GEMM(K, p, T, V, M, N, GP, RT, XK)                                \
  LINES_CGEMM_FULL(K, p, T, V, M, N, false, GP, RT, XK, update) LINES_CGEMM_COPY(K, p, T, M, N) \
  LINES_CSMALL(K, p, T) LINES_CSYMM_COPIES(K, p, T, M, N)
#define NEHALEM_C_GEMM(K) NEHALEM_CPLX_GEMM(K, c, float, NEHALEM_V_s, NEHALEM_CM, NEHALEM_CN, 1, 3, 0)
#define NEHALEM_C_TRI(K)                                               \
  LINES_CTRI_GROUP_E(K, c, float, NEHALEM_V_s, NEHALEM_CM, NEHALEM_CN, \
                     ctrsm_own::nehalem_c<NEHALEM_V_s>, ctrsm_own::nehalem_c<NEHALEM_V_s>)
#define NEHALEM_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, NEHALEM_CM, NEHALEM_CN)
#define NEHALEM_C_3M(K) LINES_3M(K, c, float, NEHALEM_V_s, NEHALEM_C3M_M, NEHALEM_C3M_N)
#define NEHALEM_Z_GEMM(K) NEHALEM_CPLX_GEMM(K, z, double, NEHALEM_V_d, NEHALEM_ZM, NEHALEM_ZN, 1, 1, 0)
#define NEHALEM_Z_TRI(K)                                                \
  LINES_CTRI_GROUP_E(K, z, double, NEHALEM_V_d, NEHALEM_ZM, NEHALEM_ZN, \
                     ctrsm_own::nehalem_z<NEHALEM_V_d>, cplx_elem<double>)
#define NEHALEM_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, NEHALEM_ZM, NEHALEM_ZN)
#define NEHALEM_Z_3M(K) LINES_3M(K, z, double, NEHALEM_V_d, NEHALEM_Z3M_M, NEHALEM_Z3M_N)

// Every slot the set fills, per precision, and the table's unrolls (m, n,
// mn) of each.
#define NEHALEM_LINES_d(K)                                                     \
  NEHALEM_D_LEVEL1(K) NEHALEM_D_LEVEL2(K) NEHALEM_D_GEMM_KERNEL(K)             \
  NEHALEM_D_GEMM_COPY(K) NEHALEM_D_TRI(K) NEHALEM_D_MATCOPY(K)
#define NEHALEM_LINES_s(K)                                                     \
  NEHALEM_S_LEVEL1(K) NEHALEM_S_LEVEL2(K) NEHALEM_S_GEMM_KERNEL(K)             \
  NEHALEM_S_GEMM_COPY(K) NEHALEM_S_TRI(K) NEHALEM_S_MATCOPY(K)
#define NEHALEM_LINES_c(K)                                                     \
  NEHALEM_C_LEVEL1(K) NEHALEM_C_LEVEL2(K) NEHALEM_C_GEMM(K) NEHALEM_C_TRI(K)   \
  NEHALEM_C_MATCOPY(K) NEHALEM_C_3M(K)
#define NEHALEM_LINES_z(K)                                                     \
  NEHALEM_Z_LEVEL1(K) NEHALEM_Z_LEVEL2(K) NEHALEM_Z_GEMM(K) NEHALEM_Z_TRI(K)   \
  NEHALEM_Z_MATCOPY(K) NEHALEM_Z_3M(K)
#define NEHALEM_UNROLLS_d(X) X(d, NEHALEM_DM, NEHALEM_DN, 8)
#define NEHALEM_UNROLLS_s(X) X(s, NEHALEM_SM, NEHALEM_SN, 8)
#define NEHALEM_UNROLLS_c(X) \
  X(c, NEHALEM_CM, NEHALEM_CN, 4) X(c3m, NEHALEM_C3M_M, NEHALEM_C3M_N, 8)
#define NEHALEM_UNROLLS_z(X) \
  X(z, NEHALEM_ZM, NEHALEM_ZN, 4) X(z3m, NEHALEM_Z3M_M, NEHALEM_Z3M_N, 8)
