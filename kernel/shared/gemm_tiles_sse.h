// A tile walk for 128-bit micro-kernels without fused multiply-add, on the
// GEMM engine's tiles: C(0..m-1, 0..n-1) += alpha * PA * PB over inner
// panels MR rows wide and outer panels NR columns wide (then one panel of
// each narrower width the bits of m and n call for), and their TRMM forms
// over each tile's window of steps (C := alpha * sum, C not read). Column
// blocks left to right, each walking the row tiles top to bottom from PA
// again. A policy P gives the tile orders and the prefetches; the sets'
// policies derive from policy_4x4 or policy_8x4 below and replace what
// they change.
//
// Order of operations of policy_4x4 (policy_8x4 below): every product
// rounded, then added; each element's sum over its tile's steps from the
// window's first step, in chunks of 8 and then the k mod 8 single steps:
//   4 x 4, 2 x 4, 1 x 4, 4 x 2: one sum in step order;
//   2 x 2, 4 x 1: even and odd steps of the chunks apart, the single steps
//                 into the even sum; even + odd;
//   1 x 2, 2 x 1: four sums by step mod 4, the single steps into s0;
//                 (s0 + s1) + (s2 + s3);
//   1 x 1:        the same four sums, (s0 + s2) + (s1 + s3).
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM. A
// depth of zero still updates C with alpha * +0.0.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemm_engine.h"
#include "kernel/shared/simd/upper_state.h"

namespace TESMIRA_KNS {
namespace tiles_sse {
using i64 = std::int64_t;

// Prefetches into the second cache level and beyond, the third, and
// non-temporal.
__attribute__((always_inline)) inline void hint_l2(const char* p) { __builtin_prefetch(p, 0, 2); }
__attribute__((always_inline)) inline void hint_l3(const char* p) { __builtin_prefetch(p, 0, 1); }
__attribute__((always_inline)) inline void hint_nta(const char* p) { __builtin_prefetch(p, 0, 0); }

// The four TRSM kernels (solve_ln: left, last row first; solve_lt: left,
// first row first; solve_rn: right, first column first; solve_rt: right,
// last column first).
enum solve : int { solve_ln, solve_lt, solve_rn, solve_rt };

// A TRSM kernel's prefetch hooks, none by default (a policy's trsm_hints<S>
// derives from this and replaces what its kernels prefetch).
struct no_trsm_hints {
  static constexpr int a_every = 0;
  static void a_hint(const char*) {}
  template <int W, class T>
  static void c_hint(const T*, i64) {}
  static constexpr int b_step(int) { return 0; }
  template <int W>
  static void b_before(const char*) {}
  template <int W>
  static void b_after(const char*) {}
  static void expand_hint(const char*, const char*) {}
  static void next_panel_hint(const char*, i64, i64, i64) {}
  template <int H, int W>
  static void a_tile_hint(const char*, i64) {}
};

// P with the prefetching of its TRSM kernel S (P::trsm_hints<S>) in place
// of the GEMM tiles' (speed only: no result depends on it).
template <class P, int S>
struct trsm_policy : P {
  using H = typename P::template trsm_hints<S>;
  static constexpr int a_every = H::a_every;
  static void a_hint(const char* p) { H::a_hint(p); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    H::template c_hint<W>(c, ldc);
  }
  static constexpr int b_step(int w) { return H::b_step(w); }
  template <int W>
  static void b_before(const char* q) {
    H::template b_before<W>(q);
  }
  template <int W>
  static void b_after(const char* q) {
    H::template b_after<W>(q);
  }
  static void expand_hint(const char* from, const char* to) { H::expand_hint(from, to); }
  static void next_panel_hint(const char* next, i64 h, i64 w, i64 t) {
    H::next_panel_hint(next, h, w, t);
  }
  template <int H_, int W>
  static void a_tile_hint(const char* p, i64 kk) {
    H::template a_tile_hint<H_, W>(p, kk);
  }
};

template <class Backend>
struct policy_4x4 {
  using V = Backend;
  static constexpr int MR = 4, NR = 4, group = 4, block = 4;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = false, fused_update = false;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int h, int w) {
    if (h * w >= 8 || (h == 1 && w == 4)) return 1;
    return h * w == 4 ? 2 : 4;
  }
  static constexpr int split_group = 8;
  static constexpr bool sums_apart(int h, int w) { return h == 1 && w == 1; }
  static constexpr bool zero_depth_update = true;
  static constexpr bool columns_first = true;
  // Prefetching of the tiles of MR rows (no result depends on it; the
  // engine's own prefetches are off): A at the second cache level 1560
  // bytes past the A values of every fourth step (1560 and 1688 bytes past
  // a chunk of 8); C non-temporal in each column before the depth loop, at
  // byte 24 of a 4 x 4 tile and byte 32 of 4 x 2 and 4 x 1; the B panel
  // after the column block's own from its start, 64 bytes a 4 x 4 tile and
  // 32 bytes a 4 x 2.
  static constexpr int prefetch_a = 0;
  static constexpr bool prefetch_c = false;
  static constexpr int a_every = 4;
  static void a_hint(const char* p) { hint_l2(p + 1560); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j) hint_nta(reinterpret_cast<const char*>(c + j * ldc) + (W == 4 ? 24 : 32));
  }
  static constexpr int b_step(int w) { return w == 4 ? 64 : w == 2 ? 32 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W >= 2) simd::prefetch(q);
  }
  template <int W>
  static void b_after(const char*) {}
  // The expansion of four-lane tiles' B steps (none here).
  static void expand_hint(const char*, const char*) {}
  // The TRSM kernels' own prefetching (trsm_policy below): A as above; the
  // tile's output columns non-temporal, at the 32 bytes the tile writes (LN)
  // or the 32 after them; in LN, LT and RN the packed panel after the
  // column block's, from its start on, 64 bytes a 4 x 4 tile and 32 a 4 x 2
  // (RT, whose blocks run backward, none).
  template <int S>
  struct trsm_hints : no_trsm_hints {
    static constexpr int a_every = 4;
    static void a_hint(const char* p) { policy_4x4::a_hint(p); }
    template <int W, class T>
    static void c_hint(const T* c, i64 ldc) {
      for (int j = 0; j < W; ++j) hint_nta(reinterpret_cast<const char*>(c + j * ldc) + (S == solve_ln ? 0 : 32));
    }
    static void next_panel_hint(const char* next, i64 h, i64 w, i64 t) {
      if constexpr (S != solve_rt)
        if (h == MR && w >= 2) simd::prefetch(next + t * (w == 4 ? 64 : 32));
    }
  };
};

