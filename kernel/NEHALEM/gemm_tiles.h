// The NEHALEM micro-kernels: C(0..m-1, 0..n-1) += alpha * PA * PB over
// inner panels MR rows wide (then MR/2, ..., 1 by the bits of m) and outer
// panels NR columns wide (then NR/2, ..., 1 by the bits of n), without fused
// multiply-add, and their TRMM forms over triangular windows (C := alpha *
// sum, C not read). Column blocks outermost; every column block walks the
// inner panels again from PA. The double set runs 2 x 8, the single set
// 4 x 8, both on 128-bit vectors.
//
// Order of operations: every product is rounded, then added. Each element's
// sum over the tile's steps s = 0, 1, ..., len - 1 (U = floor(len / 4)
// unrolled groups of four, then the len mod 4 leftover steps) follows the
// rule its policy gives the tile's shape:
//   in_order:     one sum from +0.0 in step order;
//   split_late:   sum E of the steps 4t, 4t + 2 and sum O of the steps
//                 4t + 1, 4t + 3, both from +0.0 in step order, without the
//                 last unrolled step 4U - 1; then O + E, then that step's
//                 product, then the leftover steps in order;
//   split_rest:   sum E of the steps 4t, 4t + 2 and then the leftover steps,
//                 sum O of the steps 4t + 1, 4t + 3; E + O;
//   four_classes: (one row, one column, two lanes a register) four sums of
//                 the steps 4t, 4t + 1, 4t + 2, 4t + 3; q0 = s0 + s2,
//                 q1 = s1 + s3, the leftover steps added to q0 in order;
//                 q0 + q1.
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM. A
// depth of zero still updates C with alpha * +0.0.
//
// The GEMM kernels keep one sum in step order in every tile shape, so an
// element's bits do not depend on which tile covers it (a sub-block call or
// another thread partition gives the same bits). The TRMM kernels and the
// TRSM updates (the Split policies) keep the split sums of the narrow
// tiles: double, 2 x 8, 2 x 4 and 1 x 8 in_order, 2 x 2 and 2 x 1
// split_late, 1 x 4 and 1 x 2 split_rest, 1 x 1 four_classes; single, 1 x 4
// and 1 x 2 split_late, every other shape in_order.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemm_side_tiles.h"
#include "kernel/shared/simd/simd.h"
#include "kernel/shared/simd/upper_state.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_N_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace nehalem {

using i64 = std::int64_t;

enum class sum_rule { in_order, split_late, split_rest, four_classes };

// P: V (a 128-bit backend), MR, NR, rule(h, w).
template <class P>
struct gemm_tiles {
  using V = typename P::V;
  using T = typename V::elem;
  static constexpr int MR = P::MR, NR = P::NR, VW = V::width;
  // The backend of L lanes: V itself, or its lower L lanes.
  template <int L> using vec = std::conditional_t<L == VW, V, simd::narrow<V, L>>;

  TK_N_INLINE static void put(T* c, T v, T alpha, bool over) {
    *c = over ? alpha * v : *c + alpha * v;
  }

