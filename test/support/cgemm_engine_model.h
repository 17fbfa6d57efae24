// Scalar model of the complex GEMM engine's order (kernel/shared/
// cgemm_engine.h), element by element: C(i, j) for letter 0 n, 1 l, 2 r,
// 3 b from (e, o) = (+0, +0), per step e <- ar*br -/+ e, o <- ai*br +/- o,
// then the same with (ai, bi), (ar, bi) (n and b the first signs, l and r
// the mirror), each a fused operation or a rounded product then the sum;
// U = (sr*e, si*o) added as alpha*U by two multiply-adds a part, alpha's
// imaginary part first for l and b. The panels are packed at inner width
// mr and outer width nr (support/packed_panel_model.h). A zero depth or a
// zero alpha (both parts equal to 0) as the set's rule z says: skip returns
// for either, skip_depth for the zero depth only, update for neither (a
// zero depth then adds u = (0*ar - 0*ai, 0*ar + 0*ai) to every element).
#pragma once
#include <cmath>
#include <cstdint>

#include "support/packed_panel_model.h"

namespace tesmira_test {

// a*b + c, fused or with the product rounded first. The empty asm keeps the
// compiler from rewriting the negation of an operand into the other forms.
template <class T> T model_madd(bool fused, T a, T b, T c) {
  asm("" : "+x"(c));
  if (!fused) return a * b + c;
  if constexpr (sizeof(T) == 8) return std::fma(a, b, c);
  else return std::fmaf(a, b, c);
}

enum class zero_calls { skip, skip_depth, update };

template <class T>
void complex_engine_model(bool fused, int letter, int mr, int nr, std::int64_t m,
                          std::int64_t n, std::int64_t k, T ar, T ai, const T* pa, const T* pb,
                          T* c, std::int64_t ldc, zero_calls z = zero_calls::skip) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0 || (k <= 0 && z != zero_calls::update)) return;
  if (z == zero_calls::skip && ar == T(0) && ai == T(0)) return;
  if (k <= 0) {
    const T zero = 0, ur = zero * ar - zero * ai, ui = zero * ar + zero * ai;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        T* cc = c + 2 * (i + j * ldc);
        cc[0] = cc[0] + ur;
        cc[1] = cc[1] + ui;
      }
    return;
  }
  const bool mirror = letter == 1 || letter == 2;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      T e = 0, o = 0;
      for (i64 kk = 0; kk < k; ++kk) {
        const T* x = pa + 2 * packed_offset(i, kk, m, k, mr);
        const T* y = pb + 2 * packed_offset(j, kk, n, k, nr);
        if (mirror) {
          e = model_madd(fused, x[0], y[0], e), o = model_madd(fused, x[1], y[0], -o);
          e = model_madd(fused, x[1], y[1], e), o = model_madd(fused, x[0], y[1], -o);
        } else {
          e = model_madd(fused, x[0], y[0], -e), o = model_madd(fused, x[1], y[0], o);
          e = model_madd(fused, x[1], y[1], -e), o = model_madd(fused, x[0], y[1], o);
        }
      }
      const T ur = (letter == 0 || letter == 3) ? -e : e;
      const T ui = (letter == 2 || letter == 3) ? -o : o;
      T* cc = c + 2 * (i + j * ldc);
      if (letter == 1 || letter == 3) {
        cc[0] = model_madd(fused, ar, ur, model_madd(fused, -ai, ui, cc[0]));
        cc[1] = model_madd(fused, ar, ui, model_madd(fused, ai, ur, cc[1]));
      } else {
        cc[0] = model_madd(fused, -ai, ui, model_madd(fused, ar, ur, cc[0]));
        cc[1] = model_madd(fused, ai, ur, model_madd(fused, ar, ui, cc[1]));
      }
    }
}

// The 3M kernel: C(i, j) += (wr, wi) * P(i, j), P the real product from +0
// one multiply-add a step in increasing depth, each part of C one
// multiply-add. The real panels are packed at widths mr and nr. A zero
// depth returns, or with zero_depth_update adds the weights times +0.
template <class T>
void gemm3m_model(bool fused, int mr, int nr, std::int64_t m, std::int64_t n, std::int64_t k,
                  T wr, T wi, const T* pa, const T* pb, T* c, std::int64_t ldc,
                  bool zero_depth_update = false) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0 || k < 0 || (k == 0 && !zero_depth_update)) return;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      T p = 0;
      for (i64 kk = 0; kk < k; ++kk)
        p = model_madd(fused, pa[packed_offset(i, kk, m, k, mr)],
                       pb[packed_offset(j, kk, n, k, nr)], p);
      T* cc = c + 2 * (i + j * ldc);
      cc[0] = model_madd(fused, wr, p, cc[0]);
      cc[1] = model_madd(fused, wi, p, cc[1]);
    }
}

}  // namespace tesmira_test