// policy_8x4: inner panels 8 rows, outer panels 4 columns, chunks of 8
// (16 in the 2 x 1 tile):
//   8 x 4, 4 x 4, 8 x 2: one sum in step order;
//   2 x 4, 1 x 4, 4 x 2, 2 x 2, 1 x 2, 8 x 1, 4 x 1: even and odd steps of
//                 the chunks apart, the single steps into the even sum;
//   2 x 1: eight sums by step mod 8 over chunks of 16, the single steps
//                 into P0; ((P0 + P2) + (P4 + P6)) + ((P1 + P3) + (P5 + P7));
//   1 x 1: four sums by step mod 4, (P0 + P1) + (P2 + P3).
template <class Backend>
struct policy_8x4 {
  using V = Backend;
  static constexpr int MR = 8, NR = 4, group = 4, block = 4;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = false, fused_update = false;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int h, int w) {
    if (h * w >= 16) return 1;
    if (w == 1 && h <= 2) return h == 2 ? 8 : 4;
    return 2;
  }
  static constexpr int split_group = 8;
  static constexpr int split_group_of(int h, int w) { return h == 2 && w == 1 ? 16 : 8; }
  static constexpr bool zero_depth_update = true;
  static constexpr bool columns_first = true;
  // Prefetching (no result depends on it): A 1280 bytes past the A values
  // of every fourth step of an 8-row tile (every 128 bytes); C non-temporal
  // 32 bytes into each column of an 8 x 4 and 8 x 1 tile, at the third
  // level 16 bytes into each column of an 8 x 2; the next B panel at two
  // places 32 bytes apart, the first 448 bytes past the block's own panel,
  // 64 bytes on per 8 x 4 tile; the B expansion 448 bytes ahead in the
  // panel and 512 bytes ahead in the copy (second level), every fourth step.
  static constexpr int prefetch_a = 0;
  static constexpr bool prefetch_c = false;
  static constexpr int a_every = 4;
  static void a_hint(const char* p) { simd::prefetch(p + 1280); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j) {
      const char* q = reinterpret_cast<const char*>(c + j * ldc);
      if constexpr (W == 2)
        hint_l3(q + 16);
      else
        hint_nta(q + 32);
    }
  }
  static constexpr int b_step(int w) { return w == 4 ? 64 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W == 4) simd::prefetch(q + 448), simd::prefetch(q + 480);
  }
  template <int W>
  static void b_after(const char*) {}
  static void expand_hint(const char* from, const char* to) {
    simd::prefetch(from + 448);
    hint_l2(to + 512);
  }
  // TRSM: only the output columns of every 8-row tile, into all levels: at
  // the tile's first row (LN), else 28 bytes on in a 4-column block and 16
  // in 2- and 1-column blocks.
  template <int S>
  struct trsm_hints : no_trsm_hints {
    template <int W, class T>
    static void c_hint(const T* c, i64 ldc) {
      for (int j = 0; j < W; ++j)
        simd::prefetch(reinterpret_cast<const char*>(c + j * ldc) + (S == solve_ln ? 0 : W == 4 ? 28 : 16));
    }
  };
};