  // The N sums of a tile by rule R over len steps; prod(kk, q) is the
  // product register of step kk for accumulator q. Pf: prefetch the A panel
  // 160 bytes ahead of each group of four steps (a holds H values a step).
  template <sum_rule R, class A, int N, int H, bool Pf, class Prod>
  TK_N_INLINE static void sums(i64 len, const T* a, Prod prod, typename A::reg (&s)[N]) {
    using reg = typename A::reg;
    auto pf = [&](i64 kk) __attribute__((always_inline)) {
      if constexpr (Pf) simd::prefetch(reinterpret_cast<const char*>(a + H * kk) + 160);
    };
    const i64 u = len / 4;
    if constexpr (R == sum_rule::in_order) {
      for (int q = 0; q < N; ++q) s[q] = A::zero();
      i64 kk = 0;
      for (; kk + 4 <= len; kk += 4) {
        pf(kk);
        for (int d = 0; d < 4; ++d)
          for (int q = 0; q < N; ++q) s[q] = A::add(s[q], prod(kk + d, q));
      }
      for (; kk < len; ++kk)
        for (int q = 0; q < N; ++q) s[q] = A::add(s[q], prod(kk, q));
    } else if constexpr (R == sum_rule::split_late) {
      reg e[N], o[N];
      for (int q = 0; q < N; ++q) e[q] = o[q] = A::zero();
      for (i64 t = 0; t < u; ++t) {
        const i64 kk = 4 * t;
        pf(kk);
        for (int q = 0; q < N; ++q) {
          e[q] = A::add(e[q], prod(kk, q));
          o[q] = A::add(o[q], prod(kk + 1, q));
          e[q] = A::add(e[q], prod(kk + 2, q));
          if (t + 1 < u) o[q] = A::add(o[q], prod(kk + 3, q));
        }
      }
      for (int q = 0; q < N; ++q) {
        reg r = A::add(o[q], e[q]);
        if (u > 0) r = A::add(r, prod(4 * u - 1, q));
        for (i64 kk = 4 * u; kk < len; ++kk) r = A::add(r, prod(kk, q));
        s[q] = r;
      }
    } else {
      static_assert(R == sum_rule::split_rest);
      reg e[N], o[N];
      for (int q = 0; q < N; ++q) e[q] = o[q] = A::zero();
      for (i64 kk = 0; kk < 4 * u; kk += 4) {
        pf(kk);
        for (int q = 0; q < N; ++q) {
          e[q] = A::add(e[q], prod(kk, q));
          o[q] = A::add(o[q], prod(kk + 1, q));
          e[q] = A::add(e[q], prod(kk + 2, q));
          o[q] = A::add(o[q], prod(kk + 3, q));
        }
      }
      for (i64 kk = 4 * u; kk < len; ++kk)
        for (int q = 0; q < N; ++q) e[q] = A::add(e[q], prod(kk, q));
      for (int q = 0; q < N; ++q) s[q] = A::add(e[q], o[q]);
    }
  }

