// TRMM kernels for real elements at any panel widths (inner MR, outer NR):
// C := alpha * (packed A * packed B) over the depths where each row (left
// kernels) or column (right kernels) of the triangular operand can be
// non-zero. C is overwritten, never read.
//
//   kernel  triangle   depths of row r / column j (clamped to 0 .. k)
//   LN      A, upper   diag_offset + r ... k-1
//   LT      A, lower   0 ... diag_offset + r
//   RN      B, upper   0 ... j - diag_offset
//   RT      B, lower   j - diag_offset ... k-1
//
// Tiles are the panels of the packed layout (MR rows, then the row tails;
// NR columns, then the column tails). Each element sums its own depths in
// increasing order from +0.0, one fused multiply-add a step, so the zeros
// the copies store opposite the diagonal are never multiplied in (an
// infinity or NaN of the other operand reaches only the elements that the
// triangle really multiplies with it); then C := alpha * sum, one rounding.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace trmm_detail {

using i64 = std::int64_t;

inline i64 clamp_depth(i64 v, i64 k) { return v < 0 ? 0 : (v > k ? k : v); }

// An H x W tile; element (t, u) sums depths [lo, hi) of its row (left) or
// column (right): lo and hi hold H (left) or W (right) entries.
template <class T, int H, int W, bool Left, bool Fused>
inline void tile(i64 k0, i64 k1, const i64* lo, const i64* hi, T alpha, const T* a,
                 const T* b, T* c, i64 ldc) {
  T acc[W][H];
  for (int u = 0; u < W; ++u)
    for (int t = 0; t < H; ++t) acc[u][t] = T(0);
  for (i64 p = k0; p < k1; ++p)
    for (int u = 0; u < W; ++u) {
      const T bv = b[p * W + u];
      for (int t = 0; t < H; ++t) {
        const int e = Left ? t : u;
        const T s = Fused ? simd::fma_scalar(a[p * H + t], bv, acc[u][t])
                          : a[p * H + t] * bv + acc[u][t];
        acc[u][t] = (p >= lo[e] && p < hi[e]) ? s : acc[u][t];
      }
    }
  for (int u = 0; u < W; ++u)
    for (int t = 0; t < H; ++t) c[t + u * ldc] = alpha * acc[u][t];
}

template <class T, int H, int W, bool Left, bool Fused>
inline void tile_any(int h, int w, i64 k0, i64 k1, const i64* lo, const i64* hi, T alpha,
                     const T* a, const T* b, T* c, i64 ldc) {
  if constexpr (H >= 1 && W >= 1) {
    if (h == H && w == W)
      return tile<T, H, W, Left, Fused>(k0, k1, lo, hi, alpha, a, b, c, ldc);
    if (h == H)
      return tile_any<T, H, W / 2, Left, Fused>(h, w, k0, k1, lo, hi, alpha, a, b, c, ldc);
    return tile_any<T, H / 2, W, Left, Fused>(h, w, k0, k1, lo, hi, alpha, a, b, c, ldc);
  }
}

// Width of the panel that starts at position s of a block of width n.
template <int U> inline int panel_width(i64 s, i64 n) {
  if (n - s >= U) return U;
  for (int h = U / 2; h >= 1; h /= 2)
    if ((n - s) & h) return h;
  return 0;
}

}  // namespace trmm_detail

// trmm_kernel<T, MR, NR, Left, Trans>: the LN (true, false), LT (true, true),
// RN (false, false) and RT (false, true) kernels; without Fused each product
// is rounded before its sum.
template <class T, int MR, int NR, bool Left, bool Trans, bool Fused = true>
int trmm_kernel(std::int64_t m, std::int64_t n, std::int64_t k, T alpha, T* pa, T* pb,
                T* c, std::int64_t ldc, std::int64_t diag_offset) {
  using namespace trmm_detail;
  if (m <= 0 || n <= 0) return 0;
  // LT and RN run from the start to each row's (column's) diagonal, LN and
  // RT from the diagonal to the end.
  constexpr bool from_start = (Left == Trans);
  constexpr int E = Left ? MR : NR;
  for (i64 j0 = 0; j0 < n;) {
    const int w = panel_width<NR>(j0, n);
    for (i64 i0 = 0; i0 < m;) {
      const int h = panel_width<MR>(i0, m);
      // Row (left) or column (right) e of the tile meets the diagonal at d + e.
      const i64 d = Left ? diag_offset + i0 : j0 - diag_offset;
      const int ne = Left ? h : w;
      i64 lo[E], hi[E];
      for (int e = 0; e < ne; ++e) {
        lo[e] = from_start ? 0 : clamp_depth(d + e, k);
        hi[e] = from_start ? clamp_depth(d + e + 1, k) : k;
      }
      const i64 k0 = lo[0], k1 = hi[ne - 1] < k0 ? k0 : hi[ne - 1];
      tile_any<T, MR, NR, Left, Fused>(h, w, k0, k1, lo, hi, alpha, pa + i0 * k, pb + j0 * k,
                                c + i0 + j0 * ldc, ldc);
      i0 += h;
    }
    j0 += w;
  }
  return 0;
}

