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
//
// zsymv and zhemv: as their comment below says.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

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

// zsymv and zhemv (upper or lower triangle stored, `offset` columns): the
// buffer holds t(j) = alpha x(j) = (ar xr + (-ai) xi, ai xr + ar xi) and
// i t(j) = (-t1, t0) for every j (32 bytes each), and with incy != 1 a copy
// of y at the first 512-byte boundary past (buffer + 32m + 512) rounded
// down, worked on and copied back. Columns go in pairs (c, c + 1) with two
// accumulators; a product A v is re A v + im A (i v) lane by lane, s = -1
// conjugating the stored element for the Hermitian forms. Rows outside the
// pair's diagonal block go in pairs (r, r + 1) in the order: acc(c) and
// y(r) from A(r, c), acc(c + 1) and y(r + 1) from A(r + 1, c + 1), then
// acc(c) and y(r + 1) from A(r + 1, c), acc(c + 1) and y(r) from A(r, c + 1)
// (each as its re part, then its im part); the lower form's odd last row
// alone, column c then c + 1. The diagonal block after the rows (upper,
// from +0.0) or first (lower, its first products the accumulators' start);
// y(c) + acc(c), y(c + 1) + acc(c + 1). An odd last column: upper, its rows
// into p (re parts) and q (im parts), then y(c) + (p + q); lower, its
// diagonal alone.
template <bool Upper, bool Herm>
int zsymv(i64 m, i64 offset, double ar, double ai, const double* a, i64 lda, const double* x,
          i64 incx, double* y, i64 incy, double* buffer) {
  if (m <= 0) return 0;
  constexpr double s = Herm ? -1.0 : 1.0;
  double* tab = buffer;  // t0 t1 it0 it1 per element
  for (i64 j = 0; j < m; ++j) {
    const double xr = x[2 * j * incx], xi = x[2 * j * incx + 1];
    const double t0 = ar * xr + (-ai) * xi, t1 = ai * xr + ar * xi;
    tab[4 * j] = t0, tab[4 * j + 1] = t1, tab[4 * j + 2] = -t1, tab[4 * j + 3] = t0;
  }
  double* yw = y;
  if (incy != 1) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(buffer) + 32 * std::uintptr_t(m) + 512;
    yw = reinterpret_cast<double*>(at & ~std::uintptr_t(511));
    for (i64 j = 0; j < m; ++j) yw[2 * j] = y[2 * j * incy], yw[2 * j + 1] = y[2 * j * incy + 1];
  }
  auto t = [tab](i64 j) { return tab + 4 * j; };
  auto it = [tab](i64 j) { return tab + 4 * j + 2; };
  auto el = [a, lda](i64 r, i64 c) { return a + 2 * (r + c * lda); };
  // v += f * w lane by lane.
  auto add = [](double* v, double f, const double* w) {
    v[0] = v[0] + f * w[0];
    v[1] = v[1] + f * w[1];
  };
  // The four terms of element A(r, k) for column k: acc gains its re part
  // times t(r), then s times its im part times i t(r); y(r) gains the same
  // parts times t(k) and i t(k), interleaved as acc, y, acc, y.
  auto term = [&](double* acc, i64 r, i64 k) {
    const double* e = el(r, k);
    double* yr = yw + 2 * r;
    add(acc, e[0], t(r));
    add(yr, e[0], t(k));
    add(acc, s * e[1], it(r));
    add(yr, e[1], it(k));
  };
  // The row pairs r0, r0 + 2, ... below r1 of columns c, c + 1, each in the
  // steps: (r, c), (r + 1, c + 1) by their re parts, then their im parts,
  // then (r + 1, c), (r, c + 1) likewise. Each add() above is one two-lane
  // operation here (lane 0 re, lane 1 im), the accumulators held in
  // registers over the rows: the same operations in the same order.
  auto row_pairs = [&](double* a0, double* a1, i64 r0, i64 r1, i64 c) {
    using V = simd::sse<double>;
    using R = V::reg;
    auto madd = [](R v, double f, const double* w) __attribute__((always_inline)) {
      return V::add(v, V::mul(V::set1(f), V::loadu(w)));
    };
    const R tc0 = V::loadu(t(c)), itc0 = V::loadu(it(c));
    const R tc1 = V::loadu(t(c + 1)), itc1 = V::loadu(it(c + 1));
    auto maddc = [](R v, double f, R w) __attribute__((always_inline)) {
      return V::add(v, V::mul(V::set1(f), w));
    };
    R v0 = V::loadu(a0), v1 = V::loadu(a1);
    for (i64 r = r0; r + 1 < r1; r += 2) {
      const double *e00 = el(r, c), *e11 = el(r + 1, c + 1);
      const double *e10 = el(r + 1, c), *e01 = el(r, c + 1);
      double* py0 = yw + 2 * r;
      double* py1 = yw + 2 * (r + 1);
      R y0 = V::loadu(py0), y1 = V::loadu(py1);
      v0 = madd(v0, e00[0], t(r)), y0 = maddc(y0, e00[0], tc0);
      v1 = madd(v1, e11[0], t(r + 1)), y1 = maddc(y1, e11[0], tc1);
      v0 = madd(v0, s * e00[1], it(r)), y0 = maddc(y0, e00[1], itc0);
      v1 = madd(v1, s * e11[1], it(r + 1)), y1 = maddc(y1, e11[1], itc1);
      v0 = madd(v0, e10[0], t(r + 1)), y1 = maddc(y1, e10[0], tc0);
      v1 = madd(v1, e01[0], t(r)), y0 = maddc(y0, e01[0], tc1);
      v0 = madd(v0, s * e10[1], it(r + 1)), y1 = maddc(y1, e10[1], itc0);
      v1 = madd(v1, s * e01[1], it(r)), y0 = maddc(y0, e01[1], itc1);
      V::storeu(py0, y0), V::storeu(py1, y1);
    }
    V::storeu(a0, v0), V::storeu(a1, v1);
  };
  // The 2 x 2 diagonal block of columns c, c + 1 (d its stored off-diagonal
  // element); Set: its first products start the accumulators.
  auto diag = [&](double* a0, double* a1, i64 c, bool set) {
    const double* d = Upper ? el(c, c + 1) : el(c + 1, c);
    const double *g0 = el(c, c), *g1 = el(c + 1, c + 1);
    const double sU = Upper ? s : 1.0, sL = Upper ? 1.0 : s;
    if (set) {
      a0[0] = g0[0] * t(c)[0], a0[1] = g0[0] * t(c)[1];
      a1[0] = d[0] * t(c)[0], a1[1] = d[0] * t(c)[1];
    } else {
      add(a0, g0[0], t(c)), add(a1, d[0], t(c));
    }
    if (!Herm) add(a0, g0[1], it(c));
    add(a1, sU * d[1], it(c));
    add(a0, d[0], t(c + 1)), add(a1, g1[0], t(c + 1));
    add(a0, sL * d[1], it(c + 1));
    if (!Herm) add(a1, g1[1], it(c + 1));
  };
  auto finish = [&](const double* a0, const double* a1, i64 c) {
    double* y0 = yw + 2 * c;
    y0[0] = y0[0] + a0[0], y0[1] = y0[1] + a0[1];
    y0[2] = y0[2] + a1[0], y0[3] = y0[3] + a1[1];
  };
  if (Upper) {
    i64 c = m - offset;
    for (; c + 2 <= m; c += 2) {
      double a0[2] = {0.0, 0.0}, a1[2] = {0.0, 0.0};
      row_pairs(a0, a1, 0, c, c);
      diag(a0, a1, c, false);
      finish(a0, a1, c);
    }
    if (c < m) {
      double p[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
      for (i64 r = 0; r < c; ++r) {
        const double* e = el(r, c);
        double* yr = yw + 2 * r;
        add(p, e[0], t(r)), add(yr, e[0], t(c));
        add(q, s * e[1], it(r)), add(yr, e[1], it(c));
      }
      const double* g = el(c, c);
      add(p, g[0], t(c));
      if (!Herm) add(q, g[1], it(c));
      yw[2 * c] = yw[2 * c] + (p[0] + q[0]);
      yw[2 * c + 1] = yw[2 * c + 1] + (p[1] + q[1]);
    }
  } else {
    i64 c = 0;
    for (; c + 2 <= offset; c += 2) {
      double a0[2], a1[2];
      diag(a0, a1, c, true);
      row_pairs(a0, a1, c + 2, m, c);
      const i64 r = m - ((m - c) & 1);
      if (r < m) term(a0, r, c), term(a1, r, c + 1);
      finish(a0, a1, c);
    }
    if (c < offset) {
      // The last column, reached with offset = m: its diagonal alone. Rows
      // below it (an offset the callers never pass) add their terms first.
      double p[2] = {0.0, 0.0};
      for (i64 r = c + 1; r < m; ++r) term(p, r, c);
      if (c + 1 < m) yw[2 * c] = yw[2 * c] + p[0], yw[2 * c + 1] = yw[2 * c + 1] + p[1];
      const double* g = el(c, c);
      add(yw + 2 * c, g[0], t(c));
      if (!Herm) add(yw + 2 * c, g[1], it(c));
    }
  }
  if (incy != 1)
    for (i64 j = 0; j < m; ++j) y[2 * j * incy] = yw[2 * j], y[2 * j * incy + 1] = yw[2 * j + 1];
  return 0;
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