  // One H x W tile over len steps: a holds H values a step, b W values a
  // step, both at the tile's first step. Four-row single tiles of an even
  // width hold two rows of a column pair in a register; other tiles of two
  // rows or more hold a column's rows (B broadcast); one-row tiles hold
  // columns (A broadcast). The layout never changes a sum.
  template <int H, int W, bool Over>
  TK_N_INLINE static void tile(i64 len, T alpha, const T* a, const T* b, T* c, i64 ldc) {
    constexpr sum_rule R = P::rule(H, W);
    if constexpr (R == sum_rule::four_classes) {
      static_assert(H == 1 && W == 1 && VW == 2);
      typename V::reg x = V::zero(), y = V::zero();
      const i64 u = len / 4;
      for (i64 kk = 0; kk < 4 * u; kk += 4) {
        x = V::add(x, V::mul(V::loadu(a + kk), V::loadu(b + kk)));
        y = V::add(y, V::mul(V::loadu(a + kk + 2), V::loadu(b + kk + 2)));
      }
      const auto v = V::spill(V::add(x, y));
      T q0 = v.t[0];
      for (i64 kk = 4 * u; kk < len; ++kk) q0 = q0 + a[kk] * b[kk];
      put(c, q0 + v.t[1], alpha, Over);
    } else if constexpr (H == 4 && VW == 4 && W % 2 == 0) {
      // Four rows of floats, columns in pairs: a step's A quad taken as
      // (a0, a0, a2, a2) and (a1, a1, a3, a3) by two duplicating loads
      // (aligned, as the panels are), each column pair's B values as (b0,
      // b1, b0, b1) by one, so a step takes no shuffle where loads can
      // duplicate (one a column when B is broadcast). Accumulator 2p holds
      // rows 0 and 2 of columns 2p and 2p + 1 as (r0 c0, r0 c1, r2 c0,
      // r2 c1), accumulator 2p + 1 rows 1 and 3; each lane is still one sum
      // in step order, put back in column order after the loop.
      static_assert(R == sum_rule::in_order);
      using reg = typename V::reg;
      reg s[W];
      for (int q = 0; q < W; ++q) s[q] = V::zero();
      for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc + H);
      auto step = [&](i64 kk) __attribute__((always_inline)) {
        const reg av = V::load(a + H * kk);
        const reg lo = V::dup_even(av), hi = V::dup_odd(av);
        for (int p = 0; p < W / 2; ++p) {
          const reg bp = V::broadcast_pair(b + W * kk + 2 * p);
          s[2 * p] = V::add(s[2 * p], V::mul(lo, bp));
          s[2 * p + 1] = V::add(s[2 * p + 1], V::mul(hi, bp));
        }
      };
      auto pf = [&](i64 kk) __attribute__((always_inline)) {
        simd::prefetch(reinterpret_cast<const char*>(a + H * kk) + 160);
      };
      i64 kk = 0;
      if constexpr (W < NR) {
        // The narrow tiles: four steps a pass, the sums held after each
        // (simd::hold), the A prefetch at the head of the pass, then the
        // steps left, their first prefetched as the fourth steps are. A
        // loop of one step whose prefetch is a branch inside ran up to a
        // fifth slower in the 4-column block where it sat badly across the
        // processor's 64-byte fetch lines, and where it sits moves with
        // any other code of the library; the four steps a pass run at the
        // same speed wherever they sit.
        for (; kk + 4 <= len; kk += 4) {
          pf(kk);
          for (int d = 0; d < 4; ++d) {
            step(kk + d);
            simd::hold(s);
          }
        }
      }
      // One step a pass (in the full tile, whose eight sums keep the loop
      // busy, the four-step pass above ran a few percent slower; GCC
      // keeps this loop in registers, while unrolled without the holds it
      // hoists the loads of four steps and spills), the A prefetch once
      // every four steps as in the other tiles.
      for (; kk < len; ++kk) {
        if ((kk & 3) == 0) pf(kk);
        step(kk);
      }
      const auto va = V::set1(alpha);
      for (int p = 0; p < W / 2; ++p) {
        const auto t0 = V::unpacklo(s[2 * p], s[2 * p + 1]);
        const auto t1 = V::unpackhi(s[2 * p], s[2 * p + 1]);
        const typename V::reg col[2] = {V::combine(V::lo(t0), V::lo(t1)),
                                         V::combine(V::hi(t0), V::hi(t1))};
        for (int h = 0; h < 2; ++h) {
          const auto t = V::mul(col[h], va);
          T* cc = c + (2 * p + h) * ldc;
          V::storeu(cc, Over ? t : V::add(V::loadu(cc), t));
        }
      }
    } else if constexpr (H >= 2) {
      using A = vec<H>;
      typename A::reg s[W];
      if constexpr (H == MR)
        for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldc + H);
      sums<R, A, W, H, H == MR>(len, a, [&](i64 kk, int j) __attribute__((always_inline)) {
        return A::mul(A::loadu(a + H * kk), A::broadcast(b + W * kk + j));
      }, s);
      const auto va = A::set1(alpha);
      for (int j = 0; j < W; ++j) {
        const auto t = A::mul(s[j], va);
        T* cc = c + j * ldc;
        A::storeu(cc, Over ? t : A::add(A::loadu(cc), t));
      }
    } else if constexpr (W >= 2) {
      constexpr int CW = W < VW ? W : VW, N = W / CW;
      using A = vec<CW>;
      typename A::reg s[N];
      sums<R, A, N, 1, false>(len, a, [&](i64 kk, int q) __attribute__((always_inline)) {
        return A::mul(A::broadcast(a + kk), A::loadu(b + W * kk + CW * q));
      }, s);
      for (int q = 0; q < N; ++q) {
        const auto v = A::spill(s[q]);
        for (int l = 0; l < CW; ++l) put(c + (CW * q + l) * ldc, v.t[l], alpha, Over);
      }
    } else {
      static_assert(R == sum_rule::in_order);
      T s = T(0);
      for (i64 kk = 0; kk < len; ++kk) s = s + a[kk] * b[kk];
      put(c, s, alpha, Over);
    }
  }

  // The row tiles of one column block W wide whose tile at row i of h rows
  // takes the steps [lo, hi) that win(i, h, lo, hi) gives: MR-row tiles,
  // then one of each narrower height the bits of m call for. G > 1 (only
  // where every tile takes the same window, as in GEMM): the MR-row tiles
  // G at a time side by side first (kernel/shared/gemm_side_tiles.h).
  template <int W, bool Over, int G = 1, class Win>
  __attribute__((noinline)) static void rows(i64 m, i64 k, T alpha, const T* pa, const T* pb,
                                             T* c, i64 ldc, Win win) {
    i64 i = 0;
    if constexpr (G > 1) {
      static_assert(!Over);
      i64 lo, hi;
      win(0, MR, lo, hi);
      struct {
        i64 ldc;
        void a(const T* p) const { simd::prefetch(reinterpret_cast<const char*>(p) + 160); }
        void c(const T* p) const {
          for (int j = 0; j < W; ++j) simd::prefetch(p + j * ldc + MR);
        }
      } hint{ldc};
      side_tiles::groups<vec<MR>, G, MR, W>(i, m, hi - lo, k, alpha, pa + MR * lo, pb + W * lo,
                                            c, ldc, hint);
    }
    auto one = [&](auto height) __attribute__((always_inline)) {
      constexpr int H = decltype(height)::value;
      i64 lo, hi;
      win(i, H, lo, hi);
      tile<H, W, Over>(hi - lo, alpha, pa + i * k + H * lo, pb + W * lo, c + i, ldc);
      i += H;
    };
    while (i + MR <= m) {
      if constexpr (W == NR)
        __builtin_prefetch(reinterpret_cast<const char*>(pb + NR * k) + 64 * (i / MR), 0, 1);
      one(std::integral_constant<int, MR>{});
    }
    if constexpr (MR >= 4)
      if (m & 2) one(std::integral_constant<int, 2>{});
    if (m & 1) one(std::integral_constant<int, 1>{});
  }

  // The MR-row tiles a column block W wide runs side by side where every
  // tile takes the same window: enough chains of sums (G x W) to cover the
  // add latency, few enough registers to hold them with a step's operands.
  // Only tiles that keep one sum an element in step order are grouped (the
  // groups sum so); the split rules' tiles run one at a time.
  static constexpr int side_count(int w) {
    if (MR != 2 || w >= 8 || P::rule(MR, w) != sum_rule::in_order) return 1;
    return w == 4 ? 2 : 4;
  }

  // Column blocks of NR, then one of each narrower width the bits of n call
  // for; win(i, h, j, w, lo, hi) gives a tile's window. Side: every tile
  // takes the same window (GEMM), so the narrow blocks run their tiles side
  // by side (side_count). The upper halves' in-use mark is cleared first
  // (simd/upper_state.h).
  template <bool Over, bool Side = false, class Win>
  static int walk(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                  Win win) {
    if (m <= 0 || n <= 0) return 0;
    simd::sse_clear_upper();
    i64 j = 0;
    auto block = [&](auto width) {
      constexpr int W = decltype(width)::value;
      const i64 j0 = j;
      rows<W, Over, Side ? side_count(W) : 1>(
          m, k, alpha, pa, pb + j0 * k, c + j0 * ldc, ldc,
          [&](i64 i, int h, i64& lo, i64& hi) { win(i, h, j0, W, lo, hi); });
      j += W;
    };
    while (j + NR <= n) block(std::integral_constant<int, NR>{});
    static_assert(NR == 8);
    if (n & 4) block(std::integral_constant<int, 4>{});
    if (n & 2) block(std::integral_constant<int, 2>{});
    if (n & 1) block(std::integral_constant<int, 1>{});
    return 0;
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (k < 0) k = 0;
    return walk<false, true>(m, n, k, alpha, pa, pb, c, ldc,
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

// The double set: 2 x 8; Split: the TRMM kernels' and TRSM updates' rules,
// else one sum in step order in every tile (GEMM).
template <class B, bool Split = false>
struct rules_2x8 {
  using V = B;
  static constexpr int MR = 2, NR = 8;
  static constexpr sum_rule rule(int h, int w) {
    if (!Split) return sum_rule::in_order;
    if (h == 2) return w >= 4 ? sum_rule::in_order : sum_rule::split_late;
    if (w == 8) return sum_rule::in_order;
    return w >= 2 ? sum_rule::split_rest : sum_rule::four_classes;
  }
};

// The single set: 4 x 8, Split likewise.
template <class B, bool Split = false>
struct rules_4x8 {
  using V = B;
  static constexpr int MR = 4, NR = 8;
  static constexpr sum_rule rule(int h, int w) {
    return Split && h == 1 && (w == 4 || w == 2) ? sum_rule::split_late : sum_rule::in_order;
  }
};

// The split rules by one name each (the binding lines pass them on).
template <class B> using split_2x8 = rules_2x8<B, true>;
template <class B> using split_4x8 = rules_4x8<B, true>;

template <class P>
inline int gemm_kernel_of(i64 m, i64 n, i64 k, typename P::V::elem alpha,
                          const typename P::V::elem* pa, const typename P::V::elem* pb,
                          typename P::V::elem* c, i64 ldc) {
  return gemm_tiles<P>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}
template <class P, bool Left, bool Upper>
inline int trmm_kernel_of(i64 m, i64 n, i64 k, typename P::V::elem alpha,
                          const typename P::V::elem* pa, const typename P::V::elem* pb,
                          typename P::V::elem* c, i64 ldc, i64 d) {
  return gemm_tiles<P>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c, ldc, d);
}

}  // namespace nehalem
}  // namespace TESMIRA_KNS

#undef TK_N_INLINE
