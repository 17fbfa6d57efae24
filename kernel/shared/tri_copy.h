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
//
// V (real copies only; void: element by element): the steps wholly on the
// stored side move through V's registers, the same values to the same
// places. In the t form (Trans: a panel's run of w elements contiguous in
// each source column) a depth step is one run loaded and stored whole, the
// run 16 depth steps ahead asked for (not at a leading dimension of a
// multiple of 4 KiB, where those lines share the cache sets of the ones being
// read), and the full panels go two or more at a time so that a pass over
// the depth reads whole 64-byte lines (with the leading dimension a multiple
// of 4 KiB, the lines of one pass all fall in the same sets and the half a
// panel left would be gone when the next panel came for it). In the n form
// the stored full steps of a panel are one run of depths moved as the GEMM
// n-form copy moves its panels (square blocks transposed in registers).
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/gemm_copy.h"

namespace TESMIRA_KNS {

enum class tri_panel { trmm, trsm };

template <int W, class E, tri_panel Kind, bool Leading, bool Trans, bool Unit,
          class V = void>
struct tri_pack {
  using T = typename E::real;
  using i64 = std::int64_t;
  static constexpr int n = E::n;

  static constexpr bool vec() {
    if constexpr (std::is_void_v<V>)
      return false;
    else
      return n == 1 && std::is_same_v<typename V::elem, T>;
  }

  // One t-form run of w elements from p to o, whole registers where w
  // allows.
  template <int w>
  static void move_run(T* o, const T* p) {
    if constexpr (vec() && w % V::width == 0) {
#pragma GCC unroll 4
      for (int i = 0; i < w; i += V::width) V::storeu(o + i, V::loadu(p + i));
    } else if constexpr (vec() && w == V::half::width) {
      V::half::storeu(o, V::half::loadu(p));
    } else {
#pragma GCC unroll 16
      for (int c = 0; c < w; ++c) E::copy(o + c * n, p + c * n);
    }
  }

  // Rows t ... t+h-1 of G full panels of width w side by side from index s
  // (G = 1: one panel, of any width), all on the stored side; panel g's
  // output at out + g*gstride.
  template <int w, int G>
  static void t_rows(T* out, i64 gstride, const T* a, i64 lda, i64 s, i64 t, i64 h,
                     bool ask) {
    const T* p = src(a, lda, s, t);
    for (i64 r = 0; r < h; ++r, p += lda * n, out += w * n) {
      if (ask) __builtin_prefetch(p + gemm_copy_detail::t_ahead * lda * n, 0, 3);
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) move_run<w>(out + g * gstride, p + g * w * n);
    }
  }

  // The full panels from 0 in groups of G: the depths that every panel of a
  // group keeps whole go in one pass, the rest panel by panel. Returns the
  // width index after the last group.
  template <int G>
  static i64 groups(i64 k_extent, i64 width, const T* a, i64 lda, i64 d, T* out, bool ask) {
    i64 s = 0;
    if constexpr (G > 1) {
      for (; s + G * W <= width; s += G * W) {
        i64 lo = 0, hi = k_extent;
        for (int g = 0; g < G; ++g) {
          i64 l, h;
          stored_steps<W>(k_extent, s + g * W, d, &l, &h);
          if (l > lo) lo = l;
          if (h < hi) hi = h;
        }
        if (lo >= hi) lo = hi = 0;
        if (lo < hi)
          t_rows<W, G>(out + (s * k_extent + lo * W) * n, W * k_extent * n, a, lda, s, lo,
                       hi - lo, ask);
        for (int g = 0; g < G; ++g)
          panel<W>(k_extent, a, lda, s + g * W, d, out + (s + g * W) * k_extent * n, lo, hi);
      }
    }
    return s;
  }
  static bool ask_ahead(i64 lda) {
    return !gemm_copy_detail::set_bound_step(lda, n * i64(sizeof(T)));
  }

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
    if constexpr (vec()) {
      if constexpr (Trans)
        t_rows<w, 1>(out, 0, a, lda, s, t, h, ask_ahead(lda));
      else
        gemm_copy_detail::ncopy_panel<w, false, T, 1, V>(h, src(a, lda, s, t), lda, out);
      return;
    }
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

