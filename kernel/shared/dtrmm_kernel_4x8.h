// The four double-precision TRMM kernels of the AVX2/FMA3 targets (HASWELL
// and ZEN): C := alpha * (packed A * packed B)
// over the depths where a tile's rows (left kernels) or columns (right
// kernels) of the triangle can be non-zero. C is overwritten, never read.
//
//   kernel  triangle     depths of a tile, d its diagonal position
//   LN      A, upper     d ... k-1          (d = diag_offset + i0)
//   LT      A, lower     0 ... d+h-1
//   RN      B, upper     0 ... d+w-1        (d = j0 - diag_offset)
//   RT      B, lower     d ... k-1
//
// Inside the tile's diagonal step each row (column) of the triangle starts
// or ends at its own depth. The sum of an element takes exactly the depths
// where its row (column) of the triangle can be non-zero: the zeros that the
// copies store opposite the diagonal are not multiplied in, so an infinity
// or NaN of the other operand reaches only the elements that the triangle
// really multiplies with it. (For finite data, leaving out a zero product
// never changes a sum.)
//
// Every element sums in increasing depth from +0. Full 4 x 8 tiles run in
// registers with one fused multiply-add per product; every other tile rounds
// each product and each addition. alpha multiplies the finished sums.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace dtrmm_4x8_detail {

using i64 = std::int64_t;
using V = simd::avx2<double>;
using reg = V::reg;

// Depths [lo, hi) that each row (lo_r/hi_r, h entries) and each column
// (lo_c/hi_c, w entries) of a tile may use; an element uses the overlap of
// its row's and its column's ranges.
struct tile_ranges {
  i64 lo_r[4], hi_r[4], lo_c[8], hi_c[8];
};

// The 4 x 8 tile over the depths [k0, k1) of the ranges, a and b at depth 0
// of the tile's panels. Instead of broadcasting A, the tile multiplies four
// lane orders of the A vector (lane l of version p holds row l^p) with the
// two B vectors, so lane l of acc[p][h] sums row l^p against column 4h + l.
// Only the triangle's side has ranges of its own (rows on the left, columns
// on the right; the other side's are all of 0 .. k), so a boundary depth
// keeps the old sum where that row (column) is outside its range.
template <bool Left>
inline void dtrmm_kernel_4x8(const tile_ranges& rg, i64 k0, i64 k1, double alpha,
                             const double* a, const double* b, double* c, i64 ldc) {
  reg acc[4][2];
  for (int p = 0; p < 4; ++p) acc[p][0] = acc[p][1] = V::zero();
  // Depths where every element is active.
  constexpr int E = Left ? 4 : 8;
  const i64* elo = Left ? rg.lo_r : rg.lo_c;
  const i64* ehi = Left ? rg.hi_r : rg.hi_c;
  i64 full_lo = k0, full_hi = k1;
  for (int e = 0; e < E; ++e) {
    full_lo = elo[e] > full_lo ? elo[e] : full_lo;
    full_hi = ehi[e] < full_hi ? ehi[e] : full_hi;
  }
  if (full_hi < full_lo) full_lo = full_hi = k1;  // every depth masked
  // The ranges as lanes of rows (left) or of the two column halves (right).
  alignas(32) double lo[E], hi[E];
  if (full_lo > k0 || full_hi < k1)
    for (int e = 0; e < E; ++e) lo[e] = double(elo[e]), hi[e] = double(ehi[e]);

  auto load_a = [&](i64 kk, reg (&av)[4]) __attribute__((always_inline)) {
    const reg a0 = V::loadu(a + kk * 4);
    av[0] = a0;
    av[1] = V::swap_pairs(a0);
    av[2] = V::swap_halves(a0);
    av[3] = V::swap_pairs(av[2]);  // reversed
  };
  auto masked = [&](i64 kk) __attribute__((always_inline)) {
    reg av[4];
    load_a(kk, av);
    const reg bv[2] = {V::loadu(b + kk * 8), V::loadu(b + kk * 8 + 4)};
    const reg kv = V::set1(double(kk));
    // on[p][h]: the lanes of acc[p][h] whose row (column) holds depth kk.
    reg on[4][2];
    if constexpr (Left) {
      const reg r = V::and_(V::cmp_ge(kv, V::load(lo)), V::cmp_lt(kv, V::load(hi)));
      on[0][0] = on[0][1] = r;
      on[1][0] = on[1][1] = V::swap_pairs(r);
      on[2][0] = on[2][1] = V::swap_halves(r);
      on[3][0] = on[3][1] = V::swap_pairs(on[2][0]);
    } else {
      for (int h = 0; h < 2; ++h) {
        const reg q = V::and_(V::cmp_ge(kv, V::load(lo + 4 * h)), V::cmp_lt(kv, V::load(hi + 4 * h)));
        for (int p = 0; p < 4; ++p) on[p][h] = q;
      }
    }
    for (int p = 0; p < 4; ++p)
      for (int h = 0; h < 2; ++h)
        acc[p][h] = V::blendv(acc[p][h], V::fma(av[p], bv[h], acc[p][h]), on[p][h]);
  };
  for (i64 kk = k0; kk < full_lo; ++kk) masked(kk);
#pragma GCC unroll 2
  for (i64 kk = full_lo; kk < full_hi; ++kk) {
    reg av[4];
    load_a(kk, av);
    const reg bv[2] = {V::loadu(b + kk * 8), V::loadu(b + kk * 8 + 4)};
    for (int p = 0; p < 4; ++p)
      for (int h = 0; h < 2; ++h) acc[p][h] = V::fma(av[p], bv[h], acc[p][h]);
  }
  for (i64 kk = full_hi; kk < k1; ++kk) masked(kk);

  const reg va = V::set1(alpha);
  for (int h = 0; h < 2; ++h) {
    // Move lane l of version p to lane l^p: then lane r of every vector is
    // row r, and version p holds column r^p there.
    const reg r0 = V::mul(acc[0][h], va);
    const reg r1 = V::swap_pairs(V::mul(acc[1][h], va));
    const reg r2 = V::swap_halves(V::mul(acc[2][h], va));
    const reg r3 = V::swap_pairs(V::swap_halves(V::mul(acc[3][h], va)));
    // Column q takes row r from version r^q.
    const reg v01 = V::blend<0xA>(r0, r1);
    const reg v23 = V::blend<0xA>(r2, r3);
    const reg v10 = V::blend<0xA>(r1, r0);
    const reg v32 = V::blend<0xA>(r3, r2);
    double* cc = c + 4 * h * ldc;
    V::storeu(cc, V::blend<0xC>(v01, v23));
    V::storeu(cc + ldc, V::blend<0xC>(v10, v32));
    V::storeu(cc + 2 * ldc, V::blend<0xC>(v23, v01));
    V::storeu(cc + 3 * ldc, V::blend<0xC>(v32, v10));
  }
}

