// Test-only reference kernels for the triangular slots (the TRSM and TRMM
// copies and kernels) in the packed layouts of ref_level3_table.h, so the
// TRSM and TRMM drivers run in precisions whose own kernels are not built.
//
// The kernels take exactly the depth range the triangle allows (relative
// to diag_offset) and nothing else; the copies fill the places of the other
// triangle with NaN, so a driver that passes a wrong offset or position
// gets NaNs or wrong values, never a lucky right answer.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "driver/level3/trsm_loop.h"
#include "support/ref_level3_table.h"

namespace tesmira::ref3 {

template <class Pr> struct ref_tri {
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;
  using K = ref_kernels<Pr>;

  static R* at(R* base, i64 w, i64 k, i64 width, i64 depth, bool inner) {
    const i64 u = inner ? K::unroll_m() : K::unroll_n();
    return base + packed_offset(w, k, width, depth, u) * cs;
  }
  static void set(R* d, const R* s, bool conj = false) {
    d[0] = s[0];
    if constexpr (Pr::is_complex) d[1] = conj ? -s[1] : s[1];
  }
  static void set_value(R* d, R re) {
    d[0] = re;
    if constexpr (Pr::is_complex) d[1] = R(0);
  }
  static void poison(R* d) {
    for (i64 e = 0; e < cs; ++e) d[e] = std::numeric_limits<R>::quiet_NaN();
  }
  // 1 / v, complex by the ratio method.
  static void reciprocal(R* d, const R* v) {
    if constexpr (Pr::is_complex) {
      const R ar = v[0], ai = v[1];
      if (std::fabs(ar) >= std::fabs(ai)) {
        const R r = ai / ar, q = R(1) / (ar * (R(1) + r * r));
        d[0] = q, d[1] = -r * q;
      } else {
        const R r = ar / ai, q = R(1) / (ai * (R(1) + r * r));
        d[0] = r * q, d[1] = -q;
      }
    } else {
      d[0] = R(1) / v[0];
    }
  }
  // acc += x * y (x conjugated when asked) or acc -= x * y.
  static void mul_acc(R* acc, const R* x, const R* y, bool conj_x, R sign) {
    R t[2] = {R(0), R(0)};
    K::mul_add(t, x, y, conj_x, false);
    for (i64 e = 0; e < cs; ++e) acc[e] += sign * t[e];
  }

  // TRSM copies: element (w, k) read at a[w + k lda] (t form) or
  // a[k + w lda] (n form); the diagonal at k = off + w holds the
  // reciprocal (1 for unit), the triangle's side of it is copied.
  template <bool Inner, bool Upper, bool TForm, bool Unit>
  static int trsm_copy(i64 depth, i64 width, const R* a, i64 lda, i64 off,
                       R* dst) {
    constexpr bool after = Upper == TForm;  // kept where k > off + w
    for (i64 w = 0; w < width; ++w)
      for (i64 k = 0; k < depth; ++k) {
        R* d = at(dst, w, k, width, depth, Inner);
        const R* s = a + (TForm ? w + k * lda : k + w * lda) * cs;
        const i64 diag = off + w;
        if (k == diag) {
          if (Unit) set_value(d, R(1));
          else reciprocal(d, s);
        } else if (after ? k > diag : k < diag) {
          set(d, s);
        } else {
          poison(d);
        }
      }
    return 0;
  }

  // TRMM copies: element (w, k) is A(pos_k + k, pos_w + w) (n form) or
  // A(pos_w + w, pos_k + k) (t form); the stored triangle and the diagonal
  // are copied (1 for unit), the other triangle poisoned.
  template <bool Inner, bool Upper, bool TForm, bool Unit>
  static int trmm_copy(i64 depth, i64 width, const R* a, i64 lda, i64 pos_k,
                       i64 pos_w, R* dst) {
    for (i64 w = 0; w < width; ++w)
      for (i64 k = 0; k < depth; ++k) {
        R* d = at(dst, w, k, width, depth, Inner);
        const i64 r = TForm ? pos_w + w : pos_k + k;
        const i64 c = TForm ? pos_k + k : pos_w + w;
        if (r == c) {
          if (Unit) set_value(d, R(1));
          else set(d, a + (r + c * lda) * cs);
        } else if (Upper ? r < c : r > c) {
          set(d, a + (r + c * lda) * cs);
        } else {
          poison(d);
        }
      }
    return 0;
  }

  // TRSM kernels. Left: the triangle in pa (rows i, diagonal at depth
  // off + i), right-hand sides in pb; right: the right-hand sides in pa,
  // the triangle in pb (columns j, diagonal at depth j - off). Solved
  // values go into c and into the right-hand-side panel.
  template <bool Left, bool Lower, bool Conj>
  static void trsm_block(i64 m, i64 n, i64 k, R* pa, R* pb, R* c, i64 ldc,
                         i64 off) {
    if (Left) {
      for (i64 j = 0; j < n; ++j)
        for (i64 step = 0; step < m; ++step) {
          const i64 i = Lower ? step : m - 1 - step, d = off + i;
          R s[2] = {c[(i + j * ldc) * cs], cs == 2 ? c[(i + j * ldc) * cs + 1] : R(0)};
          const i64 k0 = Lower ? 0 : d + 1, k1 = Lower ? d : k;
          for (i64 kk = k0; kk < k1; ++kk)
            mul_acc(s, at(pa, i, kk, m, k, true), at(pb, j, kk, n, k, false),
                    Conj, R(-1));
          R x[2] = {R(0), R(0)};
          mul_acc(x, at(pa, i, d, m, k, true), s, Conj, R(1));
          set(c + (i + j * ldc) * cs, x);
          set(at(pb, j, d, n, k, false), x);
        }
    } else {
      for (i64 step = 0; step < n; ++step) {
        const i64 j = Lower ? n - 1 - step : step, d = j - off;
        for (i64 i = 0; i < m; ++i) {
          R s[2] = {c[(i + j * ldc) * cs], cs == 2 ? c[(i + j * ldc) * cs + 1] : R(0)};
          const i64 k0 = Lower ? d + 1 : 0, k1 = Lower ? k : d;
          for (i64 kk = k0; kk < k1; ++kk)
            mul_acc(s, at(pb, j, kk, n, k, false), at(pa, i, kk, m, k, true),
                    Conj, R(-1));
          R x[2] = {R(0), R(0)};
          mul_acc(x, at(pb, j, d, n, k, false), s, Conj, R(1));
          set(c + (i + j * ldc) * cs, x);
          set(at(pa, i, d, m, k, true), x);
        }
      }
    }
  }

  // TRMM kernels: c := alpha (pa pb) over the depths the triangle allows.
  template <bool Left, bool Lower, bool Conj>
  static void trmm_block(i64 m, i64 n, i64 k, const R* alpha, R* pa, R* pb,
                         R* c, i64 ldc, i64 off) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        i64 k0, k1;
        if (Left) k0 = Lower ? 0 : off + i, k1 = Lower ? off + i + 1 : k;
        else k0 = Lower ? j - off : 0, k1 = Lower ? k : j - off + 1;
        if (k0 < 0) k0 = 0;
        if (k1 > k) k1 = k;
        R s[2] = {R(0), R(0)};
        for (i64 kk = k0; kk < k1; ++kk) {
          const R* x = at(pa, i, kk, m, k, true);
          const R* y = at(pb, j, kk, n, k, false);
          if (Left) mul_acc(s, x, y, Conj, R(1));
          else mul_acc(s, y, x, Conj, R(1));
        }
        R x[2] = {R(0), R(0)};
        mul_acc(x, alpha, s, false, R(1));
        set(c + (i + j * ldc) * cs, x);
      }
  }

  template <int Family, bool Left, bool Lower, bool Conj>
  static int kernel_real(i64 m, i64 n, i64 k, R alpha, R* pa, R* pb, R* c,
                         i64 ldc, i64 off) {
    if (Family == level3::family_trsm) trsm_block<Left, Lower, Conj>(m, n, k, pa, pb, c, ldc, off);
    else trmm_block<Left, Lower, Conj>(m, n, k, &alpha, pa, pb, c, ldc, off);
    return 0;
  }
  template <int Family, bool Left, bool Lower, bool Conj>
  static int kernel_cplx(i64 m, i64 n, i64 k, R ar, R ai, R* pa, R* pb, R* c,
                         i64 ldc, i64 off) {
    const R alpha[2] = {ar, ai};
    if (Family == level3::family_trsm) trsm_block<Left, Lower, Conj>(m, n, k, pa, pb, c, ldc, off);
    else trmm_block<Left, Lower, Conj>(m, n, k, alpha, pa, pb, c, ldc, off);
    return 0;
  }

  // Copy index: outer << 3 | lower << 2 | t form << 1 | non-unit; kernel
  // index: right << 2 | conjugated << 1 | lower (level3::tri_slots).
  template <std::size_t... I>
  static void install_copies(target_table& t, std::index_sequence<I...>) {
    ((t.*level3::tri_slots<Pr>::trsm_copy[I] =
          &trsm_copy<(I & 8) == 0, (I & 4) == 0, (I & 2) != 0, (I & 1) == 0>),
     ...);
    ((t.*level3::tri_slots<Pr>::trmm_copy[I] =
          &trmm_copy<(I & 8) == 0, (I & 4) == 0, (I & 2) != 0, (I & 1) == 0>),
     ...);
  }
  template <std::size_t... I>
  static void install_kernels(target_table& t, std::index_sequence<I...>) {
    if constexpr (Pr::is_complex) {
      ((t.*level3::tri_slots<Pr>::trsm_kernel[I] =
            &kernel_cplx<level3::family_trsm, (I & 4) == 0, (I & 1) != 0, (I & 2) != 0>),
       ...);
      ((t.*level3::tri_slots<Pr>::trmm_kernel[I] =
            &kernel_cplx<level3::family_trmm, (I & 4) == 0, (I & 1) != 0, (I & 2) != 0>),
       ...);
    } else {
      ((t.*level3::tri_slots<Pr>::trsm_kernel[I] =
            &kernel_real<level3::family_trsm, (I & 4) == 0, (I & 1) != 0, false>),
       ...);
      ((t.*level3::tri_slots<Pr>::trmm_kernel[I] =
            &kernel_real<level3::family_trmm, (I & 4) == 0, (I & 1) != 0, false>),
       ...);
    }
  }
  static void install(target_table& t) {
    install_copies(t, std::make_index_sequence<16>{});
    install_kernels(t, std::make_index_sequence<8>{});
  }
};

}  // namespace tesmira::ref3
