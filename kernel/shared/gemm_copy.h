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

// Whether a two-column n-form panel goes through registers of V in steps of
// V::width depths (Pairs asked for, real values of V's type, V at least four
// lanes): each step's two column runs interleaved by unpacklo/unpackhi and
// their halves recombined.
template <class V, class T, int R, bool Neg, int w, bool Pairs>
constexpr bool by_pairs() {
  if constexpr (!Pairs || std::is_void_v<V>)
    return false;
  else
    return same_type<typename V::elem, T> && R == 1 && !Neg && w == 2 && V::width >= 4;
}

// One n-form panel of width w: w source columns, each read down the depth.
template <int w, bool Neg, class T, int R, class V, bool Pairs = false, bool Ahead = false>
inline void ncopy_panel(i64 k, const T* a, i64 lda, T* b) {
  if constexpr (by_pairs<V, T, R, Neg, w, Pairs>()) {
    constexpr int L = V::width;
    const T* c0 = a;
    const T* c1 = a + lda;
    i64 kk = 0;
    if constexpr (Ahead) {
      // The next panel's two columns at the same depths, a line of each
      // every eight steps: a B from memory arrives a panel ahead.
      static_assert(8 % L == 0, "whole lines a pass");
      for (; kk + 8 <= k; kk += 8) {
        __builtin_prefetch(c0 + 2 * lda + kk, 0, 3);
        __builtin_prefetch(c1 + 2 * lda + kk, 0, 3);
#pragma GCC unroll 2
        for (int h = 0; h < 8; h += L, b += 2 * L) {
          const auto x = V::loadu(c0 + kk + h), y = V::loadu(c1 + kk + h);
          const auto l = V::unpacklo(x, y), hh = V::unpackhi(x, y);
          V::storeu(b, V::combine(V::lo(l), V::lo(hh)));
          V::storeu(b + L, V::combine(V::hi(l), V::hi(hh)));
        }
      }
    }
    for (; kk + L <= k; kk += L, b += 2 * L) {
      const auto x = V::loadu(c0 + kk), y = V::loadu(c1 + kk);
      const auto l = V::unpacklo(x, y), h = V::unpackhi(x, y);
      V::storeu(b, V::combine(V::lo(l), V::lo(h)));
      V::storeu(b + L, V::combine(V::hi(l), V::hi(h)));
    }
    for (; kk < k; ++kk, b += 2) {
      b[0] = c0[kk];
      b[1] = c1[kk];
    }
  } else if constexpr (w == 1 && !Neg) {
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

// G t-form panels of width w side by side (the source runs of a depth step
// are G*w contiguous elements): each pass over the depth reads whole cache
// lines. One panel at a time, a narrow panel reads part of each line and the
// next panel reads the rest a pass later, when a leading dimension of a power
// of two has let the lines of one pass (one per depth step, all in the same
// cache sets) evict each other.
template <int w, int G, bool Neg, class T, int R>
inline void tcopy_panels(i64 k, const T* a, i64 lda, T* b) {
  for (i64 kk = 0; kk < k; ++kk) {
    const T* src = a + kk * lda * R;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 32
      for (int x = 0; x < w * R; ++x) b[g * w * k * R + x] = put<Neg>(src[g * w * R + x]);
    b += w * R;
  }
}
// Panels a t-form pass takes together: as many as `lines` 64-byte lines of a
// source column hold runs of (one at least).
template <int w, class T, int R, int lines = 1>
constexpr int t_group() {
  constexpr int run = w * R * int(sizeof(T)), bytes = 64 * lines;
  return run >= bytes ? 1 : bytes / run;
}
// Whether a source column's step of lda elements of `bytes` bytes each is a
// multiple of 4 KiB: the lines of one pass over the columns then all fall
// in the same cache sets, and lines asked for ahead only crowd them further.
inline bool set_bound_step(i64 lda, i64 bytes) { return lda * bytes % 4096 == 0; }
// Depth steps ahead that the passes of whole lines ask for.
inline constexpr int t_ahead = 16;

// The tail panels w, w/2, ..., 1 present in `rest`. The source advances by
// one element along the width per element packed: `wstep` reals.
template <int w, bool N, bool Neg, class T, int R, class V, bool Pairs = false,
          bool Ahead = false>
inline void tails(i64 k, i64 rest, const T* a, i64 lda, i64 wstep, T* b) {
  if constexpr (w >= 1) {
    if (rest & w) {
      if constexpr (N)
        ncopy_panel<w, Neg, T, R, V, Pairs, Ahead>(k, a, lda, b);
      else
        tcopy_panel<w, Neg, T, R>(k, a, lda, b);
      a += w * wstep;
      b += w * k * R;
    }
    tails<w / 2, N, Neg, T, R, V, Pairs, Ahead>(k, rest, a, lda, wstep, b);
  }
}

template <int W, bool N, bool Neg, class T, int R, class V = void, bool Pairs = false,
          bool Ahead = false>
inline int pack(i64 k, i64 width, const T* a, i64 lda, T* b) {
  static_assert(W >= 1 && (W & (W - 1)) == 0, "panel widths are powers of two");
  if (k <= 0 || width <= 0) return 0;
  // Moving one element along the width: one source column (n form) or one
  // element down a column (t form).
  const i64 wstep = N ? lda * R : R;
  const i64 full = width / W;
  i64 p = 0;
  if constexpr (!N && t_group<W, T, R>() > 1) {
    constexpr int G = t_group<W, T, R>();
    for (; p + G <= full; p += G) {
      tcopy_panels<W, G, Neg, T, R>(k, a, lda, b);
      a += G * W * wstep;
      b += G * W * k * R;
    }
  }
  for (; p < full; ++p) {
    if constexpr (N)
      ncopy_panel<W, Neg, T, R, V, Pairs, Ahead>(k, a, lda, b);
    else
      tcopy_panel<W, Neg, T, R>(k, a, lda, b);
    a += W * wstep;
    b += W * k * R;
  }
  tails<W / 2, N, Neg, T, R, V, Pairs, Ahead>(k, width % W, a, lda, wstep, b);
  return 0;
}

}  // namespace gemm_copy_detail

// V: a backend whose registers move the n form's blocks (void: element by
// element); Pairs: two-column panels through V's registers as well, V::width
// depths a step (the moves one by one took about 1.6 times as long); the
// layout and the bits are the same either way.
template <int W, class T, int R = 1, class V = void, bool Pairs = false, bool Ahead = false>
inline int gemm_ncopy(std::int64_t k_extent, std::int64_t width, const T* a,
                      std::int64_t lda, T* buffer) {
  return gemm_copy_detail::pack<W, true, false, T, R, V, Pairs, Ahead>(k_extent, width, a,
                                                                        lda, buffer);
}

template <int W, class T, int R = 1>
inline int gemm_tcopy(std::int64_t k_extent, std::int64_t width, const T* a,
                      std::int64_t lda, T* buffer) {
  return gemm_copy_detail::pack<W, false, false, T, R>(k_extent, width, a, lda, buffer);
}

// The layout and bits of gemm_tcopy (R = 1), for a source that may come
// from memory: a panel's W-element runs lie one per source column, up to k
// columns (k pages when lda is large) for one panel, which the processor's
// own prefetching did not keep up with. While depth step kk of a full panel
// is copied, step kk + D is asked for, in the next panel once past this
// panel's depth, so that the misses of D steps overlap.
template <int W, class T, int D>
inline int gemm_tcopy_ahead(std::int64_t k, std::int64_t width, const T* a, std::int64_t lda,
                            T* b) {
  using gemm_copy_detail::i64;
  static_assert(D > 0, "a positive distance");
  if (k <= 0 || width <= 0) return 0;
  constexpr int run = W * int(sizeof(T));
  auto ask = [](const T* p) __attribute__((always_inline)) {
    const char* c = reinterpret_cast<const char*>(p);
    for (int o = 0; o < run; o += 64) __builtin_prefetch(c + o, 0, 3);
    __builtin_prefetch(c + run - 1, 0, 3);
  };
  auto step = [&](const T* src) __attribute__((always_inline)) {
#pragma GCC unroll 32
    for (int x = 0; x < W; ++x) b[x] = src[x];
    b += W;
  };
  const i64 full = width / W;
  for (i64 p = 0; p < full; ++p, a += W) {
    const bool next = (p + 1) * W < width;
    const i64 near = k > D ? k - D : 0;
    i64 kk = 0;
    for (; kk < near; ++kk) {
      ask(a + (kk + D) * lda);
      step(a + kk * lda);
    }
    for (; kk < k; ++kk) {
      if (next && kk + D - k < k) ask(a + W + (kk + D - k) * lda);
      step(a + kk * lda);
    }
  }
  return gemm_copy_detail::pack<W, false, false, T, 1>(k, width - full * W, a, lda, b);
}

// The layout and bits of gemm_tcopy (R = 1), in passes of whole pairs of
// cache lines: each pass over the depth takes as many panels as two 64-byte
// lines of a source column hold, and asks for the lines of depth step
// kk + D while it copies step kk. Where a source column's step is a multiple
// of 4 KiB, every step of a pass falls in the same cache sets, and the lines
// the processor fetches beside the ones asked for are gone before the next
// pass reads them: there a pass takes four lines of each column, and asks
// for nothing ahead, which the same sets would only crowd further. Runs of
// V's width move through its registers (V void: element by element). (Double
// 4-wide panels, one thread, 256 x 512 blocks: 0.44/0.32/0.73 ns an element
// at lda 200/1000/1024 with one line a pass, 0.28/0.30/0.39 this way.)
template <int W, class T, class V = void, int D = gemm_copy_detail::t_ahead>
inline int gemm_tcopy_lines(std::int64_t k, std::int64_t width, const T* a, std::int64_t lda,
                            T* b) {
  using gemm_copy_detail::i64;
  static_assert(D >= 0 && 64 % sizeof(T) == 0, "whole elements a line");
  if (k <= 0 || width <= 0) return 0;
  constexpr int line = 64 / int(sizeof(T));
  constexpr int two = gemm_copy_detail::t_group<W, T, 1, 2>(),
                four = gemm_copy_detail::t_group<W, T, 1, 4>();
  constexpr int L = [] {
    if constexpr (std::is_void_v<V>)
      return 1;
    else if constexpr (!gemm_copy_detail::same_type<typename V::elem, T> || W % V::width != 0)
      return 1;
    else
      return V::width;
  }();
  auto move = [](const T* from, T* to) __attribute__((always_inline)) {
    if constexpr (L > 1) {
#pragma GCC unroll 8
      for (int x = 0; x < W; x += L) V::storeu(to + x, V::loadu(from + x));
    } else {
#pragma GCC unroll 16
      for (int x = 0; x < W; ++x) to[x] = from[x];
    }
  };
  const i64 full = width / W;
  i64 p = 0;
  // G panels a pass; Ask: the distance ahead, 0 for none.
  auto passes = [&]<int G, int Ask>() __attribute__((always_inline)) {
    for (; p + G <= full; p += G, a += G * W, b += G * W * k) {
      const i64 near = k > Ask ? k - Ask : 0;
      T* out = b;
      for (i64 kk = 0; kk < k; ++kk, out += W) {
        const T* src = a + kk * lda;
        if constexpr (Ask > 0)
          if (kk < near)
            for (int o = 0; o < G * W; o += line) __builtin_prefetch(src + Ask * lda + o, 0, 3);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) move(src + g * W, out + g * W * k);
      }
    }
  };
  if (gemm_copy_detail::set_bound_step(lda, sizeof(T))) passes.template operator()<four, 0>();
  passes.template operator()<two, D>();
  return gemm_copy_detail::pack<W, false, false, T, 1>(k, width - p * W, a, lda, b);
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
