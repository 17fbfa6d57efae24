// The NEHALEM double micro-kernel: C(0..m-1, 0..n-1) += alpha * PA * PB over
// inner panels 2 rows wide (then one row) and outer panels 8 columns wide
// (then 4, 2, 1 by the bits of n), without fused multiply-add, and its TRMM
// forms over triangular windows (C := alpha * sum, C not read).
//
// Order of operations: every product is rounded, then added. Each element's
// sum over the tile's steps s = 0, 1, ..., len - 1 (U = floor(len / 4)
// unrolled groups of four, then the len mod 4 leftover steps):
//   2 x 8, 2 x 4, 1 x 8: one sum from +0.0 in step order;
//   2 x 2, 2 x 1: sum E of the steps 4t, 4t + 2 and sum O of the steps
//     4t + 1, 4t + 3, both from +0.0 in step order, without the last unrolled
//     step 4U - 1; then O + E, then that step's product, then the leftover
//     steps in order;
//   1 x 4, 1 x 2: sum E of the steps 4t, 4t + 2 and then the leftover steps,
//     sum O of the steps 4t + 1, 4t + 3; E + O;
//   1 x 1: four sums of the steps 4t, 4t + 1, 4t + 2, 4t + 3; q0 = s0 + s2,
//     q1 = s1 + s3, the leftover steps added to q0 in order; q0 + q1.
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM. A
// depth of zero still updates C with alpha * +0.0.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_N_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace nehalem {

using i64 = std::int64_t;

template <class V>
struct dgemm_2x8 {
  using T = double;
  using R = typename V::reg;

  TK_N_INLINE static void put(T* c, T v, T alpha, bool over) {
    *c = over ? alpha * v : *c + alpha * v;
  }