// Complex TRMM kernels (interleaved (re, im) pairs of T) over a vector
// backend V, on inner panels of MR rows (tails MR/2 ... 1) and outer panels
// of NR columns (tails NR/2 ... 1):
// C := alpha * (packed A * packed B) over one depth range per register
// tile, the union of what the tile's rows (left kernels) or columns (right
// kernels) need; the zeros the TRMM copies store opposite the diagonal
// inside the diagonal block are multiplied in like any other value. C is
// overwritten, never read.
//
//   kernel  triangle          range of a tile at row i0 / column j0, t the
//                              diagonal depth of its first row / column
//   LN, LR  A, upper          t = diag_offset + i0 ... k-1
//   LT, LC  A, lower          0 ... t + h - 1
//   RN, RR  B, upper          0 ... t + w - 1, t = j0 - diag_offset
//   RT, RC  B, lower          t ... k-1
// The range is clamped to 0 ... k, which every caller's diag_offset keeps.
//
// Each element has two sums over the range in increasing depth, one fused
// multiply-add per step and part (without Fused a rounded product, then the
// sum): P = sum a * re(b), Q = sum a * im(b) (complex a times a real).
// Conjugating A (LR, LC) keeps P negated, conjugating B (RR, RC) keeps Q
// negated (negative multiply-adds).
// With swap exchanging the parts and addsub = (x.re - y.re, x.im + y.im):
//   plain, B conjugated:  x = addsub(P, swap(Q))
//   A conjugated:         x = addsub(swap(Q), P)
// then C = addsub(alpha_r * x, alpha_i * swap(x)), two rounded products
// and one rounded sum, whatever alpha is.
namespace ctrmm_detail {

using i64 = std::int64_t;

enum class conj_of { none, a, b };

// h complex rows of a tile: 2h reals in nv registers of the widest backend
// of V, V::half, ... that they fill (one pair: the lower half of a 128-bit
// register of floats).
template <class V, int H> struct rows_of_impl {
  using type = std::conditional_t<(2 * H >= V::width || std::is_void_v<typename V::half>), V,
                                  typename rows_of_impl<typename V::half, H>::type>;
};
template <int H> struct rows_of_impl<void, H> {
  using type = void;
};
template <class Vb, int H> struct rows_of {
  static constexpr int reals = 2 * H;
  using V = typename rows_of_impl<Vb, H>::type;
  using reg = typename V::reg;
  static constexpr int nv = reals / V::width;
  static_assert(nv >= 1 && reals % V::width == 0);
  static reg load(const typename V::elem* p) { return V::loadu(p); }
  static void store(typename V::elem* p, reg v) { V::storeu(p, v); }
};

// C = alpha * x of one register of sums (P, Q).
template <class V, conj_of S, class T = typename V::elem>
__attribute__((always_inline)) inline void finish(typename V::reg p, typename V::reg q, T alpha_r,
                                                  T alpha_i, T* dst) {
  using reg = typename V::reg;
  const reg ar = V::set1(alpha_r), ai = V::set1(alpha_i);
  const reg x = S == conj_of::a ? V::addsub(V::swap_pairs(q), p) : V::addsub(p, V::swap_pairs(q));
  V::storeu(dst, V::addsub(V::mul(x, ar), V::mul(V::swap_pairs(x), ai)));
}

// One depth step of panels [X0, X1) of an NP*H x W tile (see tile): a and
// b at the step's depth.
template <class V, bool Fused, class R, int W, int PW, int NP, conj_of S, int X0, int X1,
          int C0 = 0, class T = typename V::elem>
__attribute__((always_inline)) inline void tile_step(typename V::reg (&p)[W][NP * R::nv],
                                                     typename V::reg (&q)[W][NP * R::nv],
                                                     const T* ap, const T* bp, i64 astep,
                                                     i64 bstep) {
  using reg = typename V::reg;
  constexpr int NV = R::nv, AS = R::reals;
  if constexpr (AS * sizeof(T) >= 64)
#pragma GCC unroll 16
    for (int x = X0; x < X1; ++x) simd::prefetch(ap + x * astep + 576 / sizeof(T));
  reg av[NP * NV];
#pragma GCC unroll 16
  for (int x = X0; x < X1; ++x)
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) av[x * NV + v] = R::load(ap + x * astep + v * V::width);
#pragma GCC unroll 16
  for (int u = 0; u < W; ++u) {
    const T* bu = bp + ((u + C0) / PW) * bstep + 2 * ((u + C0) % PW);
    const reg br = V::broadcast(bu), bi = V::broadcast(bu + 1);
#pragma GCC unroll 16
    for (int v = X0 * NV; v < X1 * NV; ++v) {
      p[u][v] = S == conj_of::a ? simd::nmadd<V, Fused>(av[v], br, p[u][v]) : simd::madd<V, Fused>(av[v], br, p[u][v]);
      q[u][v] = S == conj_of::b ? simd::nmadd<V, Fused>(av[v], bi, q[u][v]) : simd::madd<V, Fused>(av[v], bi, q[u][v]);
    }
  }
}

