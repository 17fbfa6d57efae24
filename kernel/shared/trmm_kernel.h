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
template <class T, int H, int W, bool Left>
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
        const T s = simd::fma_scalar(a[p * H + t], bv, acc[u][t]);
        acc[u][t] = (p >= lo[e] && p < hi[e]) ? s : acc[u][t];
      }
    }
  for (int u = 0; u < W; ++u)
    for (int t = 0; t < H; ++t) c[t + u * ldc] = alpha * acc[u][t];
}

template <class T, int H, int W, bool Left>
inline void tile_any(int h, int w, i64 k0, i64 k1, const i64* lo, const i64* hi, T alpha,
                     const T* a, const T* b, T* c, i64 ldc) {
  if constexpr (H >= 1 && W >= 1) {
    if (h == H && w == W) return tile<T, H, W, Left>(k0, k1, lo, hi, alpha, a, b, c, ldc);
    if (h == H) return tile_any<T, H, W / 2, Left>(h, w, k0, k1, lo, hi, alpha, a, b, c, ldc);
    return tile_any<T, H / 2, W, Left>(h, w, k0, k1, lo, hi, alpha, a, b, c, ldc);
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
// RN (false, false) and RT (false, true) kernels.
template <class T, int MR, int NR, bool Left, bool Trans>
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
      tile_any<T, MR, NR, Left>(h, w, k0, k1, lo, hi, alpha, pa + i0 * k, pb + j0 * k,
                                c + i0 + j0 * ldc, ldc);
      i0 += h;
    }
    j0 += w;
  }
  return 0;
}

// Complex TRMM kernels (interleaved (re, im) pairs of T) on inner panels
// of MR rows (tails MR/2 ... 1) and outer panels of 2 columns (tail 1):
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
// multiply-add per step and part: P = sum a * re(b), Q = sum a * im(b)
// (complex a times a real). Conjugating A (LR, LC) keeps P negated,
// conjugating B (RR, RC) keeps Q negated (fused negative multiply-adds).
// With swap exchanging the parts and addsub = (x.re - y.re, x.im + y.im):
//   plain, B conjugated:  x = addsub(P, swap(Q))
//   A conjugated:         x = addsub(swap(Q), P)
// then C = addsub(alpha_r * x, alpha_i * swap(x)), two rounded products
// and one rounded sum, whatever alpha is.
#if defined(__AVX2__) && defined(__FMA__)
namespace ctrmm_detail {

using i64 = std::int64_t;

enum class conj_of { none, a, b };

// h complex rows of a tile: 2h reals in nv registers of the widest backend
// they fill, or in the low half of one 128-bit register for a single
// float pair.
template <class T, int H> struct rows_of {
  static constexpr int reals = 2 * H;
  using V256 = simd::avx2<T>;
  using V = std::conditional_t<(reals >= V256::width), V256, simd::fma3_128<T>>;
  using reg = typename V::reg;
  static constexpr int nv = reals >= V::width ? reals / V::width : 1;
  static constexpr bool low_half = reals < V::width;

  static reg load(const T* p) {
    if constexpr (low_half)
      return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    else
      return V::loadu(p);
  }
  static void store(T* p, reg v) {
    if constexpr (low_half)
      _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    else
      V::storeu(p, v);
  }
};

// One H x W tile over depths [k0, k0 + len): a and b are the tile's panels
// at depth 0, c its first element, ldc in complex elements.
template <class T, int H, int W, conj_of S>
inline void tile(i64 k0, i64 len, const T* a, const T* b, T alpha_r, T alpha_i, T* c,
                 i64 ldc) {
  using R = rows_of<T, H>;
  using V = typename R::V;
  using reg = typename R::reg;
  constexpr int NV = R::nv, AS = 2 * H, BS = 2 * W;
  reg p[W][NV], q[W][NV];
#pragma GCC unroll 2
  for (int u = 0; u < W; ++u)
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) p[u][v] = q[u][v] = V::zero();
  const T* ap = a + k0 * AS;
  const T* bp = b + k0 * BS;
#pragma GCC unroll 4
  for (i64 s = 0; s < len; ++s, ap += AS, bp += BS) {
    if constexpr (AS * sizeof(T) >= 64) simd::prefetch(ap + 576 / sizeof(T));
    reg av[NV];
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) av[v] = R::load(ap + v * V::width);
#pragma GCC unroll 2
    for (int u = 0; u < W; ++u) {
      const reg br = V::broadcast(bp + 2 * u), bi = V::broadcast(bp + 2 * u + 1);
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) {
        p[u][v] = S == conj_of::a ? V::fnma(av[v], br, p[u][v]) : V::fma(av[v], br, p[u][v]);
        q[u][v] = S == conj_of::b ? V::fnma(av[v], bi, q[u][v]) : V::fma(av[v], bi, q[u][v]);
      }
    }
  }
  const reg ar = V::set1(alpha_r), ai = V::set1(alpha_i);
