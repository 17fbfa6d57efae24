// The 16-row tiles of the right-side TRMM kernels of the 16 x 2 layout
// (packed A in 16-row panels, the triangle in 2-column panels), several
// column pairs a tile.
//
// Column pair v of a call takes the steps of its own window: [0, lim[v])
// when Upper, else [lim[v], K), lim never decreasing along the pairs. Every
// element is the plain fused chain from +0.0 over its pair's window in
// increasing steps, then C := alpha * sum, C not read: the sums of the
// engine's 16 x 2 tiles over the same windows (its 16-row tiles split no
// sums), here with the pairs of up to twelve columns side by side. A step
// updates only the pairs whose window holds it, so the tile runs in phases:
// Upper, the steps below every window's end with all pairs, then after each
// pair's end without it; else the steps from each pair's start with the
// pairs started so far. A pair never reads a step outside its window.
#pragma once
#include <utility>

#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

// The GEMM kernel's walk (gemm_engine_16x2.h), whose prefetch cursor the
// tiles share.
template <class Backend> struct walk_16x2;

template <class Backend>
struct trmm_right_16x2 {
  using V = Backend;
  using T = typename V::elem;
  using R = typename V::reg;
  static_assert(V::width == 8, "16-row tiles of two vectors");

  // Speed only: the next group's packed triangle, one line every four
  // steps, as the GEMM kernel's groups ask for theirs.
  using cursor = typename walk_16x2<Backend>::prefetch_cursor;

