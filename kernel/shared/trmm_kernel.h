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

}  // namespace TESMIRA_KNS