  // The full steps of the panel at s wholly on the stored side: [lo, hi)
  // (empty when hi <= lo), multiples of w.
  template <int w>
  static void stored_steps(i64 k_extent, i64 s, i64 d, i64* lo, i64* hi) {
    const i64 td = s + d, full = k_extent / w * w;
    if constexpr (Leading) {
      *lo = 0;
      *hi = td <= 0 ? 0 : (td / w * w < full ? td / w * w : full);
    } else {
      const i64 b = td + w <= 0 ? 0 : (td + w + w - 1) / w * w;
      *lo = b;
      *hi = full;
    }
  }

  // The full steps of the panel outside [lo, hi) one by one, those inside as
  // runs, but for the part [skip_lo, skip_hi) of them that a pass over
  // several panels has moved already; then the last steps.
  template <int w>
  static void panel(i64 k_extent, const T* a, i64 lda, i64 s, i64 d, T* out,
                    i64 skip_lo = 0, i64 skip_hi = 0) {
    i64 t = 0;
    if constexpr (vec()) {
      i64 lo, hi;
      stored_steps<w>(k_extent, s, d, &lo, &hi);
      if (lo < hi) {
        for (; t < lo; t += w) step<w>(out + t * w * n, a, lda, s, t, w, d);
        if (skip_lo >= skip_hi) skip_lo = skip_hi = hi;
        if (t < skip_lo) copy_step<w>(out + t * w * n, a, lda, s, t, skip_lo - t);
        if (skip_hi < hi) copy_step<w>(out + skip_hi * w * n, a, lda, s, skip_hi, hi - skip_hi);
        t = hi;
      }
    }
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
    if constexpr (Trans && vec()) {
      using gemm_copy_detail::t_group;
      if (ask_ahead(lda))
        s = groups<t_group<W, T, n, 2>()>(k_extent, width, a, lda, d, out, true);
      else
        s = groups<t_group<W, T, n, 4>()>(k_extent, width, a, lda, d, out, false);
    }
    for (; s + W <= width; s += W) panel<W>(k_extent, a, lda, s, d, out + s * k_extent * n);
    tails<W / 2>(k_extent, width, a, lda, s, d, out);
    return 0;
  }
};

// TRMM copies: a is the origin of the whole matrix; the block starts at depth
// pos_k and width index pos_w (depth position first).
template <int W, class E, bool Leading, bool Trans, bool Unit, class V = void>
int trmm_copy(std::int64_t k_extent, std::int64_t width,
              const typename E::real* a, std::int64_t lda, std::int64_t pos_k,
              std::int64_t pos_w, typename E::real* buffer) {
  const std::int64_t origin =
      Trans ? pos_w + pos_k * lda : pos_k + pos_w * lda;
  return tri_pack<W, E, tri_panel::trmm, Leading, Trans, Unit, V>::run(
      k_extent, width, a + origin * E::n, lda, pos_w - pos_k, buffer);
}

template <int W, class E, bool Unit, class V = void>
int trmm_uncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, true, false, Unit, V>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit, class V = void>
int trmm_lncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, false, false, Unit, V>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit, class V = void>
int trmm_utcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, false, true, Unit, V>(k, w, a, lda, pos_k, pos_w, b);
}
template <int W, class E, bool Unit, class V = void>
int trmm_ltcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t pos_k, std::int64_t pos_w,
                typename E::real* b) {
  return trmm_copy<W, E, true, true, Unit, V>(k, w, a, lda, pos_k, pos_w, b);
}

// TRSM copies: a addresses the block itself; diag_offset places the
// diagonal (width index j meets it at depth j + diag_offset).
template <int W, class E, bool Unit, class V = void>
int trsm_uncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, true, false, Unit, V>::run(k, w, a, lda,
                                                                diag_offset, b);
}
template <int W, class E, bool Unit, class V = void>
int trsm_lncopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, false, false, Unit, V>::run(
      k, w, a, lda, diag_offset, b);
}
template <int W, class E, bool Unit, class V = void>
int trsm_utcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, false, true, Unit, V>::run(k, w, a, lda,
                                                                diag_offset, b);
}
template <int W, class E, bool Unit, class V = void>
int trsm_ltcopy(std::int64_t k, std::int64_t w, const typename E::real* a,
                std::int64_t lda, std::int64_t diag_offset,
                typename E::real* b) {
  return tri_pack<W, E, tri_panel::trsm, true, true, Unit, V>::run(k, w, a, lda,
                                                               diag_offset, b);
}

}  // namespace TESMIRA_KNS
