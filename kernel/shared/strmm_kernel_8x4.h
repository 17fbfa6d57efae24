// The four single-precision TRMM kernels of the AVX2/FMA3 targets (HASWELL
// and ZEN), on inner panels of 8 rows (tails 4, 2, 1) and outer panels of 4
// columns (tails 2, 1): C := alpha * (packed A * packed B) over the depths
// where each row (left kernels) or column (right kernels) of the triangle
// can be non-zero. C is overwritten, never read.
//
//   kernel  triangle   depths of row r / column j (clamped to 0 .. k)
//   LN      A, upper   diag_offset + r ... k-1
//   LT      A, lower   0 ... diag_offset + r
//   RN      B, upper   0 ... j - diag_offset
//   RT      B, lower   j - diag_offset ... k-1
//
// Order of operations, the one of kernel/shared/trmm_kernel.h: each element
// sums its own depths in increasing order from +0.0, one fused multiply-add
// a step, then C := alpha * sum, one rounding. The zeros the copies store
// opposite the diagonal are never multiplied in, so an infinity or NaN of
// the other operand reaches only the elements that the triangle really
// multiplies with it. Since an element's operations depend only on its own
// row (left) or column (right), the tiles below give the same bits as any
// other walk.
//
// Walk: columns in blocks of 12 (three panels), then one block of 8 or 4,
// then the 2- and 1-wide tails; rows in tiles of 8, then 4, 2 and 1. The 8-
// and 4-row tiles run on vectors: per depth the tile's A values split into
// the even and the odd rows (each row's value in both lanes of its pair) and
// B comes in pairs of columns broadcast, so a register holds two rows of a
// column pair (lane 2i: row 2i or 2i+1, column u; lane 2i+1: column u+1).
// The depths where every element of the tile is inside its range run plain
// fused multiply-adds; only the boundary depths (fewer than the tile's
// height on the left, its width on the right) keep, lane by lane, the old
// sum where the element is outside its range (on the left the masks come
// from two loads of a lane table, and where no row of the tile is clamped
// they are constants, one blend a sum). The 2- and 1-row tiles are the
// shared template's.
#pragma once
#include <bit>
#include <cstdint>
#include <utility>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trmm_kernel.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

#define TK_ST_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace strmm_8x4_detail {

using i64 = std::int64_t;
using trmm_detail::clamp_depth;

// on ? x : y, bit by bit (on holds all-ones or all-zero lanes).
template <class V>
TK_ST_INLINE typename V::reg select(typename V::reg on, typename V::reg x, typename V::reg y) {
  return V::or_(V::and_(on, x), V::andnot(on, y));
}

// The span [k0, k1) of E ranges [lo, hi), and within it the depths [f0, f1)
// that are inside every range (empty: f0 = f1 = k1).
template <int E> struct depth_span {
  i64 k0, k1, f0, f1;
  depth_span(const i64* lo, const i64* hi) {
    k0 = lo[0], k1 = hi[0], f0 = lo[0], f1 = hi[0];
    for (int e = 1; e < E; ++e) {
      k0 = lo[e] < k0 ? lo[e] : k0;
      k1 = hi[e] > k1 ? hi[e] : k1;
      f0 = lo[e] > f0 ? lo[e] : f0;
      f1 = hi[e] < f1 ? hi[e] : f1;
    }
    if (k1 < k0) k1 = k0;
    if (f1 < f0 || f0 >= k1) f0 = f1 = k1;
  }
};

// The lane masks at depth p of E ranges: all ones inside, zero outside.
template <int E> TK_ST_INLINE void masks_at(i64 p, const i64* lo, const i64* hi, float* on) {
  const float ones = std::bit_cast<float>(~std::uint32_t(0));
#pragma GCC unroll 16
  for (int e = 0; e < E; ++e) on[e] = (p >= lo[e] && p < hi[e]) ? ones : 0.0f;
}