// One NP*H x W tile over depths [k0, k0 + len): NP panels of H rows, the
// first at a, each astep reals after the one before; W columns of B from
// panels PW columns wide, the first at b, each bstep reals after the one
// before (PW = W: one panel). a and b point at depth 0, c at the tile's
// first element, ldc in complex elements. Which elements share a tile
// changes no element's operations. Two row panels (NP = 2, left kernels)
// may have ranges of their own that share an end: the first panel alone
// takes the `pre` steps before k0, the second alone the `post` steps after
// k0 + len, each element still in increasing depth.
// HA: the rows of A's panel (H, or a multiple of H: the tile takes the
// first H of them; a, c at its first row). C0: the tile's first column is
// column C0 of the panels at b (c at the tile's first column).
template <class Vb, bool Fused, int H, int W, conj_of S, int PW = W, int NP = 1, int HA = H,
          int C0 = 0, class T = typename Vb::elem>
inline void tile(i64 k0, i64 len, const T* a, const T* b, T alpha_r, T alpha_i, T* c,
                 i64 ldc, i64 astep = 0, i64 bstep = 0, i64 pre = 0, i64 post = 0) {
  using R = rows_of<Vb, H>;
  using V = typename R::V;
  using reg = typename R::reg;
  constexpr int NV = R::nv, AS = 2 * HA, BS = 2 * PW, NA = NP * NV;
  static_assert(PW >= 1 && C0 >= 0);
  reg p[W][NA], q[W][NA];
#pragma GCC unroll 16
  for (int u = 0; u < W; ++u)
#pragma GCC unroll 16
    for (int v = 0; v < NA; ++v) p[u][v] = q[u][v] = V::zero();
  const T* ap = a + (k0 - pre) * AS;
  const T* bp = b + (k0 - pre) * BS;
  if constexpr (NP == 2) {
#pragma GCC unroll 4
    for (i64 s = 0; s < pre; ++s, ap += AS, bp += BS)
      tile_step<V, Fused, R, W, PW, NP, S, 0, 1, C0>(p, q, ap, bp, astep, bstep);
  }
#pragma GCC unroll 4
  for (i64 s = 0; s < len; ++s, ap += AS, bp += BS)
    tile_step<V, Fused, R, W, PW, NP, S, 0, NP, C0>(p, q, ap, bp, astep, bstep);
  if constexpr (NP == 2) {
#pragma GCC unroll 4
    for (i64 s = 0; s < post; ++s, ap += AS, bp += BS)
      tile_step<V, Fused, R, W, PW, NP, S, 1, 2, C0>(p, q, ap, bp, astep, bstep);
  }
#pragma GCC unroll 16
  for (int u = 0; u < W; ++u)
#pragma GCC unroll 16
    for (int x = 0; x < NP; ++x)
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) {
        T* dst = c + 2 * (u * ldc + x * H) + v * V::width;
        const reg pv = p[u][x * NV + v], qv = q[u][x * NV + v];
        if constexpr (V::width * sizeof(T) == 64) {
          // 512-bit sums end in their 256-bit halves: the backend's addsub
          // is an add and a masked subtract, whose operands the compiler may
          // exchange in the add, which picks a different NaN where both
          // parts are NaN; the 256-bit instruction keeps the first.
          using Hb = typename V::half;
          finish<Hb, S>(V::lo(pv), V::lo(qv), alpha_r, alpha_i, dst);
          finish<Hb, S>(V::hi(pv), V::hi(qv), alpha_r, alpha_i, dst + V::width / 2);
        } else {
          finish<V, S>(pv, qv, alpha_r, alpha_i, dst);
        }
      }
}