// Any other tile: H rows, W columns, products and sums rounded apart.
template <int H, int W>
void dtrmm_tile_scalar(const tile_ranges& rg, double alpha, const double* a,
                       const double* b, double* c, i64 ldc) {
  for (int q = 0; q < W; ++q)
    for (int r = 0; r < H; ++r) {
      const i64 lo = rg.lo_r[r] > rg.lo_c[q] ? rg.lo_r[r] : rg.lo_c[q];
      const i64 hi = rg.hi_r[r] < rg.hi_c[q] ? rg.hi_r[r] : rg.hi_c[q];
      double s = 0.0;
      for (i64 kk = lo; kk < hi; ++kk) s = s + a[kk * H + r] * b[kk * W + q];
      c[r + q * ldc] = alpha * s;
    }
}

template <int H>
void dtrmm_tile_rows(i64 w, const tile_ranges& rg, double alpha,
                     const double* a, const double* b, double* c, i64 ldc) {
  switch (w) {
    case 8: dtrmm_tile_scalar<H, 8>(rg, alpha, a, b, c, ldc); break;
    case 4: dtrmm_tile_scalar<H, 4>(rg, alpha, a, b, c, ldc); break;
    case 2: dtrmm_tile_scalar<H, 2>(rg, alpha, a, b, c, ldc); break;
    default: dtrmm_tile_scalar<H, 1>(rg, alpha, a, b, c, ldc); break;
  }
}

inline i64 clamp(i64 v, i64 k) { return v < 0 ? 0 : (v > k ? k : v); }

template <bool Left, bool Trans>
int dtrmm_kernel(i64 m, i64 n, i64 k, double alpha, double* pa, double* pb,
                 double* c, i64 ldc, i64 diag_offset) {
  if (m <= 0 || n <= 0) return 0;
  // LT and RN run from the start to each row's (column's) diagonal, LN and
  // RT from the diagonal to the end.
  constexpr bool from_start = (Left == Trans);
  i64 d = -diag_offset;
  i64 j0 = 0;
  for (i64 w = 8; w >= 1; w /= 2) {
    // 8-wide panels while 8 columns remain, then the tails by the bits of n.
    const i64 panels = (w == 8) ? n / 8 : ((n & w) ? 1 : 0);
    for (i64 pj = 0; pj < panels; ++pj, j0 += w) {
      if (Left) d = diag_offset;
      i64 i0 = 0;
      for (i64 h = 4; h >= 1; h /= 2) {
        const i64 rows = (h == 4) ? m / 4 : ((m & h) ? 1 : 0);
        for (i64 pi = 0; pi < rows; ++pi, i0 += h) {
          tile_ranges rg;
          // Row (left) or column (right) t of the tile meets the diagonal at
          // depth d + t. A diagonal outside the block (no caller places one
          // there) reads nothing outside the panels.
          for (int t = 0; t < 4; ++t) {
            rg.lo_r[t] = (Left && !from_start) ? clamp(d + t, k) : 0;
            rg.hi_r[t] = (Left && from_start) ? clamp(d + t + 1, k) : k;
          }
          for (int t = 0; t < 8; ++t) {
            rg.lo_c[t] = (!Left && !from_start) ? clamp(d + t, k) : 0;
            rg.hi_c[t] = (!Left && from_start) ? clamp(d + t + 1, k) : k;
          }
          const double* at = pa + i0 * k;
          const double* bt = pb + j0 * k;
          double* ct = c + i0 + j0 * ldc;
          if (h == 4 && w == 8) {
            const i64 width = Left ? h : w;
            const i64 k0 = from_start ? 0 : clamp(d, k);
            const i64 k1 = from_start ? clamp(d + width, k) : k;
            dtrmm_kernel_4x8<Left>(rg, k0, k1 < k0 ? k0 : k1, alpha, at, bt, ct, ldc);
          } else if (h == 4) {
            dtrmm_tile_rows<4>(w, rg, alpha, at, bt, ct, ldc);
          } else if (h == 2) {
            dtrmm_tile_rows<2>(w, rg, alpha, at, bt, ct, ldc);
          } else {
            dtrmm_tile_rows<1>(w, rg, alpha, at, bt, ct, ldc);
          }
          if (Left) d += h;
        }
      }
      if (!Left) d += w;
    }
  }
  return 0;
}

}  // namespace dtrmm_4x8_detail

// dtrmm_kernel<Left, Trans>: the LN (true, false), LT (true, true), RN
// (false, false) and RT (false, true) kernels.
using dtrmm_4x8_detail::dtrmm_kernel;

}  // namespace TESMIRA_KNS