// Lanes of all ones, then of zeros: the first n lanes of a vector of width
// up to 8 on at kLaneOn + 8 - n.
alignas(64) inline constexpr float kLaneOn[16] = {
    std::bit_cast<float>(~std::uint32_t(0)), std::bit_cast<float>(~std::uint32_t(0)),
    std::bit_cast<float>(~std::uint32_t(0)), std::bit_cast<float>(~std::uint32_t(0)),
    std::bit_cast<float>(~std::uint32_t(0)), std::bit_cast<float>(~std::uint32_t(0)),
    std::bit_cast<float>(~std::uint32_t(0)), std::bit_cast<float>(~std::uint32_t(0)),
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// The lane masks of masks_at for E = V::width rows whose lo and hi do not
// decrease from lane to lane (the rows of a tile): the lanes inside at depth
// p are those from the first with hi > p to the first with lo > p, so the
// mask is two loads of kLaneOn, with no stores for the vector to wait on.
template <class V>
TK_ST_INLINE typename V::reg rows_on(i64 p, const i64* lo, const i64* hi) {
  constexpr int E = V::width;
  int below = 0, started = 0;
#pragma GCC unroll 8
  for (int e = 0; e < E; ++e) {
    below += hi[e] <= p;
    started += lo[e] <= p;
  }
  return V::andnot(V::loadu(kLaneOn + 8 - below), V::loadu(kLaneOn + 8 - started));
}

// The lanes of the even (Odd: odd) sums of an H-row tile that are inside
// their rows' ranges at step t of the boundary depths when the ranges step
// by one: lane l holds row l & ~1 (odd sums: l | 1); inside are the rows
// after t (Start) or up to t.
template <int H, bool Start, bool Odd> constexpr unsigned fixed_mask(int t) {
  unsigned m = 0;
  for (int l = 0; l < H; ++l) {
    const int row = Odd ? (l | 1) : (l & ~1);
    if (Start ? row > t : row <= t) m |= 1u << l;
  }
  return m;
}

// An H x 2NP tile, H = V::width (8 or 4) rows of the packed panel a (depth
// 0), NP column pairs, pair q at bq[q] (depth 0), bs values a depth step.
// lo and hi: the ranges of the H rows (left) or the 2NP columns (right);
// Start: the ranges run from depth 0 (LT, RN).
template <class V, int NP, bool Left, bool Start>
TK_ST_INLINE void tile_pairs(const i64* lo, const i64* hi, float alpha, const float* a,
                             const float* const (&bq)[NP], i64 bs, float* c, i64 ldc) {
  using reg = typename V::reg;
  constexpr int H = V::width, E = Left ? H : 2 * NP;
  const depth_span<E> s(lo, hi);
  reg se[NP], so[NP];
#pragma GCC unroll 8
  for (int q = 0; q < NP; ++q) se[q] = so[q] = V::zero();
  auto masked = [&](i64 p) __attribute__((always_inline)) {
    alignas(32) float on[E];
    if constexpr (!Left) masks_at<E>(p, lo, hi, on);
    const reg av = V::loadu(a + p * H);
    const reg ae = V::dup_even(av), ao = V::dup_odd(av);
    reg me = V::zero(), mo = V::zero();
    if constexpr (Left) {
      const reg mv = rows_on<V>(p, lo, hi);
      me = V::dup_even(mv), mo = V::dup_odd(mv);
    }
#pragma GCC unroll 8
    for (int q = 0; q < NP; ++q) {
      const reg bv = V::broadcast_pair(bq[q] + p * bs);
      if constexpr (!Left) me = mo = V::broadcast_pair(on + 2 * q);
      se[q] = select<V>(me, V::fma(ae, bv, se[q]), se[q]);
      so[q] = select<V>(mo, V::fma(ao, bv, so[q]), so[q]);
    }
  };
  // Left tiles whose rows' ranges step by one (no row clamped): the
  // boundary depths' masks are constants, step t past the first boundary
  // depth holding the rows after t (LT) or up to t (LN), so each keeps the
  // old sums with one blend.
  bool fixed = false;
  if constexpr (Left) {
    fixed = true;
    for (int e = 1; e < H; ++e)
      fixed = fixed && (Start ? lo[e] == lo[0] && hi[e] == hi[0] + e
                              : hi[e] == hi[0] && lo[e] == lo[0] + e);
    fixed = fixed && (Start ? lo[0] == 0 : lo[H - 1] < hi[0]);
  }
  auto fixed_steps = [&](i64 p0) __attribute__((always_inline)) {
    [&]<int... T>(std::integer_sequence<int, T...>) {
      (
          [&] {
            constexpr int t = T;
            constexpr unsigned me = fixed_mask<H, Start, false>(t);
            constexpr unsigned mo = fixed_mask<H, Start, true>(t);
            const i64 p = p0 + t;
            const reg av = V::loadu(a + p * H);
            const reg ae = V::dup_even(av), ao = V::dup_odd(av);
#pragma GCC unroll 8
            for (int q = 0; q < NP; ++q) {
              const reg bv = V::broadcast_pair(bq[q] + p * bs);
              se[q] = V::template blend<me>(se[q], V::fma(ae, bv, se[q]));
              so[q] = V::template blend<mo>(so[q], V::fma(ao, bv, so[q]));
            }
          }(),
          ...);
    }(std::make_integer_sequence<int, H - 1>{});
  };
  if (fixed && !Start)
    fixed_steps(lo[0]);
  else
    for (i64 p = s.k0; p < s.f0; ++p) masked(p);
#pragma GCC unroll 8
  for (i64 p = s.f0; p < s.f1; ++p) {
    const reg av = V::loadu(a + p * H);
    const reg ae = V::dup_even(av), ao = V::dup_odd(av);
#pragma GCC unroll 8
    for (int q = 0; q < NP; ++q) {
      const reg bv = V::broadcast_pair(bq[q] + p * bs);
      se[q] = V::fma(ae, bv, se[q]);
      so[q] = V::fma(ao, bv, so[q]);
    }
  }
  if (fixed && Start)
    fixed_steps(hi[0]);
  else
    for (i64 p = s.f1; p < s.k1; ++p) masked(p);
  // Column u: row 2i from lane 2i of the even sums, row 2i+1 from lane 2i
  // of the odd ones; column u+1 from the odd lanes.
  constexpr unsigned odd = H == 8 ? 0xAAu : 0xAu;
  const reg al = V::set1(alpha);
#pragma GCC unroll 8
  for (int q = 0; q < NP; ++q) {
    const reg c0 = V::template blend<odd>(se[q], V::dup_even(so[q]));
    const reg c1 = V::template blend<odd>(V::dup_odd(se[q]), so[q]);
    V::storeu(c + 2 * q * ldc, V::mul(al, c0));
    V::storeu(c + (2 * q + 1) * ldc, V::mul(al, c1));
  }
}

// An H x 1 tile (the last column), b its packed column at depth 0.
template <class V, bool Left>
TK_ST_INLINE void tile_one(const i64* lo, const i64* hi, float alpha, const float* a,
                           const float* b, float* c) {
  using reg = typename V::reg;
  constexpr int H = V::width, E = Left ? H : 1;
  const depth_span<E> s(lo, hi);
  reg acc = V::zero();
  for (i64 p = s.k0; p < s.f0; ++p) {
    alignas(32) float on[H];
    masks_at<E>(p, lo, hi, on);
    const reg x = V::fma(V::loadu(a + p * H), V::broadcast(b + p), acc);
    acc = select<V>(Left ? V::loadu(on) : V::set1(on[0]), x, acc);
  }
#pragma GCC unroll 8
  for (i64 p = s.f0; p < s.f1; ++p) acc = V::fma(V::loadu(a + p * H), V::broadcast(b + p), acc);
  for (i64 p = s.f1; p < s.k1; ++p) {
    alignas(32) float on[H];
    masks_at<E>(p, lo, hi, on);
    const reg x = V::fma(V::loadu(a + p * H), V::broadcast(b + p), acc);
    acc = select<V>(Left ? V::loadu(on) : V::set1(on[0]), x, acc);
  }
  V::storeu(c, V::mul(V::set1(alpha), acc));
}

// The kernel's walk; from_start: LT and RN run from the start to each row's
// (column's) diagonal, LN and RT from the diagonal to the end.
template <bool Left, bool Trans> struct walk {
  static constexpr bool from_start = Left == Trans;
  using V8 = simd::avx2<float>;
  using V4 = typename V8::half;

  i64 m, k, ldc, diag_offset;
  float alpha;
  const float* pa;
  float* c;

  // The range of row (left) or column (right) `pos` of the whole block.
  TK_ST_INLINE void range(i64 pos, i64& lo, i64& hi) const {
    const i64 t = Left ? diag_offset + pos : pos - diag_offset;
    lo = from_start ? 0 : clamp_depth(t, k);
    hi = from_start ? clamp_depth(t + 1, k) : k;
  }
  template <int E> TK_ST_INLINE void ranges(i64 first, i64* lo, i64* hi) const {
    for (int e = 0; e < E; ++e) range(first + e, lo[e], hi[e]);
  }

  // The H-row tile (8 or 4) at row i0 of the W-column block at b (j0 its
  // first column); col_lo/col_hi the block's column ranges (right).
  template <class V, int W>
  TK_ST_INLINE void vector_tile(i64 i0, const float* b, const i64* col_lo, const i64* col_hi,
                                float* cb) const {
    constexpr int H = V::width;
    i64 row_lo[H], row_hi[H];
    if constexpr (Left) ranges<H>(i0, row_lo, row_hi);
    const i64* lo = Left ? row_lo : col_lo;
    const i64* hi = Left ? row_hi : col_hi;
    const float* a = pa + i0 * k;
    if constexpr (W == 1) {
      tile_one<V, Left>(lo, hi, alpha, a, b, cb + i0);
    } else {
      // Column pairs: within 4-wide panels (W >= 4) or the one 2-wide panel.
      constexpr int NP = W / 2, PW = W >= 4 ? 4 : 2;
      const float* bq[NP];
      for (int q = 0; q < NP; ++q) bq[q] = b + (2 * q / PW) * PW * k + (2 * q) % PW;
      tile_pairs<V, NP, Left, from_start>(lo, hi, alpha, a, bq, PW, cb + i0, ldc);
    }
  }

  // The H-row tile (2 or 1) at row i0 on the shared template, one panel of
  // the block at a time.
  template <int H, int W>
  TK_ST_INLINE void scalar_tile(i64 i0, const float* b, const i64* col_lo, const i64* col_hi,
                                float* cb) const {
    constexpr int PW = W >= 4 ? 4 : W;
    i64 row_lo[H], row_hi[H];
    if constexpr (Left) ranges<H>(i0, row_lo, row_hi);
    for (int u = 0; u < W; u += PW) {
      const i64* lo = Left ? row_lo : col_lo + u;
      const i64* hi = Left ? row_hi : col_hi + u;
      const depth_span<Left ? H : PW> s(lo, hi);
      trmm_detail::tile<float, H, PW, Left, true>(s.k0, s.k1, lo, hi, alpha, pa + i0 * k,
                                                  b + u * k, cb + i0 + u * ldc, ldc);
    }
  }

  // The W columns of the block starting at column j0.
  template <int W> __attribute__((noinline)) void block(i64 j0, const float* pb) const {
    const float* b = pb + j0 * k;
    float* cb = c + j0 * ldc;
    i64 col_lo[W], col_hi[W];
    if constexpr (!Left) ranges<W>(j0, col_lo, col_hi);
    i64 i0 = 0;
    for (; m - i0 >= 8; i0 += 8) vector_tile<V8, W>(i0, b, col_lo, col_hi, cb);
    if (m - i0 >= 4) vector_tile<V4, W>(i0, b, col_lo, col_hi, cb), i0 += 4;
    if (m - i0 >= 2) scalar_tile<2, W>(i0, b, col_lo, col_hi, cb), i0 += 2;
    if (m - i0 >= 1) scalar_tile<1, W>(i0, b, col_lo, col_hi, cb);
  }
};

template <bool Left, bool Trans>
int strmm_kernel_8x4(i64 m, i64 n, i64 k, float alpha, float* pa, float* pb, float* c,
                     i64 ldc, i64 diag_offset) {
  if (m <= 0 || n <= 0) return 0;
  const walk<Left, Trans> w{m, k, ldc, diag_offset, alpha, pa, c};
  i64 j = 0;
  for (; n - j >= 12; j += 12) w.template block<12>(j, pb);
  if (n - j >= 8) w.template block<8>(j, pb), j += 8;
  else if (n - j >= 4) w.template block<4>(j, pb), j += 4;
  if (n - j >= 2) w.template block<2>(j, pb), j += 2;
  if (n - j >= 1) w.template block<1>(j, pb);
  return 0;
}

}  // namespace strmm_8x4_detail

// strmm_kernel_8x4<Left, Trans>: the LN (true, false), LT (true, true), RN
// (false, false) and RT (false, true) kernels.
using strmm_8x4_detail::strmm_kernel_8x4;

}  // namespace TESMIRA_KNS
#undef TK_ST_INLINE