// The H-row tile (MR, or a tail) of w columns (NR, or a tail).
template <class V, bool Fused, int H, int NR, conj_of S, class T = typename V::elem>
inline void tile_rows(int h, int w, i64 k0, i64 len, const T* a, const T* b, T ar, T ai,
                      T* c, i64 ldc) {
  if constexpr (H >= 1) {
    if (h != H) return tile_rows<V, Fused, H / 2, NR, S>(h, w, k0, len, a, b, ar, ai, c, ldc);
    if constexpr (NR >= 1) {
      if (w == NR) return tile<V, Fused, H, NR, S>(k0, len, a, b, ar, ai, c, ldc);
      return tile_rows<V, Fused, H, NR / 2, S>(h, w, k0, len, a, b, ar, ai, c, ldc);
    }
  }
}

// SP tiles of H rows and WS columns each side by side, from column C0 of
// the panels at b (bstep reals apart), over one range.
template <class V, bool Fused, int H, int NR, int WS, int SP, conj_of S, int C0 = 0,
          class T = typename V::elem>
inline void tile_columns(i64 k0, i64 len, const T* a, const T* b, T ar, T ai, T* c, i64 ldc,
                         i64 bstep) {
  if constexpr (SP >= 1) {
    tile<V, Fused, H, WS, S, NR, 1, H, C0>(k0, len, a, b, ar, ai, c + 2 * C0 * ldc, ldc, 0,
                                           bstep);
    tile_columns<V, Fused, H, NR, WS, SP - 1, S, C0 + WS>(k0, len, a, b, ar, ai, c, ldc, bstep);
  }
}

// Left kernels, G > 1: the H-row tile (MR, or a tail) of g whole panels of
// NR columns (1 <= g <= G), the panels bstep reals apart; with NP = 2 two
// full row panels astep reals apart, the first alone for `pre` steps before
// k0, the second alone for `post` steps after k0 + len (tile).
// With SP > 1 (NP = 1) a full tile of G > 1 panels runs as SP tiles of
// G NR / SP columns each over the panel's range (fewer sums a tile, so that
// they fit the registers, and each B value broadcast serves all H rows);
// of one panel, whole.
template <class V, bool Fused, int H, int NR, int G, conj_of S, int NP = 1, int SP = 1,
          class T = typename V::elem>
inline void tile_rows_wide(int h, int g, i64 k0, i64 len, const T* a, const T* b, T ar,
                           T ai, T* c, i64 ldc, i64 bstep, i64 astep = 0, i64 pre = 0,
                           i64 post = 0) {
  if constexpr (H >= 1) {
    if constexpr (NP == 1)
      if (h != H)
        return tile_rows_wide<V, Fused, H / 2, NR, G, S>(h, g, k0, len, a, b, ar, ai, c, ldc,
                                                         bstep);
    if constexpr (G >= 1) {
      if constexpr (SP > 1) {
        static_assert(NP == 1 && G * NR % SP == 0);
        if (g == G)
          return tile_columns<V, Fused, H, NR, G * NR / SP, SP, S>(k0, len, a, b, ar, ai, c, ldc,
                                                                   bstep);
      }
      if (g == G)
        return tile<V, Fused, H, G * NR, S, NR, NP>(k0, len, a, b, ar, ai, c, ldc, astep, bstep,
                                                    pre, post);
      return tile_rows_wide<V, Fused, H, NR, G - 1, S, NP, (G - 1 > 1 ? SP : 1)>(
          h, g, k0, len, a, b, ar, ai, c, ldc, bstep, astep, pre, post);
    }
  }
}

}  // namespace ctrmm_detail

// ctrmm_kernel<T, MR, Left, Lower, Conj>: LN (true, false, false), LT
// (true, true, false), LR (true, false, true), LC (true, true, true), and
// RN, RT, RR, RC likewise with Left false. Conj conjugates the operand that
// holds the triangle. V is the backend, NR the outer panel width, Fused
// whether the steps are fused. A tile's range depends only on its rows
// (left) or its columns (right), so wider tiles give every element the same
// operations: with G > 1 the left kernels take G panels of columns a tile
// (while G remain, then the whole panels left, then the column tail), with
// RT > 1 the right kernels RT panels of MR rows (while RT remain, then one
// panel at a time); more independent sums for the same loads of A (left) or
// B (right). With LP = 2 (and G > 1) the left kernels' wide tiles take two
// full row panels, each over its own range: the first panel's range starts
// no later and ends no later than the second's, and they overlap, so the
// tile runs the first panel's own steps, then the shared ones, then the
// second panel's own, for each element in increasing depth; two loads of A
// for the 2G * NR broadcasts of B.
template <class T, int MR, bool Left, bool Lower, bool Conj, class V = simd::avx2<T>, int NR = 2,
          bool Fused = V::fused, int G = 1, int RT = 1, int LP = 1, int SP = 1>
