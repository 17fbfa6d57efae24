// Binding lines of the 128-bit real GEMM, TRMM and TRSM kernels without
// fused multiply-add on the tile walk (kernel/shared/gemm_tiles_sse.h,
// gemm_tiles_sse_trsm.h) and of the plain packing copies beside them, for
// precision p (scalar T, panel widths M and N). The policy comes last (it
// may hold commas).
#pragma once
#include "kernel/shared/lines/tri.h"

// The packing copies at widths M and N and the beta that stores a zero or
// NaN beta (kernel/shared/gemm_beta_fill.h).
#define LINES_GEMM_COPY_FILL(K, p, T, M, N)                                    \
  K(p##gemm_incopy, gcopy, T, gemm_ncopy<M, T>)                                \
  K(p##gemm_itcopy, gcopy, T, gemm_tcopy<M, T>)                                \
  K(p##gemm_oncopy, gcopy, T, gemm_ncopy<N, T>)                                \
  K(p##gemm_otcopy, gcopy, T, gemm_tcopy<N, T>)                                \
  K(p##gemm_beta, beta, T, gemm_beta_fill<T>)

// The TRMM kernels of the tile walk with the policy given, and the GEMM
// kernel before them.
#define LINES_TILES_SSE_TRMM(K, p, T, ...)                                     \
  K(p##trmm_kernel_LN, tri_kernel, T, tiles_sse::trmm_kernel_of<__VA_ARGS__, true, true>)   \
  K(p##trmm_kernel_LT, tri_kernel, T, tiles_sse::trmm_kernel_of<__VA_ARGS__, true, false>)  \
  K(p##trmm_kernel_RN, tri_kernel, T, tiles_sse::trmm_kernel_of<__VA_ARGS__, false, true>)  \
  K(p##trmm_kernel_RT, tri_kernel, T, tiles_sse::trmm_kernel_of<__VA_ARGS__, false, false>)
#define LINES_TILES_SSE_GEMM(K, p, T, ...)                                     \
  K(p##gemm_kernel, gemm_kernel, T, tiles_sse::gemm_kernel_of<__VA_ARGS__>)   \
  LINES_TILES_SSE_TRMM(K, p, T, __VA_ARGS__)
// The same with the TRMM kernels on a policy PM of their own (P and PM
// names without commas).
#define LINES_TILES_SSE_GEMM_TRMM(K, p, T, P, PM)                              \
  K(p##gemm_kernel, gemm_kernel, T, tiles_sse::gemm_kernel_of<P>)             \
  LINES_TILES_SSE_TRMM(K, p, T, PM)

// The TRSM kernels on the tile walk with the policy given, each with the
// policy's prefetches for that kernel (tiles_sse::trsm_policy): every
// tile's right-hand sides from the panel of the unknowns, its solved part
// summed in the policy's tile order and taken off, its own triangle solved
// with rounded updates; and the TRSM, TRMM and SYMM copies.
#define LINES_TRI_SSE(K, p, T, M, N, ...)                                      \
  K(p##trsm_kernel_LN, tri_kernel, T,                                          \
    tiles_sse::trsm_kernel_of<tiles_sse::trsm_policy<__VA_ARGS__, tiles_sse::solve_ln>, true, false>) \
  K(p##trsm_kernel_LT, tri_kernel, T,                                          \
    tiles_sse::trsm_kernel_of<tiles_sse::trsm_policy<__VA_ARGS__, tiles_sse::solve_lt>, true, true>) \
  K(p##trsm_kernel_RN, tri_kernel, T,                                          \
    tiles_sse::trsm_kernel_of<tiles_sse::trsm_policy<__VA_ARGS__, tiles_sse::solve_rn>, false, true>) \
  K(p##trsm_kernel_RT, tri_kernel, T,                                          \
    tiles_sse::trsm_kernel_of<tiles_sse::trsm_policy<__VA_ARGS__, tiles_sse::solve_rt>, false, false>) \
  LINES_TRI_COPIES(K, p, T, M, N, trsm, trsm_copy)                             \
  LINES_TRI_COPIES(K, p, T, M, N, trmm, pcopy)                                 \
  LINES_SYMM_COPIES(K, p, T, M, N)
