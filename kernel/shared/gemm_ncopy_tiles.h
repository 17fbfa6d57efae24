// Packing copy of a block whose depth runs down each source column into the
// packed-panel layout (see gemm_copy.h): width / W panels of W columns, then
// one panel each of W/2, W/4, ..., 1 columns for the bits of width % W. A
// panel of w columns is copied in square w x w tiles (w columns advanced
// together, w depth steps a tile), then the k mod w last depth steps one at
// a time, so its w source columns are streamed side by side. Each element is
// moved by itself, bit for bit, from any alignment; with a vector backend V
// the tiles of a full panel go through its registers instead, in blocks of
// V::width columns and depth steps transposed (data moves only, the same
// bytes).
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemm_copy.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

// The copy stays scalar: vectorised, the unrolled tiles of every panel width
// grow into tens of kilobytes of code for no gain on a copy that memory
// bandwidth bounds.
#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize")

namespace TESMIRA_KNS {
namespace ncopy_tiles_detail {

using i64 = std::int64_t;

template <int w, class T, bool Ahead = false, class V = void>
inline void panel(i64 k, const T* a, i64 lda, T* b) {
  const T* col[w];
  for (int j = 0; j < w; ++j) col[j] = a + j * lda;
  // Through registers where the panel is whole blocks of V's width.
  constexpr bool blocks = [] {
    if constexpr (std::is_void_v<V>)
      return false;
    else
      return std::is_same_v<typename V::elem, T> && w % V::width == 0;
  }();
  // Where a column's step is a multiple of 4 KiB, the next panel's lines
  // share their cache sets with this panel's, which they would push out.
  const bool ahead = Ahead && (!blocks || !gemm_copy_detail::set_bound_step(lda, sizeof(T)));
  i64 kk = 0;
  for (; kk + w <= k; kk += w) {
    if constexpr (Ahead)
      if (ahead)
        for (int j = 0; j < w; ++j) __builtin_prefetch(col[j] + w * lda + kk, 0, 3);
    if constexpr (blocks) {
      constexpr int L = V::width;
#pragma GCC unroll 8
      for (int h = 0; h < w; h += L)
#pragma GCC unroll 8
        for (int g = 0; g < w; g += L) {
          typename V::reg r[L];
#pragma GCC unroll 8
          for (int t = 0; t < L; ++t) r[t] = V::loadu(col[g + t] + kk + h);
          V::transpose(r);
#pragma GCC unroll 8
          for (int t = 0; t < L; ++t) V::storeu(b + (h + t) * w + g, r[t]);
        }
    } else {
#pragma GCC unroll 8
      for (int i = 0; i < w; ++i)
#pragma GCC unroll 8
        for (int j = 0; j < w; ++j) b[i * w + j] = col[j][kk + i];
    }
    b += w * w;
  }
  for (; kk < k; ++kk) {
#pragma GCC unroll 8
    for (int j = 0; j < w; ++j) b[j] = col[j][kk];
    b += w;
  }
}

template <int w, class T>
inline void tails(i64 k, i64 rest, const T* a, i64 lda, T* b) {
  if constexpr (w >= 1) {
    if (rest & w) {
      panel<w, T>(k, a, lda, b);
      a += w * lda;
      b += w * k;
    }
    tails<w / 2, T>(k, rest, a, lda, b);
  }
}

}  // namespace ncopy_tiles_detail

// Ahead: each w x w tile of a full panel first asks for the same depth
// steps of the next w source columns (the next panel, or past the last one
// the columns that follow the block, which the next call of a sub-panel walk
// packs), so that a source that comes from memory arrives a panel early.
// V: the backend whose registers move the full panels' tiles (void: none).
template <int W, class T, bool Ahead = false, class V = void>
inline int gemm_ncopy_tiles(std::int64_t k_extent, std::int64_t width,
                            const T* a, std::int64_t lda, T* buffer) {
  static_assert(W >= 1 && (W & (W - 1)) == 0, "panel widths are powers of two");
  if (k_extent <= 0 || width <= 0) return 0;
  for (std::int64_t p = 0; p < width / W; ++p) {
    ncopy_tiles_detail::panel<W, T, Ahead, V>(k_extent, a, lda, buffer);
    a += W * lda;
    buffer += W * k_extent;
  }
  ncopy_tiles_detail::tails<W / 2, T>(k_extent, width % W, a, lda, buffer);
  return 0;
}

}  // namespace TESMIRA_KNS

#pragma GCC pop_options