  // RT 16-row tiles (A panels tile_step apart) by NP pairs (q[v]: pair v's
  // panel at step 0).
  template <bool Upper, int NP, int RT>
  __attribute__((always_inline)) static void tile(i64 K, T alpha, const T* a, i64 tile_step,
                                                  const T* const (&q)[NP], const i64 (&lim)[NP],
                                                  T* c, i64 ldc, cursor& next_b) {
    constexpr int W = 2 * NP, NA = 2 * RT;
    R acc[W][NA];
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) acc[j][u] = V::zero();
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < RT; ++r) {
        __builtin_prefetch(c + j * ldc + 16 * r, 1, 3);
        __builtin_prefetch(c + j * ldc + 16 * r + 15, 1, 3);
      }
    // One step s of the pairs [F0, F1).
    auto step = [&]<int F0, int F1>(i64 s) __attribute__((always_inline)) {
      R av[NA];
      for (int r = 0; r < RT; ++r) {
        av[2 * r] = V::loadu(a + r * tile_step + 16 * s);
        av[2 * r + 1] = V::loadu(a + r * tile_step + 16 * s + 8);
      }
      for (int j = 2 * F0; j < 2 * F1; ++j) {
        const R bj = V::broadcast(q[j / 2] + 2 * s + j % 2);
        for (int u = 0; u < NA; ++u) acc[j][u] = V::fma(av[u], bj, acc[j][u]);
      }
    };
    // The steps [from, to) of the pairs [F0, F1), four a pass.
    auto run = [&]<int F0, int F1>(i64 from, i64 to) __attribute__((always_inline)) {
      i64 s = from;
      for (; s + 4 <= to; s += 4) {
        next_b.next();
        step.template operator()<F0, F1>(s);
        step.template operator()<F0, F1>(s + 1);
        step.template operator()<F0, F1>(s + 2);
        step.template operator()<F0, F1>(s + 3);
      }
      for (; s < to; ++s) step.template operator()<F0, F1>(s);
    };
    if constexpr (Upper) {
      [&]<int... F>(std::integer_sequence<int, F...>) __attribute__((always_inline)) {
        i64 from = 0;
        ((run.template operator()<F, NP>(from, lim[F]), from = lim[F]), ...);
      }(std::make_integer_sequence<int, NP>{});
    } else {
      auto end_of = [&](int f) { return f + 1 < NP ? lim[f + 1] : K; };
      [&]<int... F>(std::integer_sequence<int, F...>) __attribute__((always_inline)) {
        (run.template operator()<0, F + 1>(lim[F], end_of(F)), ...);
      }(std::make_integer_sequence<int, NP>{});
    }
    const R va = V::set1(alpha);
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) V::storeu(c + j * ldc + 8 * u, V::mul(va, acc[j][u]));
  }

  // The pairs [F, F + H) of a group over the row pairs [0, pairs).
  template <bool Upper, int F, int H, int NP>
  __attribute__((always_inline)) static void part(i64 pairs, i64 K, T alpha, const T* pa,
                                                  const T* const (&q)[NP], const i64 (&lim)[NP],
                                                  T* c, i64 ldc, cursor& next_b) {
    const T* qh[H];
    i64 lh[H];
    for (int v = 0; v < H; ++v) qh[v] = q[F + v], lh[v] = lim[F + v];
    for (i64 r = 0; r < pairs; r += 32)
      tile<Upper, H, 2>(K, alpha, pa + r * K, 16 * K, qh, lh, c + r + 2 * F * ldc, ldc, next_b);
  }

  // One group of NP pairs over the m rows (a multiple of 16): pairs of
  // 16-row tiles (in parts of up to three column pairs, as the GEMM kernel's
  // groups), then a single 16-row tile over all NP pairs.
  template <bool Upper, int NP>
  __attribute__((noinline)) static void group(i64 m, i64 K, T alpha, const T* pa, const T* pb,
                                              const i64 (&lim)[NP], T* c, i64 ldc,
                                              cursor next_b) {
    const T* q[NP];
    for (int v = 0; v < NP; ++v) q[v] = pb + v * 2 * K;
    const i64 pairs = m / 32 * 32;
    if constexpr (NP <= 3) {
      part<Upper, 0, NP>(pairs, K, alpha, pa, q, lim, c, ldc, next_b);
    } else if constexpr (NP == 4) {
      part<Upper, 0, 2>(pairs, K, alpha, pa, q, lim, c, ldc, next_b);
      part<Upper, 2, 2>(pairs, K, alpha, pa, q, lim, c, ldc, next_b);
    } else {
      part<Upper, 0, 3>(pairs, K, alpha, pa, q, lim, c, ldc, next_b);
      part<Upper, 3, NP - 3>(pairs, K, alpha, pa, q, lim, c, ldc, next_b);
    }
    for (i64 i = pairs; i + 16 <= m; i += 16)
      tile<Upper, NP, 1>(K, alpha, pa + i * K, 16 * K, q, lim, c + i, ldc, next_b);
  }

  // Rows [0, m) (a multiple of 16) by the column pairs [0, n) (n even) of
  // a right TRMM call, the triangle's column j meeting the diagonal at step
  // j - d; groups of twelve columns, then one of the pairs left.
  template <bool Upper>
  static void run(i64 m, i64 n, i64 K, i64 d, T alpha, const T* pa, const T* pb, T* c,
                  i64 ldc) {
    const char* const b_end = reinterpret_cast<const char*>(pb + n * K);
    for (i64 j = 0; j < n; j += 12) {
      const i64 np = n - j < 12 ? (n - j) / 2 : 6;
      i64 lim[6];
      for (i64 v = 0; v < np; ++v) {
        i64 x = Upper ? j + 2 * v + 2 - d : j + 2 * v - d;
        lim[v] = x < 0 ? 0 : x > K ? K : x;
      }
      const cursor next_b{reinterpret_cast<const char*>(pb + (j + 12) * K), b_end};
      const T* p = pb + j * K;
      T* cj = c + j * ldc;
      auto go = [&]<int NP>() {
        i64 l[NP];
        for (int v = 0; v < NP; ++v) l[v] = lim[v];
        group<Upper, NP>(m, K, alpha, pa, p, l, cj, ldc, next_b);
      };
      switch (np) {
        case 6: go.template operator()<6>(); break;
        case 5: go.template operator()<5>(); break;
        case 4: go.template operator()<4>(); break;
        case 3: go.template operator()<3>(); break;
        case 2: go.template operator()<2>(); break;
        case 1: go.template operator()<1>(); break;
        default: break;
      }
    }
  }
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