#pragma GCC unroll 2
  for (int u = 0; u < W; ++u)
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) {
      const reg x = S == conj_of::a ? V::addsub(V::swap_pairs(q[u][v]), p[u][v])
                                    : V::addsub(p[u][v], V::swap_pairs(q[u][v]));
      R::store(c + 2 * u * ldc + v * V::width,
               V::addsub(V::mul(x, ar), V::mul(V::swap_pairs(x), ai)));
    }
}

template <class T, int H, conj_of S>
inline void tile_rows(int h, int w, i64 k0, i64 len, const T* a, const T* b, T ar, T ai,
                      T* c, i64 ldc) {
  if constexpr (H >= 1) {
    if (h != H) return tile_rows<T, H / 2, S>(h, w, k0, len, a, b, ar, ai, c, ldc);
    if (w == 2) return tile<T, H, 2, S>(k0, len, a, b, ar, ai, c, ldc);
    return tile<T, H, 1, S>(k0, len, a, b, ar, ai, c, ldc);
  }
}

}  // namespace ctrmm_detail

// ctrmm_kernel<T, MR, Left, Lower, Conj>: LN (true, false, false), LT
// (true, true, false), LR (true, false, true), LC (true, true, true), and
// RN, RT, RR, RC likewise with Left false. Conj conjugates the operand that
// holds the triangle.
template <class T, int MR, bool Left, bool Lower, bool Conj>
int ctrmm_kernel(std::int64_t m, std::int64_t n, std::int64_t k, T alpha_r, T alpha_i,
                 T* pa, T* pb, T* c, std::int64_t ldc, std::int64_t diag_offset) {
  using namespace ctrmm_detail;
  using trmm_detail::clamp_depth;
  constexpr conj_of S = !Conj ? conj_of::none : (Left ? conj_of::a : conj_of::b);
  // LN and RT run from the diagonal to the end, LT and RN from the start.
  constexpr bool from_diagonal = Left != Lower;
  if (m <= 0 || n <= 0 || k <= 0) return 0;
  for (i64 j0 = 0; j0 < n;) {
    const int w = n - j0 >= 2 ? 2 : 1;
    const T* b = pb + 2 * j0 * k;
    for (i64 i0 = 0; i0 < m;) {
      const int h = trmm_detail::panel_width<MR>(i0, m);
      const i64 t = Left ? diag_offset + i0 : j0 - diag_offset;
      const i64 lo = from_diagonal ? clamp_depth(t, k) : 0;
      const i64 hi = from_diagonal ? k : clamp_depth(t + (Left ? h : w), k);
      tile_rows<T, MR, S>(h, w, lo, hi > lo ? hi - lo : 0, pa + 2 * i0 * k, b, alpha_r,
                          alpha_i, c + 2 * (i0 + j0 * ldc), ldc);
      i0 += h;
    }
    j0 += w;
  }
  return 0;
}
#endif

}  // namespace TESMIRA_KNS