template <class P>
struct tiles {
  using E = gemm_engine::engine<P>;
  using V = typename P::V;
  using T = typename V::elem;
  static constexpr int MR = P::MR, NR = P::NR;
  // Whether the full tiles read B from an expanded copy (four-lane
  // vectors, four columns), for depths up to expand_cap, and its layout:
  // pairs (P::expand_lanes 2: b0 b1 b0 b1 b2 b3 b2 b3 a step, one
  // duplicating load a column) or every value in four lanes (4: one plain
  // load a column).
  static constexpr bool expands = V::width == 4 && NR == 4;
  static constexpr i64 expand_cap = [] {
    if constexpr (requires { P::expand_cap; })
      return P::expand_cap;
    else
      return i64(256);
  }();
  static constexpr int expand_lanes = [] {
    if constexpr (requires { P::expand_lanes; })
      return P::expand_lanes;
    else
      return 2;
  }();
  static constexpr int ES = expand_lanes == 4 ? 4 * NR : 8;  // values a step

  // The full MR x NR tile (one sum an element in step order, as the
  // engine's tile of that shape gives it): the rows in two vectors, each B
  // value broadcast and used at once, groups of four steps with the A
  // prefetch once a group; the same bits, in a loop GCC keeps in registers.
  // e (four-lane vectors, or null): the tile's B steps expanded on a 16-byte
  // boundary (expand_lanes). q: the tile's prefetch position in the next B
  // panel.
  template <bool Over>
  __attribute__((always_inline)) static void full(i64 len, T alpha, const T* a, const T* b, T* c,
                                                  i64 ldc, const T* e, const char* q) {
    using R = typename V::reg;
    constexpr int L = V::width;
    static_assert(MR == 2 * L && P::splits(MR, NR) == 1);
    R lo[NR], hi[NR];
    for (int j = 0; j < NR; ++j) lo[j] = hi[j] = V::zero();
    P::template c_hint<NR>(c, ldc);
    P::template b_before<NR>(q);
    auto a_hint = [&](i64 kk) __attribute__((always_inline)) {
      if constexpr (P::a_every > 0)
        if (kk % P::a_every == 0) P::a_hint(reinterpret_cast<const char*>(a + MR * kk));
    };
    auto step = [&](i64 kk) __attribute__((always_inline)) {
      const R a0 = V::loadu(a + MR * kk), a1 = V::loadu(a + MR * kk + L);
      for (int j = 0; j < NR; ++j) {
        const R bj = V::broadcast(b + NR * kk + j);
        lo[j] = V::add(lo[j], V::mul(a0, bj));
        hi[j] = V::add(hi[j], V::mul(a1, bj));
      }
    };
    if constexpr (expands) {
      if (e) {
        for (i64 kk = 0; kk < len; ++kk) {
          a_hint(kk);
          const R a0 = V::loadu(a + MR * kk), a1 = V::loadu(a + MR * kk + L);
          R bj[4];
          if constexpr (expand_lanes == 4) {
            for (int j = 0; j < 4; ++j) bj[j] = V::load(e + ES * kk + 4 * j);
          } else {
            const R p01 = V::load(e + ES * kk), p23 = V::load(e + ES * kk + 4);
            bj[0] = V::dup_even(p01), bj[1] = V::dup_odd(p01);
            bj[2] = V::dup_even(p23), bj[3] = V::dup_odd(p23);
          }
          for (int j = 0; j < NR; ++j) {
            lo[j] = V::add(lo[j], V::mul(a0, bj[j]));
            hi[j] = V::add(hi[j], V::mul(a1, bj[j]));
          }
        }
        e = nullptr;
        len = 0;
      }
    }
    for (i64 kk = 0; kk < len; ++kk) {
      a_hint(kk);
      step(kk);
    }
    P::template b_after<NR>(q);
    const R va = V::set1(alpha);
    for (int j = 0; j < NR; ++j) {
      T* cc = c + j * ldc;
      if constexpr (Over) {
        V::storeu(cc, V::mul(va, lo[j]));
        V::storeu(cc + L, V::mul(va, hi[j]));
      } else {
        V::storeu(cc, V::add(V::loadu(cc), V::mul(lo[j], va)));
        V::storeu(cc + L, V::add(V::loadu(cc + L), V::mul(hi[j], va)));
      }
    }
  }

