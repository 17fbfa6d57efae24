// Packing copies into the packed-panel layout that every GEMM micro-kernel
// reads, for any panel width W (a power of two) and element type.
//
// Layout of a packed block of `width` elements by `k` depth steps: first
// width / W full panels of width W, then tail panels of W/2, W/4, ..., 1 for
// the bits set in width % W, widest first. A panel of width w starting at
// element s holds k groups of w values; element (j, kk) lies at
// s*k + kk*w + (j - s). Panels follow one another without gaps.
//
// An element is R consecutive reals of type T (R = 2 for a complex value,
// real part first); values are moved as they are, bit for bit.
//   gemm_ncopy: element (j, kk) read from a[(kk + j*lda) * R]
//               (the depth runs down each source column)
//   gemm_tcopy: element (j, kk) read from a[(j + kk*lda) * R]
//               (the width runs down each source column)
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace gemm_copy_detail {

using i64 = std::int64_t;

template <class A, class B>
inline constexpr bool same_type = false;
template <class A>
inline constexpr bool same_type<A, A> = true;

// Value stored for a source real: itself, or negated (sign bit flipped).
template <bool Neg, class T>
inline T put(T v) {
  if constexpr (Neg)
    return -v;
  else
    return v;
}

// Whether the n-form panel of width w moves whole W x W blocks through
// registers of the backend V (void: none).
template <class V, class T, int R, bool Neg, int w>
constexpr bool by_blocks() {
  if constexpr (std::is_void_v<V>)
    return false;
  else
    return same_type<typename V::elem, T> && R == 1 && !Neg && w % V::width == 0;
}

// One n-form panel of width w: w source columns, each read down the depth.
template <int w, bool Neg, class T, int R, class V>
inline void ncopy_panel(i64 k, const T* a, i64 lda, T* b) {
  if constexpr (w == 1 && !Neg) {
    // The only column is contiguous: one straight copy.
    __builtin_memcpy(b, a, static_cast<unsigned long>(k) * R * sizeof(T));
  } else {
    const T* col[w];
    for (int j = 0; j < w; ++j) col[j] = a + j * lda * R;
    i64 kk = 0;
    if constexpr (by_blocks<V, T, R, Neg, w>()) {
      // L depth steps at a time: L columns' runs of L values are transposed
      // in registers of L lanes (data moves only, bits kept).
      constexpr int L = V::width;
      for (; kk + L <= k; kk += L) {
#pragma GCC unroll 4
        for (int g = 0; g < w; g += L) {
          typename V::reg r[L];
#pragma GCC unroll 8
          for (int t = 0; t < L; ++t) r[t] = V::loadu(col[g + t] + kk);
          V::transpose(r);
#pragma GCC unroll 8
          for (int t = 0; t < L; ++t) V::storeu(b + t * w + g, r[t]);
        }
        b += L * w;
      }
    }
    for (; kk < k; ++kk) {
#pragma GCC unroll 16
      for (int j = 0; j < w; ++j)
#pragma GCC unroll 2
        for (int r = 0; r < R; ++r)
          b[j * R + r] = put<Neg>(col[j][kk * R + r]);
      b += w * R;
    }
  }
}

// One t-form panel of width w: each depth step is w contiguous elements.
template <int w, bool Neg, class T, int R>
inline void tcopy_panel(i64 k, const T* a, i64 lda, T* b) {
  for (i64 kk = 0; kk < k; ++kk) {
    const T* src = a + kk * lda * R;
#pragma GCC unroll 32
    for (int x = 0; x < w * R; ++x) b[x] = put<Neg>(src[x]);
    b += w * R;
  }
}

// The tail panels w, w/2, ..., 1 present in `rest`. The source advances by
// one element along the width per element packed: `wstep` reals.
template <int w, bool N, bool Neg, class T, int R, class V>
inline void tails(i64 k, i64 rest, const T* a, i64 lda, i64 wstep, T* b) {
  if constexpr (w >= 1) {
    if (rest & w) {
      if constexpr (N)
        ncopy_panel<w, Neg, T, R, V>(k, a, lda, b);
      else
        tcopy_panel<w, Neg, T, R>(k, a, lda, b);
      a += w * wstep;
      b += w * k * R;
    }
    tails<w / 2, N, Neg, T, R, V>(k, rest, a, lda, wstep, b);
  }
}

template <int W, bool N, bool Neg, class T, int R, class V = void>
inline int pack(i64 k, i64 width, const T* a, i64 lda, T* b) {
  static_assert(W >= 1 && (W & (W - 1)) == 0, "panel widths are powers of two");
  if (k <= 0 || width <= 0) return 0;
  // Moving one element along the width: one source column (n form) or one
  // element down a column (t form).
  const i64 wstep = N ? lda * R : R;
  const i64 full = width / W;
  for (i64 p = 0; p < full; ++p) {
    if constexpr (N)
      ncopy_panel<W, Neg, T, R, V>(k, a, lda, b);
    else
      tcopy_panel<W, Neg, T, R>(k, a, lda, b);
    a += W * wstep;
    b += W * k * R;
  }
  tails<W / 2, N, Neg, T, R, V>(k, width % W, a, lda, wstep, b);
  return 0;
}

}  // namespace gemm_copy_detail

// V: a backend whose registers move the n form's blocks (void: element by
// element); the layout and the bits are the same either way.
template <int W, class T, int R = 1, class V = void>
inline int gemm_ncopy(std::int64_t k_extent, std::int64_t width, const T* a,
                      std::int64_t lda, T* buffer) {
  return gemm_copy_detail::pack<W, true, false, T, R, V>(k_extent, width, a, lda, buffer);
}

template <int W, class T, int R = 1>
inline int gemm_tcopy(std::int64_t k_extent, std::int64_t width, const T* a,
                      std::int64_t lda, T* buffer) {
  return gemm_copy_detail::pack<W, false, false, T, R>(k_extent, width, a, lda, buffer);
}

// The t-form layout of gemm_tcopy with every real negated (the sign bit
// flipped: 0.0 becomes -0.0, a NaN stays a NaN).
template <int W, class T, int R = 1>
inline int neg_tcopy(std::int64_t k_extent, std::int64_t width, const T* a,
                     std::int64_t lda, T* buffer) {
  return gemm_copy_detail::pack<W, false, true, T, R>(k_extent, width, a, lda,
                                                      buffer);
}

}  // namespace TESMIRA_KNS
