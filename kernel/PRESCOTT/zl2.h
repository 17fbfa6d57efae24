// The PRESCOTT double-complex matrix-vector products in the set's own
// orders, every product rounded before it is added (two-lane arithmetic,
// lane 0 the real part, written out lane by lane).
//
// gemv_n (y += alpha op(A) op(x), letters n, r, o, s): per column c the
// multiplier t = alpha x_c (n, r: (xr ar - xi ai, xr ai - xi (-ar)); o, s:
// alpha conj(x_c) = (xr ar + xi ai, -(xi ar - xr ai))) and t' = (ti, -tr)
// (n, r) or (-ti, tr) (o, s); every row's sum S from +0.0 takes, column by
// column in order, S + re A t and then S - im A t' (n, s) or S + im A t'
// (r, o), lane by lane, in the cleared buffer; then y_i = y_i + S_i.
//
// gemv_t (y_j += alpha sum_i op(A)_ij op(x)_i, letters t, c, u, d): rows in
// blocks of 2^19; per block and column a same-part sum P = (sum ar xr,
// sum ai xi) and a cross sum Q = (sum ai xr, sum ar xi) from +0.0 in row
// order (c, d: Q from +0.0 by subtractions); then the sign of P's upper
// lane (t, d) or Q's (c, u) flipped, tr = P0 + P1, ti = Q0 + Q1, and
// y_j = y_j + (ar tr - ai ti, ar ti + ai tr). x is copied to the buffer
// block by block (the values are read from there).
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace prescott {

using i64 = std::int64_t;

// ConjA: conj(A); ConjX: conj(x).
template <bool ConjA, bool ConjX>
int zgemv_n(i64 m, i64 n, i64, double ar, double ai, const double* a, i64 lda, const double* x,
            i64 incx, double* y, i64 incy, double* buffer) {
  if (m <= 0 || n <= 0) return 0;
  double* s = buffer;
  for (i64 i = 0; i < 2 * m; ++i) s[i] = 0.0;
  // Subtract the imaginary-part product for n and s, add it for r and o.
  constexpr bool sub = ConjA == ConjX;
  for (i64 c = 0; c < n; ++c) {
    const double xr = x[2 * c * incx], xi = x[2 * c * incx + 1];
    double tr, ti, ur, ui;  // t and t'
    if (!ConjX) {
      tr = xr * ar - xi * ai;
      ti = xr * ai - xi * (-ar);
      ur = ti, ui = -tr;
    } else {
      tr = xr * ar + xi * ai;
      ti = -(xi * ar - xr * ai);
      ur = -ti, ui = tr;
    }
    const double* col = a + 2 * c * lda;
    for (i64 i = 0; i < m; ++i) {
      const double re = col[2 * i], im = col[2 * i + 1];
      double s0 = s[2 * i] + re * tr, s1 = s[2 * i + 1] + re * ti;
      if (sub)
        s0 = s0 - im * ur, s1 = s1 - im * ui;
      else
        s0 = s0 + im * ur, s1 = s1 + im * ui;
      s[2 * i] = s0, s[2 * i + 1] = s1;
    }
  }
  for (i64 i = 0; i < m; ++i) {
    double* p = y + 2 * i * incy;
    p[0] = p[0] + s[2 * i];
    p[1] = p[1] + s[2 * i + 1];
  }
  return 0;
}

// ConjA: conj(A); ConjX: conj(x).
template <bool ConjA, bool ConjX>
int zgemv_t(i64 m, i64 n, i64, double ar, double ai, const double* a, i64 lda, const double* x,
            i64 incx, double* y, i64 incy, double* buffer) {
  constexpr i64 block = i64(1) << 19;
  for (i64 r0 = 0; r0 < m; r0 += block) {
    if (n <= 0) continue;
    const i64 rows = m - r0 < block ? m - r0 : block;
    for (i64 i = 0; i < rows; ++i) {
      buffer[2 * i] = x[2 * (r0 + i) * incx];
      buffer[2 * i + 1] = x[2 * (r0 + i) * incx + 1];
    }
    const double* ab = a + 2 * r0;
    for (i64 j = 0; j < n; ++j) {
      const double* col = ab + 2 * j * lda;
      double p0 = 0.0, p1 = 0.0, q0 = 0.0, q1 = 0.0;
      for (i64 i = 0; i < rows; ++i) {
        const double er = col[2 * i], ei = col[2 * i + 1];
        const double xr = buffer[2 * i], xi = buffer[2 * i + 1];
        p0 = p0 + er * xr, p1 = p1 + ei * xi;
        if (ConjA)
          q0 = q0 - ei * xr, q1 = q1 - er * xi;
        else
          q0 = q0 + ei * xr, q1 = q1 + er * xi;
      }
      // t and d flip P's upper lane, c and u Q's.
      if (ConjA == ConjX)
        p1 = -p1;
      else
        q1 = -q1;
      const double tr = p0 + p1, ti = q0 + q1;
      double* py = y + 2 * j * incy;
      py[0] = py[0] + (ar * tr - ai * ti);
      py[1] = py[1] + (ar * ti + ai * tr);
    }
  }
  return 0;
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
