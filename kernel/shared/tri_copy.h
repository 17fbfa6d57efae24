// Packing copies of the diagonal blocks of a triangular matrix, for the TRMM
// kernels (`trmm_panel`) and the TRSM kernels (`trsm_panel`). Both write the
// inner/outer panel layout: full panels of width W, then tails W/2 ... 1 for
// the bits of the rest of the width; inside a panel of width w that starts
// at index s, element (j, kk) sits at kk*w + (j - s).
//
// With d the depth at which width index 0 meets the diagonal, element
// (j, kk) is diagonal when kk - j == d, on the leading side when
// kk - j < d and on the trailing side when kk - j > d. The un and lt copies
// keep the leading side, the ln and ut copies the trailing side.
//   TRMM: diagonal 1 or the source value; the other side is +0 inside the
//         panel's diagonal step (depths s+d ... s+d+w-1), elsewhere unwritten.
//   TRSM: diagonal 1 or its reciprocal; the other side is never written.
// The other side of the source is never read, nor a unit diagonal.
//
// The walk goes step by step down the depth (steps of w, then a last
// partial step for TRMM, or halving steps for TRSM) and decides each step
// whole. When the callers keep the diagonal on a multiple of the panel width
// inside the block, every step is either wholly on one side or the full
// diagonal step; any other step (a diagonal placed elsewhere) is written
// element by element with the same rule, so the content never depends on
// where the diagonal lies.
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"

namespace TESMIRA_KNS {

enum class tri_panel { trmm, trsm };

template <int W, class E, tri_panel Kind, bool Leading, bool Trans, bool Unit>
struct tri_pack {
  using T = typename E::real;
  using i64 = std::int64_t;
  static constexpr int n = E::n;

  // Source element (j, kk) of the block at a.
  static const T* src(const T* a, i64 lda, i64 j, i64 kk) {
    return Trans ? a + (j + kk * lda) * n : a + (kk + j * lda) * n;
  }

  static void diag(T* dst, const T* a, i64 lda, i64 j, i64 kk) {
    if constexpr (Unit) {
      E::one(dst);
    } else if constexpr (Kind == tri_panel::trsm) {
      E::reciprocal(dst, src(a, lda, j, kk));
    } else {
      E::copy(dst, src(a, lda, j, kk));
    }
  }

  // A whole step of h depths from t, every element on the stored side.
  template <int w>
  static void copy_step(T* out, const T* a, i64 lda, i64 s, i64 t, i64 h) {
    for (i64 r = 0; r < h; ++r) {
#pragma GCC unroll 16
      for (int c = 0; c < w; ++c)
        E::copy(out + (r * w + c) * n, src(a, lda, s + c, t + r));
    }
  }

  // The w x w step whose first depth meets the panel's first column.
  template <int w>
  static void diag_step(T* out, const T* a, i64 lda, i64 s, i64 t) {
#pragma GCC unroll 16
    for (int r = 0; r < w; ++r) {
#pragma GCC unroll 16
      for (int c = 0; c < w; ++c) {
        T* o = out + (r * w + c) * n;
        if (c == r) {
          diag(o, a, lda, s + c, t + r);
        } else if ((c > r) == Leading) {
          E::copy(o, src(a, lda, s + c, t + r));
        } else if constexpr (Kind == tri_panel::trmm) {
          E::zero(o);
        }
      }
    }
  }

  // Element by element, for a step that the diagonal crosses elsewhere.
  template <int w>
  static void mixed_step(T* out, const T* a, i64 lda, i64 s, i64 t, i64 h,
                         i64 d) {
    const i64 td = s + d;
    for (i64 r = 0; r < h; ++r) {
      const i64 kk = t + r;
      for (int c = 0; c < w; ++c) {
        const i64 j = s + c;
        T* o = out + (r * w + c) * n;
        const i64 off = kk - j - d;
        if (off == 0) {
          diag(o, a, lda, j, kk);
        } else if ((off < 0) == Leading) {
          E::copy(o, src(a, lda, j, kk));
        } else if (Kind == tri_panel::trmm && kk >= td && kk < td + w) {
          E::zero(o);
        }
      }
    }
  }

