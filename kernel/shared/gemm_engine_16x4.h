// The order of operations of the 16 x 4 single GEMM micro-kernel of the
// AVX-512 targets as a policy of the GEMM engine, for any backend: 16-row and
// 4-column panels, 12-column groups (three panels) read in place as one
// block, every element one fused multiply-add chain from +0.0 over the depth in
// increasing order (no split sums), then C := fma(alpha, sum, C). An
// element's result depends only on its row of A, its column of B, alpha and
// its old value, never on the tile that covers it. A zero alpha (+0.0 or
// -0.0, not NaN) returns before anything is read, so C keeps its values even
// where A or B hold NaN or infinity.
//
// The TRMM kernels run the same tiles over the triangular windows of the
// depth (left: a row tile from row i of height h takes [d + i, K) or
// [0, d + i + h); right: the 4-column panel from column j takes
// [0, j + 4 - d) or [j - d, K), the 2- and 1-column tails likewise), one
// fused chain from +0.0 per element, then C := alpha * sum with C not read
// and alpha not tested.
#pragma once
#include <type_traits>

#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend>
struct policy_16x4_fma {
  using V = Backend;
  static constexpr int MR = 16, NR = 4, group = 12, block = 12;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = true, fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 1;
  static constexpr int prefetch_a = 512;
};

// The GEMM micro-kernel of this order over a 16-lane backend V, written out
// for speed (the tiling never changes a result): the columns in chunks of
// 12 (three 4-column panels), then 8 and 4, then the 2- and 1-column tails;
// in each chunk 32-row tiles (two 16-row panels, 24 sums for 12 columns),
// then one each of 16, 8 (V::half), 4 (its half), 2 and 1 rows (scalar);
// the 32- and 16-row tiles prefetch their C columns before the depth loop.
// The B chunk (12 columns over the depth) is read again by every row tile
// and stays in the first-level cache.
template <class V>
struct kernel_16x4 {
  using T = typename V::elem;
  static_assert(V::width == 16, "16-row panels are one vector");

  // An H x W tile: rows from pa (H/16 panels of 16 rows, or one of H rows),
  // W columns in panels of S (4, 2 or 1) columns at pb, pb + S*k, ...
  template <class B, int H, int W, int S>
  __attribute__((always_inline)) static inline void tile(i64 k, T alpha, const T* pa,
                                                          const T* pb, T* c, i64 ldc) {
    constexpr int NP = (W + S - 1) / S;
    if constexpr (std::is_void_v<B>) {
      T acc[H][W] = {};
      for (i64 t = 0; t < k; ++t)
        for (int j = 0; j < W; ++j) {
          const T b = pb[(j / S) * S * k + t * S + j % S];
          for (int i = 0; i < H; ++i) acc[i][j] = simd::fma_scalar(pa[t * H + i], b, acc[i][j]);
        }
      for (int j = 0; j < W; ++j)
        for (int i = 0; i < H; ++i) c[i + j * ldc] = simd::fma_scalar(alpha, acc[i][j], c[i + j * ldc]);
    } else {
      constexpr int L = B::width, NA = H > L ? H / L : 1;
      static_assert(NA * L == H);
      // A panel u of a 32-row tile starts 16*k values after panel u - 1.
      const T* ap[NA];
      for (int u = 0; u < NA; ++u) ap[u] = pa + u * L * k;
      const T* bp[NP];
      for (int p = 0; p < NP; ++p) bp[p] = pb + p * S * k;
      // The tile's C columns arrive while the depth loop runs (a C block
      // beyond the caches: the kernel 1.07 times as fast).
      if constexpr (H >= 16) {
#pragma GCC unroll 24
        for (int j = 0; j < W; ++j) {
#pragma GCC unroll 2
          for (int u = 0; u < NA; ++u) simd::prefetch(c + j * ldc + u * L);
          simd::prefetch(c + j * ldc + H - 1);
        }
      }
      typename B::reg acc[NA][W];
#pragma GCC unroll 24
      for (int j = 0; j < W; ++j)
#pragma GCC unroll 2
        for (int u = 0; u < NA; ++u) acc[u][j] = B::zero();
#pragma GCC unroll 4
      for (i64 t = 0; t < k; ++t) {
        typename B::reg av[NA];
#pragma GCC unroll 2
        for (int u = 0; u < NA; ++u) av[u] = B::loadu(ap[u] + t * L);
        if constexpr (H >= 16) simd::prefetch(ap[0] + t * L + 128);
#pragma GCC unroll 24
        for (int j = 0; j < W; ++j) {
          const auto bj = B::broadcast(bp[j / S] + t * S + j % S);
#pragma GCC unroll 2
          for (int u = 0; u < NA; ++u) acc[u][j] = B::fma(av[u], bj, acc[u][j]);
        }
      }
      const auto va = B::set1(alpha);
#pragma GCC unroll 24
      for (int j = 0; j < W; ++j)
#pragma GCC unroll 2
        for (int u = 0; u < NA; ++u) {
          T* cc = c + j * ldc + u * L;
          B::storeu(cc, B::fma(va, acc[u][j], B::loadu(cc)));
        }
    }
  }

  // The row tiles of one chunk.
  template <int W, int S>
  __attribute__((noinline)) static void rows(i64 m, i64 k, T alpha, const T* pa, const T* pb,
                                             T* c, i64 ldc) {
    using H8 = typename V::half;
    using H4 = typename H8::half;
    i64 i = 0;
    for (; i + 32 <= m; i += 32) tile<V, 32, W, S>(k, alpha, pa + i * k, pb, c + i, ldc);
    if (i + 16 <= m) tile<V, 16, W, S>(k, alpha, pa + i * k, pb, c + i, ldc), i += 16;
    if (m & 8) tile<H8, 8, W, S>(k, alpha, pa + i * k, pb, c + i, ldc), i += 8;
    if (m & 4) tile<H4, 4, W, S>(k, alpha, pa + i * k, pb, c + i, ldc), i += 4;
    if (m & 2) tile<void, 2, W, S>(k, alpha, pa + i * k, pb, c + i, ldc), i += 2;
    if (m & 1) tile<void, 1, W, S>(k, alpha, pa + i * k, pb, c + i, ldc);
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (m <= 0 || n <= 0 || k <= 0 || alpha == T(0)) return 0;
    i64 j = 0;
    const i64 n4 = n / 4 * 4;
    for (; j + 12 <= n4; j += 12) rows<12, 4>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
    if (j + 8 <= n4) rows<8, 4>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc), j += 8;
    if (j + 4 <= n4) rows<4, 4>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc), j += 4;
    if (n & 2) rows<2, 2>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc), j += 2;
    if (n & 1) rows<1, 1>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
    return 0;
  }
};

template <class Backend>
int gemm_16x4_fma(i64 m, i64 n, i64 k, typename Backend::elem alpha,
                  const typename Backend::elem* pa, const typename Backend::elem* pb,
                  typename Backend::elem* c, i64 ldc) {
  return kernel_16x4<Backend>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

template <class Backend, bool Left, bool Upper>
int trmm_16x4_fma(i64 m, i64 n, i64 k, typename Backend::elem alpha,
                  typename Backend::elem* pa, typename Backend::elem* pb,
                  typename Backend::elem* c, i64 ldc, i64 diag_offset) {
  return engine<policy_16x4_fma<Backend>>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb,
                                                                       c, ldc, diag_offset);
}

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