  // One H x W tile over len steps (a, b at the window's first step).
  template <int H, int W, bool Over>
  __attribute__((always_inline)) static void tile(i64 len, T alpha, const T* a, const T* b, T* c,
                                                  i64 ldc, const T* e, const char* q) {
    if constexpr (H == MR && W == NR) {
      full<Over>(len, alpha, a, b, c, ldc, e, q);
      return;
    }
    if constexpr (H == MR) {
      P::template c_hint<W>(c, ldc);
      P::template b_before<W>(q);
    }
    constexpr int S = P::splits(H, W);
    constexpr i64 G = E::group_of(H, W);
    const gemm_engine::b_source<T, 1, W, W> src{{b}};
    E::template tile_split<V, H, W, S, G, Over>(len, 0, E::template split_steps<S, G>(len), alpha,
                                                a, src, c, ldc);
    if constexpr (H == MR) P::template b_after<W>(q);
  }

  // The row tiles of one column block W wide; win(i, h, lo, hi) gives the
  // steps [lo, hi) of the tile at row i of h rows.
  template <int W, bool Over, int H = MR, class Win>
  __attribute__((noinline)) static void rows(i64 m, i64 k, T alpha, const T* pa, const T* pb,
                                             T* c, i64 ldc, Win win, i64 i = 0) {
    // The full tiles of a full column block expand its B steps once (on
    // the stack while the copy fits, else on the heap: copy_area.h) where
    // two or more of them read the copy; a block of one full tile (each
    // tile of the TRSM kernels' updates) reads B as it is, since writing
    // the copy costs more than the tile saves reading it once. The sums
    // are the same either way.
    constexpr i64 stack_count =
        stack_copy_elements<T>(expands && H == MR && W == NR ? ES * expand_cap : 1);
    alignas(16) T on_stack[stack_count];
    const bool expand = expands && H == MR && W == NR && m >= 2 * MR && k <= expand_cap;
    const copy_area<T> area(on_stack, stack_count, expand ? ES * k : 0, 16);
    T* const ex = area.data();
    const T* e = nullptr;
    if constexpr (expands && H == MR && W == NR) {
      if (expand && ex != nullptr) {
        for (i64 kk = 0; kk < k; ++kk) {
          const T* q = pb + NR * kk;
          T* x = ex + ES * kk;
          if ((kk & 3) == 0)
            P::expand_hint(reinterpret_cast<const char*>(q), reinterpret_cast<const char*>(x));
          if constexpr (expand_lanes == 4) {
            for (int j = 0; j < 4; ++j) x[4 * j] = x[4 * j + 1] = x[4 * j + 2] = x[4 * j + 3] = q[j];
          } else {
            x[0] = q[0], x[1] = q[1], x[2] = q[0], x[3] = q[1];
            x[4] = q[2], x[5] = q[3], x[6] = q[2], x[7] = q[3];
          }
        }
        e = ex;
      }
    }
    // The prefetch position in the next B panel, moving on per MR-row tile.
    const char* q = reinterpret_cast<const char*>(pb + W * k) + (i / MR) * P::b_step(W);
    auto one = [&] {
      i64 lo, hi;
      win(i, H, lo, hi);
      tile<H, W, Over>(hi - lo, alpha, pa + i * k + H * lo, pb + W * lo, c + i, ldc,
                       e ? e + ES * lo : nullptr, q);
      q += P::b_step(W);
      i += H;
    };
    if constexpr (H == MR) {
      while (i + MR <= m) one();
    } else if (m & H) {
      one();
    }
    if constexpr (H > 1) rows<W, Over, H / 2>(m, k, alpha, pa, pb, c, ldc, win, i);
  }