int ctrmm_kernel(std::int64_t m, std::int64_t n, std::int64_t k, T alpha_r, T alpha_i,
                 T* pa, T* pb, T* c, std::int64_t ldc, std::int64_t diag_offset) {
  using namespace ctrmm_detail;
  using trmm_detail::clamp_depth;
  static_assert(LP == 1 || (LP == 2 && Left && G > 1));
  static_assert(SP == 1 || (LP == 1 && Left && G > 1));
  constexpr conj_of S = !Conj ? conj_of::none : (Left ? conj_of::a : conj_of::b);
  // LN and RT run from the diagonal to the end, LT and RN from the start.
  constexpr bool from_diagonal = Left != Lower;
  if (m <= 0 || n <= 0 || k <= 0) return 0;
  // The range of the tile whose rows (left) or columns (right) start at
  // position s, e of them.
  auto range = [&](i64 s, int e, i64& lo, i64& len) {
    const i64 t = Left ? diag_offset + s : s - diag_offset;
    lo = from_diagonal ? clamp_depth(t, k) : 0;
    const i64 hi = from_diagonal ? k : clamp_depth(t + e, k);
    len = hi > lo ? hi - lo : 0;
  };
  i64 j0 = 0;
  if constexpr (Left && G > 1) {
    // Groups of whole column panels, each over every row panel.
    const i64 whole = n / NR * NR;
    while (j0 < whole) {
      const int g = int((whole - j0) / NR < G ? (whole - j0) / NR : G);
      i64 i0 = 0;
      if constexpr (LP == 2) {
        for (; m - i0 >= 2 * MR; i0 += 2 * MR) {
          // Panel 0's range [lo, hi), panel 1's [lo1, hi1): the shared
          // steps [lo1, hi) (lo = lo1 from the start, hi = hi1 = k from the
          // diagonal).
          i64 lo, len, lo1, len1;
          range(i0, MR, lo, len);
          range(i0 + MR, MR, lo1, len1);
          const i64 hi = lo + len, hi1 = lo1 + len1;
          tile_rows_wide<V, Fused, MR, NR, G, S, 2>(
              MR, g, lo1, hi - lo1, pa + 2 * i0 * k, pb + 2 * j0 * k, alpha_r, alpha_i,
              c + 2 * (i0 + j0 * ldc), ldc, 2 * NR * k, 2 * MR * k, lo1 - lo, hi1 - hi);
        }
      }
      for (; i0 < m;) {
        const int h = trmm_detail::panel_width<MR>(i0, m);
        i64 lo, len;
        range(i0, h, lo, len);
        tile_rows_wide<V, Fused, MR, NR, G, S, 1, SP>(h, g, lo, len, pa + 2 * i0 * k,
                                                      pb + 2 * j0 * k, alpha_r, alpha_i,
                                                      c + 2 * (i0 + j0 * ldc), ldc, 2 * NR * k);
        i0 += h;
      }
      j0 += i64(g) * NR;
    }
  }
  for (; j0 < n;) {
    const int w = trmm_detail::panel_width<NR>(j0, n);
    const T* b = pb + 2 * j0 * k;
    i64 i0 = 0;
    if constexpr (!Left && RT > 1) {
      if (w == NR) {
        i64 lo, len;
        range(j0, w, lo, len);
        for (; m - i0 >= i64(RT) * MR; i0 += i64(RT) * MR)
          tile<V, Fused, MR, NR, S, NR, RT>(lo, len, pa + 2 * i0 * k, b, alpha_r, alpha_i,
                                            c + 2 * (i0 + j0 * ldc), ldc, 2 * MR * k);
      }
    }
    for (; i0 < m;) {
      const int h = trmm_detail::panel_width<MR>(i0, m);
      i64 lo, len;
      range(Left ? i0 : j0, Left ? h : w, lo, len);
      tile_rows<V, Fused, MR, NR, S>(h, w, lo, len, pa + 2 * i0 * k, b, alpha_r, alpha_i,
                                     c + 2 * (i0 + j0 * ldc), ldc);
      i0 += h;
    }
    j0 += w;
  }
  return 0;
}

}  // namespace TESMIRA_KNS