  // One H x W tile over len steps: a holds H values a step, b W values a
  // step, both at the tile's first step.
  template <int H, int W, bool Over>
  TK_N_INLINE static void tile(i64 len, T alpha, const T* a, const T* b, T* c, i64 ldc) {
    const R va = V::set1(alpha);
    if constexpr (H == 2 && W >= 4) {
      // Columns as vectors of the two rows, A loaded, B broadcast.
      R acc[W];
      for (int j = 0; j < W; ++j) acc[j] = V::zero();
      for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc + 2);
      auto step = [&](i64 kk) __attribute__((always_inline)) {
        const R av = V::loadu(a + 2 * kk);
        for (int j = 0; j < W; ++j)
          acc[j] = V::add(acc[j], V::mul(av, V::broadcast(b + W * kk + j)));
      };
      i64 kk = 0;
      for (; kk + 4 <= len; kk += 4) {
        simd::prefetch(reinterpret_cast<const char*>(a + 2 * kk) + 160);
        step(kk);
        step(kk + 1);
        step(kk + 2);
        step(kk + 3);
      }
      for (; kk < len; ++kk) step(kk);
      for (int j = 0; j < W; ++j) {
        const R s = V::mul(acc[j], va);
        T* cc = c + j * ldc;
        V::storeu(cc, Over ? s : V::add(V::loadu(cc), s));
      }
    } else if constexpr (H == 1 && W == 8) {
      // Column pairs, A broadcast.
      R acc[4];
      for (int q = 0; q < 4; ++q) acc[q] = V::zero();
      for (i64 kk = 0; kk < len; ++kk) {
        const R av = V::broadcast(a + kk);
        for (int q = 0; q < 4; ++q) acc[q] = V::add(acc[q], V::mul(av, V::loadu(b + 8 * kk + 2 * q)));
      }
      for (int q = 0; q < 4; ++q) {
        const auto s = V::spill(acc[q]);
        put(c + (2 * q) * ldc, s.t[0], alpha, Over);
        put(c + (2 * q + 1) * ldc, s.t[1], alpha, Over);
      }
    } else if constexpr (H == 2) {
      // 2 x 2 and 2 x 1: even and odd steps apart, the last unrolled step
      // after they are added.
      for (int j = 0; j < 2; ++j) simd::prefetch(c + j * ldc + 2);
      R e[W], o[W];
      for (int j = 0; j < W; ++j) e[j] = o[j] = V::zero();
      auto prod = [&](i64 kk, int j) __attribute__((always_inline)) {
        return V::mul(V::loadu(a + 2 * kk), V::broadcast(b + W * kk + j));
      };
      const i64 u = len / 4;
      for (i64 t = 0; t < u; ++t) {
        const i64 kk = 4 * t;
        simd::prefetch(reinterpret_cast<const char*>(a + 2 * kk) + 160);
        for (int j = 0; j < W; ++j) {
          e[j] = V::add(e[j], prod(kk, j));
          o[j] = V::add(o[j], prod(kk + 1, j));
          e[j] = V::add(e[j], prod(kk + 2, j));
          if (t + 1 < u) o[j] = V::add(o[j], prod(kk + 3, j));
        }
      }
      for (int j = 0; j < W; ++j) {
        R s = V::add(o[j], e[j]);
        if (u > 0) s = V::add(s, prod(4 * u - 1, j));
        for (i64 kk = 4 * u; kk < len; ++kk) s = V::add(s, prod(kk, j));
        if constexpr (Over) {
          V::storeu(c + j * ldc, V::mul(s, va));
        } else {
          const auto v = V::spill(s);
          put(c + j * ldc, v.t[0], alpha, false);
          put(c + j * ldc + 1, v.t[1], alpha, false);
        }
      }
    } else if constexpr (W >= 2) {
      // 1 x 4 and 1 x 2: column pairs, even steps and the leftover ones
      // apart from the odd steps.
      constexpr int NP = W / 2;
      R e[NP], o[NP];
      for (int q = 0; q < NP; ++q) e[q] = o[q] = V::zero();
      auto prod = [&](i64 kk, int q) __attribute__((always_inline)) {
        return V::mul(V::broadcast(a + kk), V::loadu(b + W * kk + 2 * q));
      };
      const i64 u = len / 4;
      for (i64 kk = 0; kk < 4 * u; kk += 4)
        for (int q = 0; q < NP; ++q) {
          e[q] = V::add(e[q], prod(kk, q));
          o[q] = V::add(o[q], prod(kk + 1, q));
          e[q] = V::add(e[q], prod(kk + 2, q));
          o[q] = V::add(o[q], prod(kk + 3, q));
        }
      for (i64 kk = 4 * u; kk < len; ++kk)
        for (int q = 0; q < NP; ++q) e[q] = V::add(e[q], prod(kk, q));
      for (int q = 0; q < NP; ++q) {
        const auto s = V::spill(V::add(e[q], o[q]));
        put(c + (2 * q) * ldc, s.t[0], alpha, Over);
        put(c + (2 * q + 1) * ldc, s.t[1], alpha, Over);
      }
    } else {
      // 1 x 1: lanes (4t, 4t + 1) and (4t + 2, 4t + 3), added after the
      // unrolled steps; the leftover steps into lane 0.
      R x = V::zero(), y = V::zero();
      const i64 u = len / 4;
      for (i64 kk = 0; kk < 4 * u; kk += 4) {
        x = V::add(x, V::mul(V::loadu(a + kk), V::loadu(b + kk)));
        y = V::add(y, V::mul(V::loadu(a + kk + 2), V::loadu(b + kk + 2)));
      }
      const auto v = V::spill(V::add(x, y));
      T q0 = v.t[0];
      for (i64 kk = 4 * u; kk < len; ++kk) q0 = q0 + a[kk] * b[kk];
      put(c, q0 + v.t[1], alpha, Over);
    }
  }

  // The row tiles of one column block W wide whose tile at row i takes the
  // steps [lo(i, h), hi(i, h)).
  template <int W, bool Over, class Win>
  __attribute__((noinline)) static void rows(i64 m, i64 k, T alpha, const T* pa, const T* pb,
                                             T* c, i64 ldc, Win win) {
    i64 i = 0;
    for (; i + 2 <= m; i += 2) {
      if constexpr (W == 8)
        __builtin_prefetch(reinterpret_cast<const char*>(pb + 8 * k) + 64 * (i / 2), 0, 1);
      i64 lo, hi;
      win(i, 2, lo, hi);
      tile<2, W, Over>(hi - lo, alpha, pa + i * k + 2 * lo, pb + W * lo, c + i, ldc);
    }
    if (m & 1) {
      i64 lo, hi;
      win(i, 1, lo, hi);
      tile<1, W, Over>(hi - lo, alpha, pa + i * k + lo, pb + W * lo, c + i, ldc);
    }
  }

  // Column blocks of 8, then 4, 2 and 1; blk(W, j, win) gives the window.
  template <bool Over, class Win>
  static int walk(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                  Win win) {
    if (m <= 0 || n <= 0) return 0;
    i64 j = 0;
    auto block = [&](auto width) {
      constexpr int W = decltype(width)::value;
      const i64 j0 = j;
      rows<W, Over>(m, k, alpha, pa, pb + j0 * k, c + j0 * ldc, ldc,
                    [&](i64 i, int h, i64& lo, i64& hi) { win(i, h, j0, W, lo, hi); });
      j += W;
    };
    for (; j + 8 <= n; ) block(std::integral_constant<int, 8>{});
    if (n & 4) block(std::integral_constant<int, 4>{});
    if (n & 2) block(std::integral_constant<int, 2>{});
    if (n & 1) block(std::integral_constant<int, 1>{});
    return 0;
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (k < 0) k = 0;
    return walk<false>(m, n, k, alpha, pa, pb, c, ldc,
                       [k](i64, int, i64, int, i64& lo, i64& hi) { lo = 0, hi = k; });
  }

  // TRMM. Left (A the triangle, row i meets the diagonal at step i + d): a
  // tile of rows [i, i + h) takes [i + d, K) when Upper, else [0, i + h + d).
  // Right (B the triangle, column j at step j - d): a block of w columns from
  // j takes [0, j + w - d) when Upper, else [j - d, K). Clamped to [0, K).
  template <bool Left, bool Upper>
  static int trmm(i64 m, i64 n, i64 K, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                  i64 d) {
    return walk<true>(m, n, K, alpha, pa, pb, c, ldc,
                      [K, d](i64 i, int h, i64 j, int w, i64& lo, i64& hi) {
                        if constexpr (Left) {
                          lo = Upper ? i + d : 0;
                          hi = Upper ? K : i + h + d;
                        } else {
                          lo = Upper ? 0 : j - d;
                          hi = Upper ? j + w - d : K;
                        }
                        if (lo < 0) lo = 0;
                        if (hi > K) hi = K;
                        if (hi < lo) hi = lo;
                      });
  }
};

template <class V>
inline int dgemm_kernel_2x8(i64 m, i64 n, i64 k, double alpha, const double* pa,
                            const double* pb, double* c, i64 ldc) {
  return dgemm_2x8<V>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}
template <class V, bool Left, bool Upper>
inline int dtrmm_kernel_2x8(i64 m, i64 n, i64 k, double alpha, const double* pa,
                            const double* pb, double* c, i64 ldc, i64 d) {
  return dgemm_2x8<V>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c, ldc, d);
}

}  // namespace nehalem
}  // namespace TESMIRA_KNS

#undef TK_N_INLINE