  // Column blocks of NR, then the narrower ones; win(i, h, j, w, lo, hi).
  template <bool Over, int W = NR, class Win>
  static void walk(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                   Win win, i64 j = 0) {
    auto block = [&] {
      const i64 j0 = j;
      rows<W, Over>(m, k, alpha, pa, pb + j0 * k, c + j0 * ldc, ldc,
                    [&](i64 i, int h, i64& lo, i64& hi) { win(i, h, j0, W, lo, hi); });
      j += W;
    };
    if constexpr (W == NR) {
      while (j + NR <= n) block();
    } else if (n & W) {
      block();
    }
    if constexpr (W > 1) walk<Over, W / 2>(m, n, k, alpha, pa, pb, c, ldc, win, j);
  }

  // Both entries first clear the upper halves' in-use mark
  // (simd/upper_state.h).
  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    if (k < 0) k = 0;
    simd::sse_clear_upper();
    walk<false>(m, n, k, alpha, pa, pb, c, ldc,
                [k](i64, int, i64, int, i64& lo, i64& hi) { lo = 0, hi = k; });
    return 0;
  }

  // TRMM. Left (A the triangle, row i meets the diagonal at step i + d): a
  // tile of rows [i, i + h) takes [i + d, K) when Upper (LN), else
  // [0, i + h + d) (LT). Right (B the triangle, column j at step j - d): a
  // block of w columns from j takes [0, j + w - d) when Upper (RN), else
  // [j - d, K) (RT). Clamped to [0, K).
  template <bool Left, bool Upper>
  static int trmm(i64 m, i64 n, i64 K, T alpha, const T* pa, const T* pb, T* c, i64 ldc, i64 d) {
    if (m <= 0 || n <= 0) return 0;
    simd::sse_clear_upper();
    walk<true>(m, n, K, alpha, pa, pb, c, ldc,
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
    return 0;
  }
};

template <class P>
inline int gemm_kernel_of(i64 m, i64 n, i64 k, typename P::V::elem alpha,
                          const typename P::V::elem* pa, const typename P::V::elem* pb,
                          typename P::V::elem* c, i64 ldc) {
  return tiles<P>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}
template <class P, bool Left, bool Upper>
inline int trmm_kernel_of(i64 m, i64 n, i64 k, typename P::V::elem alpha,
                          const typename P::V::elem* pa, const typename P::V::elem* pb,
                          typename P::V::elem* c, i64 ldc, i64 d) {
  return tiles<P>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c, ldc, d);
}

}  // namespace tiles_sse
}  // namespace TESMIRA_KNS
