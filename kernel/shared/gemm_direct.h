// The direct single-precision product and its predicate: C := A*B on
// row-major operands read in place (A(i, l) = a[i*lda + l], B(l, j) =
// b[l*ldb + j], C(i, j) = c[i*ldc + j]), no alpha, no beta, C overwritten.
// Nothing in the library calls either slot; both are offered in the tables.
//
// direct_v over a 16-float backend V: rows in blocks of 4, then 2, then 1;
// columns in blocks of 64 (four vectors a row), then at most one each of 32,
// 16, 8 (V::half), 4 (its half), 2 and 1 (scalar), then single columns;
// every element one fused multiply-add chain from +0.0 over l = 0 .. K-1 in
// increasing order, stored when the tile is done (K <= 0 stores +0.0). M and
// N are taken as their low 32 bits; M or N not positive writes nothing.
// direct_none, for a set without a direct product, does nothing.
#pragma once
#include <cstdint>
#include <type_traits>

#include "runtime/counts.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace direct {

using i64 = std::int64_t;

// 1 when the direct product is to be preferred: p = M*N*K wrapped in 64
// bits and compared unsigned; above 7340031 no; above 2097151 with N not a
// multiple of 4 no; up to 358400 yes; else yes only on one thread.
inline int performant(i64 m, i64 n, i64 k) {
  const std::uint64_t p = std::uint64_t(m) * std::uint64_t(n) * std::uint64_t(k);
  if (p > 7340031u) return 0;
  if ((n & 3) != 0 && p > 2097151u) return 0;
  if (p <= 358400u) return 1;
  return __atomic_load_n(&blas_cpu_number, __ATOMIC_RELAXED) <= 1 ? 1 : 0;
}

inline void none(i64, i64, i64, const float*, i64, const float*, i64, float*, i64) {}

// An R x C tile at (i, j) on backend B (C a multiple of B's width), or in
// scalar code when B is void.
template <class B, int R, int C>
__attribute__((always_inline)) inline void tile(i64 k, const float* a, i64 lda, const float* b,
                                                i64 ldb, float* c, i64 ldc) {
  if constexpr (std::is_void_v<B>) {
    float s[R][C] = {};
    for (i64 l = 0; l < k; ++l)
      for (int r = 0; r < R; ++r)
        for (int q = 0; q < C; ++q) s[r][q] = simd::fma_scalar(a[r * lda + l], b[l * ldb + q], s[r][q]);
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < C; ++q) c[r * ldc + q] = s[r][q];
  } else {
    constexpr int L = B::width, NV = C / L;
    typename B::reg s[R][NV];
    for (int r = 0; r < R; ++r)
      for (int v = 0; v < NV; ++v) s[r][v] = B::zero();
    for (i64 l = 0; l < k; ++l) {
      typename B::reg bv[NV];
      for (int v = 0; v < NV; ++v) bv[v] = B::loadu(b + l * ldb + v * L);
      for (int r = 0; r < R; ++r) {
        const auto av = B::broadcast(a + r * lda + l);
        for (int v = 0; v < NV; ++v) s[r][v] = B::fma(av, bv[v], s[r][v]);
      }
    }
    for (int r = 0; r < R; ++r)
      for (int v = 0; v < NV; ++v) B::storeu(c + r * ldc + v * L, s[r][v]);
  }
}

// The column blocks of R rows from row i.
template <class V, int R>
inline void row_block(i64 n, i64 k, const float* a, i64 lda, const float* b, i64 ldb, float* c,
                      i64 ldc) {
  using H = typename V::half;
  using Q = typename H::half;
  i64 j = 0;
  for (; j < n / 64 * 64; j += 64) tile<V, R, 64>(k, a, lda, b + j, ldb, c + j, ldc);
  if (j < n / 32 * 32) tile<V, R, 32>(k, a, lda, b + j, ldb, c + j, ldc), j += 32;
  if (j < n / 16 * 16) tile<V, R, 16>(k, a, lda, b + j, ldb, c + j, ldc), j += 16;
  if (j < n / 8 * 8) tile<H, R, 8>(k, a, lda, b + j, ldb, c + j, ldc), j += 8;
  if (j < n / 4 * 4) tile<Q, R, 4>(k, a, lda, b + j, ldb, c + j, ldc), j += 4;
  if (j < n / 2 * 2) tile<void, R, 2>(k, a, lda, b + j, ldb, c + j, ldc), j += 2;
  for (; j < n; ++j) tile<void, R, 1>(k, a, lda, b + j, ldb, c + j, ldc);
}

template <class V>
inline void direct_v(i64 m64, i64 n64, i64 k, const float* a, i64 lda, const float* b, i64 ldb, float* c,
                     i64 ldc) {
  const i64 m = std::int32_t(m64), n = std::int32_t(n64);
  if (m <= 0 || n <= 0) return;
  i64 i = 0;
  for (; i < m / 4 * 4; i += 4) row_block<V, 4>(n, k, a + i * lda, lda, b, ldb, c + i * ldc, ldc);
  if (i < m / 2 * 2) row_block<V, 2>(n, k, a + i * lda, lda, b, ldb, c + i * ldc, ldc), i += 2;
  if (i < m) row_block<V, 1>(n, k, a + i * lda, lda, b, ldb, c + i * ldc, ldc);
}

}  // namespace direct
}  // namespace TESMIRA_KNS
