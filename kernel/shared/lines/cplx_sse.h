// Binding lines of the complex kernels on 128-bit vectors without fused
// operations: the Level-1 kernels whose orders follow where the vectors lie
// (kernel/shared/cl1_sse.h), the scalar gemv (kernel/shared/cgemv_scalar.h)
// and the complex GEMM engine's micro-kernels with their copies.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/tri.h"

// Single-complex Level 1: the searches, sums, norm, copy, swap, rotation
// and axpby of the shared complex templates on V, the index searches'
// hits U (kernel/shared/zl1.h); axpy, scal and the dot products of
// kernel/shared/cl1_sse.h (never split among threads).
#define LINES_CPLX_LEVEL1_C_SSE(K, V, U)                                       \
  LINES_CPLX_LEVEL1_C_REST_HITS(K, V, U)                                       \
  K(cdotu_k, cdot, float, cl1_sse::cdot<false, V>)                             \
  K(cdotc_k, cdot, float, cl1_sse::cdot<true, V>)                              \
  K(caxpy_k, cl1, float, cl1_sse::caxpy<false>)                                \
  K(caxpyc_k, cl1, float, cl1_sse::caxpy<true>)                                \
  K(cscal_k, cl1, float, cl1_sse::cscal)
// Double-complex Level 1: the shared complex templates on V with the
// searches' form P and the scal given last; the dot products and axpy of
// kernel/shared/cl1_sse.h.
#define LINES_CPLX_LEVEL1_Z_SSE(K, V, P, ...)                                  \
  LINES_CPLX_LEVEL1_Z_FORMS(K, V, P, __VA_ARGS__)                              \
  K(zdotu_k, cdot, double, cl1_sse::zdot<false>)                               \
  K(zdotc_k, cdot, double, cl1_sse::zdot<true>)                                \
  K(zaxpy_k, cl1, double, cl1_sse::zaxpy<false>)                               \
  K(zaxpyc_k, cl1, double, cl1_sse::zaxpy<true>)

// The scalar gemv in its eight letters (kernel/shared/cgemv_scalar.h) in row
// blocks of NB; Sub: the conjugated alpha step's imaginary part a
// difference subtracted.
#define LINES_CGEMV_SCALAR(K, p, T, NB, Sub)                                   \
  K(p##gemv_n, cgemv, T, cgemv_scalar::cgemv_n<T, NB, false, false, Sub>)      \
  K(p##gemv_t, cgemv, T, cgemv_scalar::cgemv_t<T, NB, false, false, Sub>)      \
  K(p##gemv_r, cgemv, T, cgemv_scalar::cgemv_n<T, NB, true, false, Sub>)       \
  K(p##gemv_c, cgemv, T, cgemv_scalar::cgemv_t<T, NB, true, false, Sub>)       \
  K(p##gemv_o, cgemv, T, cgemv_scalar::cgemv_n<T, NB, true, true, Sub>)        \
  K(p##gemv_u, cgemv, T, cgemv_scalar::cgemv_t<T, NB, true, true, Sub>)        \
  K(p##gemv_s, cgemv, T, cgemv_scalar::cgemv_n<T, NB, false, true, Sub>)       \
  K(p##gemv_d, cgemv, T, cgemv_scalar::cgemv_t<T, NB, false, true, Sub>)

// The complex GEMM micro-kernels in their four letters: the complex engine
// at inner width M and outer width N without fused operations, B expanded
// up to depth XK, column groups of GP panels, main tiles of RT row panels
// and the depth loop as written (the compiler's unrolling of it spills sums
// to the stack or copies them between registers on SSE's sixteen), the
// engine's prefetch hooks HI (cgemm_engine::no_hints: its own prefetches).
// The grouping sets the tiles only, never an element's order. Every tile is
// computed and stored at a zero depth or a zero alpha too.
#define LINES_CGEMM_SSE_LETTER(K, p, x, T, V, M, L, N, GP, RT, XK, HI) \
  K(p##gemm_kernel_##x, cgemm_kernel, T,                              \
    cgemm_engine::cgemm_kernel<V, M, L, N, false, GP, RT, XK, 1, HI, 1, \
                               cgemm_engine::zero_calls::update>)
#define LINES_CGEMM_SSE(K, p, T, V, M, N, GP, RT, XK, HI)          \
  LINES_CGEMM_SSE_LETTER(K, p, n, T, V, M, 0, N, GP, RT, XK, HI)   \
  LINES_CGEMM_SSE_LETTER(K, p, l, T, V, M, 1, N, GP, RT, XK, HI)   \
  LINES_CGEMM_SSE_LETTER(K, p, r, T, V, M, 2, N, GP, RT, XK, HI)   \
  LINES_CGEMM_SSE_LETTER(K, p, b, T, V, M, 3, N, GP, RT, XK, HI)
// The same with their packing copies, beta, small-matrix kernels and
// SYMM/HEMM copies at widths M and N.
#define LINES_CGEMM_SSE_GROUP(K, p, T, V, M, N, GP, RT, XK, HI)                \
  LINES_CGEMM_SSE(K, p, T, V, M, N, GP, RT, XK, HI)                            \
  LINES_CGEMM_COPY(K, p, T, M, N)                                              \
  LINES_CSMALL(K, p, T) LINES_CSYMM_COPIES(K, p, T, M, N)
