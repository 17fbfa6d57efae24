// Packing copies of a block of a symmetric (or Hermitian) matrix stored in
// one triangle, into the inner/outer panel layout (`symm_panel`): element
// (j, kk) of the panel is M(pos_w + j, pos_k + kk), read at its own place
// when that lies in the stored triangle and at the mirrored place otherwise.
// The other triangle is never read. The Hermitian forms store a mirrored
// value conjugated and a diagonal value with imaginary part +0; the
// symmetric forms change no value.
//
// Each column of a panel keeps one read pointer that moves by a constant
// step (1 down a stored column, lda along a stored row) and changes step
// once, right after it reads the diagonal.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/gemm_copy.h"

namespace TESMIRA_KNS {

// V (real copies only; void: element by element): the depths where no
// column of a panel crosses its diagonal are moved as the GEMM copies move
// them, a run of w elements a depth step (gemm_tcopy's panels) or w source
// columns read down the depth (gemm_ncopy's, through V's registers); the
// values and places are the same. At a leading dimension of a multiple of
// 4 KiB the walk stays element by element: there the runs' lines fall in the
// same cache sets and the GEMM copies' passes measured up to 1.35 times
// slower than it.
template <int W, class E, bool Upper, bool Herm, class V = void>
struct symm_pack {
  using T = typename E::real;
  using i64 = std::int64_t;
  static constexpr int n = E::n;
  static_assert(!Herm || E::is_complex, "Hermitian copies are complex");

  // Column p, depth q: p > q reads a[q + p*lda] (upper) or a[p + q*lda]
  // (lower). "Before" is the part of a column above its diagonal depth.
  static constexpr bool before_mirrored = Upper;
  static constexpr bool whole_runs = !std::is_void_v<V> && !Herm && n == 1;

  static void put(T* o, const T* v, bool mirrored) {
    if constexpr (Herm) {
      if (mirrored)
        E::conj_copy(o, v);
      else
        E::copy(o, v);
    } else {
      E::copy(o, v);
    }
  }

  template <int w>
  static void panel(i64 k_extent, const T* a, i64 lda, i64 p0, i64 pos_k,
                    T* out) {
    // Steps of the pointer before and after the diagonal depth.
    const i64 step_before = (Upper ? 1 : lda) * n;
    const i64 step_after = (Upper ? lda : 1) * n;
    const T* ptr[w];
    i64 dc[w];
    for (int c = 0; c < w; ++c) {
      const i64 p = p0 + c;
      dc[c] = p - pos_k;
      const bool before = dc[c] > 0;
      ptr[c] = (before == Upper) ? a + (pos_k + p * lda) * n
                                 : a + (p + pos_k * lda) * n;
    }
    // Depths where every column is before its diagonal, where some columns
    // cross it, and where all are past it.
    const i64 first = dc[0] < 0 ? 0 : (dc[0] > k_extent ? k_extent : dc[0]);
    i64 last = dc[w - 1] + 1;
    if (last < first) last = first;
    if (last > k_extent) last = k_extent;
    i64 kk = 0;
    [[maybe_unused]] const bool runs = whole_runs && !gemm_copy_detail::set_bound_step(lda, sizeof(T));
    if constexpr (whole_runs) {
      // Before: down each stored column (upper) or along the rows (lower).
      if (runs && first > 0) {
        if constexpr (Upper)
          gemm_copy_detail::ncopy_panel<w, false, T, 1, V>(first, ptr[0], lda, out);
        else
          gemm_copy_detail::tcopy_panel<w, false, T, 1>(first, ptr[0], lda, out);
        for (int c = 0; c < w; ++c) ptr[c] += first * step_before;
        kk = first;
      }
    }
    for (; kk < first; ++kk) {
#pragma GCC unroll 16
      for (int c = 0; c < w; ++c) {
        put(out + (kk * w + c) * n, ptr[c], before_mirrored);
        ptr[c] += step_before;
      }
    }
    for (; kk < last; ++kk) {
      for (int c = 0; c < w; ++c) {
        T* o = out + (kk * w + c) * n;
        const i64 rel = dc[c] - kk;
        if constexpr (Herm) {
          if (rel == 0)
            E::real_copy(o, ptr[c]);
          else
            put(o, ptr[c], (rel > 0) == before_mirrored);
        } else {
          E::copy(o, ptr[c]);
        }
        ptr[c] += rel > 0 ? step_before : step_after;
      }
    }
    if constexpr (whole_runs) {
      // Past: along the rows (upper) or down each stored column (lower).
      if (runs && kk < k_extent) {
        if constexpr (Upper)
          gemm_copy_detail::tcopy_panel<w, false, T, 1>(k_extent - kk, ptr[0], lda, out + kk * w);
        else
          gemm_copy_detail::ncopy_panel<w, false, T, 1, V>(k_extent - kk, ptr[0], lda,
                                                           out + kk * w);
        return;
      }
    }
    for (; kk < k_extent; ++kk) {
#pragma GCC unroll 16
      for (int c = 0; c < w; ++c) {
        put(out + (kk * w + c) * n, ptr[c], !before_mirrored);
        ptr[c] += step_after;
      }
    }
  }

  template <int w>
  static void tails(i64 k_extent, i64 width, const T* a, i64 lda, i64 pos_w,
                    i64 pos_k, i64 s, T* out) {
    if constexpr (w >= 1) {
      if (width & w) {
        panel<w>(k_extent, a, lda, pos_w + s, pos_k, out + s * k_extent * n);
        s += w;
      }
      tails<w / 2>(k_extent, width, a, lda, pos_w, pos_k, s, out);
    }
  }

  static int run(i64 k_extent, i64 width, const T* a, i64 lda, i64 pos_w,
                 i64 pos_k, T* out) {
    if (k_extent <= 0 || width <= 0) return 0;
    i64 s = 0;
    for (; s + W <= width; s += W)
      panel<W>(k_extent, a, lda, pos_w + s, pos_k, out + s * k_extent * n);
    tails<W / 2>(k_extent, width, a, lda, pos_w, pos_k, s, out);
    return 0;
  }
};

// The copies, width position first: (k_extent, width, a, lda, pos_w, pos_k,
// buffer), a at element (0, 0) of the stored matrix.
template <int W, class E, class V = void>
int symm_ucopy(std::int64_t k, std::int64_t w, const typename E::real* a,
               std::int64_t lda, std::int64_t pos_w, std::int64_t pos_k,
               typename E::real* b) {
  return symm_pack<W, E, true, false, V>::run(k, w, a, lda, pos_w, pos_k, b);
}
template <int W, class E, class V = void>
int symm_lcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
               std::int64_t lda, std::int64_t pos_w, std::int64_t pos_k,
               typename E::real* b) {
  return symm_pack<W, E, false, false, V>::run(k, w, a, lda, pos_w, pos_k, b);
}
template <int W, class E>
int hemm_utcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_w, std::int64_t pos_k,
                typename E::real* b) {
  return symm_pack<W, E, true, true>::run(k, w, a, lda, pos_w, pos_k, b);
}
template <int W, class E>
int hemm_ltcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_w, std::int64_t pos_k,
                typename E::real* b) {
  return symm_pack<W, E, false, true>::run(k, w, a, lda, pos_w, pos_k, b);
}

}  // namespace TESMIRA_KNS