  template <int w>
  static void step(T* out, const T* a, i64 lda, i64 s, i64 t, i64 h, i64 d) {
    const i64 td = s + d;
    if (h == w && t == td) {
      diag_step<w>(out, a, lda, s, t);
    } else if (t + h <= td) {  // wholly leading
      if constexpr (Leading) copy_step<w>(out, a, lda, s, t, h);
    } else if (t >= td + w) {  // wholly trailing
      if constexpr (!Leading) copy_step<w>(out, a, lda, s, t, h);
    } else {
      mixed_step<w>(out, a, lda, s, t, h, d);
    }
  }

  template <int w>
  static void panel(i64 k_extent, const T* a, i64 lda, i64 s, i64 d, T* out) {
    i64 t = 0;
    for (; t + w <= k_extent; t += w) step<w>(out + t * w * n, a, lda, s, t, w, d);
    if constexpr (Kind == tri_panel::trmm) {
      if (t < k_extent) step<w>(out + t * w * n, a, lda, s, t, k_extent - t, d);
    } else {
      for (i64 h = w / 2; h >= 1; h /= 2) {
        if (k_extent & h) {
          step<w>(out + t * w * n, a, lda, s, t, h, d);
          t += h;
        }
      }
    }
  }

  template <int w>
  static void tails(i64 k_extent, i64 width, const T* a, i64 lda, i64 s,
                    i64 d, T* out) {
    if constexpr (w >= 1) {
      if (width & w) {
        panel<w>(k_extent, a, lda, s, d, out + s * k_extent * n);
        s += w;
      }
      tails<w / 2>(k_extent, width, a, lda, s, d, out);
    }
  }

  // a addresses element (0, 0) of the block; d as above.
  static int run(i64 k_extent, i64 width, const T* a, i64 lda, i64 d, T* out) {
    if (k_extent <= 0 || width <= 0) return 0;
    i64 s = 0;
    for (; s + W <= width; s += W) panel<W>(k_extent, a, lda, s, d, out + s * k_extent * n);
    tails<W / 2>(k_extent, width, a, lda, s, d, out);
    return 0;
  }
};

// TRMM copies: a is the origin of the whole matrix; the block starts at depth
// pos_k and width index pos_w (depth position first).
template <int W, class E, bool Leading, bool Trans, bool Unit>
int trmm_copy(std::int64_t k_extent, std::int64_t width,
              const typename E::real* a, std::int64_t lda, std::int64_t pos_k,
              std::int64_t pos_w, typename E::real* buffer) {
  const std::int64_t origin =
      Trans ? pos_w + pos_k * lda : pos_k + pos_w * lda;
  return tri_pack<W, E, tri_panel::trmm, Leading, Trans, Unit>::run(
      k_extent, width, a + origin * E::n, lda, pos_w - pos_k, buffer);
}

template <int W, class E, bool Unit>
int trmm_uncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, true, false, Unit>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit>
int trmm_lncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, false, false, Unit>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit>
int trmm_utcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, false, true, Unit>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit>
int trmm_ltcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, true, true, Unit>(k, w, a, lda, pos_k, pos_w, b);
}

// TRSM copies: a addresses the block itself; diag_offset places the
// diagonal (width index j meets it at depth j + diag_offset).
template <int W, class E, bool Unit>
int trsm_uncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, true, false, Unit>::run(k, w, a, lda,
                                                                diag_offset, b);
}
template <int W, class E, bool Unit>
int trsm_lncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, false, false, Unit>::run(
      k, w, a, lda, diag_offset, b);
}
template <int W, class E, bool Unit>
int trsm_utcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, false, true, Unit>::run(k, w, a, lda,
                                                                diag_offset, b);
}
template <int W, class E, bool Unit>
int trsm_ltcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, true, true, Unit>::run(k, w, a, lda,
                                                               diag_offset, b);
}

}  // namespace TESMIRA_KNS
