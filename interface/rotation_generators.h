// Rotation generators, computed entirely here (no slot, no thread, no
// argument check):
//   rotg    the Givens rotation (c, s) of a real pair (a, b):
//           c a + s b = r, -s a + c b = 0;
//   rotmg   the modified rotation of a pair (x1, y1) whose components carry
//           the scale factors d1 and d2, as the flag and H that rotm applies;
//   crotg   the complex Givens rotation of (f, g) with real c:
//           c f + s g = r, -conj(s) f + c g = 0, c^2 + |s|^2 = 1,
//           scaled where |f| or |g| lie outside a safe range.
// R is float or double. long double is the x87 80-bit extended format.
#pragma once
#include <cmath>
#include <cstdint>

namespace tesmira {

template <class R> struct rotg_constants;
template <> struct rotg_constants<float> {
  static constexpr float safmin = 0x1p-126f;
  static constexpr float safmax = 0x1p126f;
  // sqrt(safmin / eps) and sqrt(safmax / 2), which float cannot hold
  // exactly, are kept (and compared) in double.
  static constexpr double rtmin = 0x1p-51 * 0.70710678118654752440;
  static constexpr double rtmax0 = 0x1p62 * 1.41421356237309504880;
  static constexpr float rtmax = 0x1p62f;
  static constexpr float rtmax2 = 0x1p63f;
};
template <> struct rotg_constants<double> {
  static constexpr double safmin = 0x1p-1022;
  static constexpr double safmax = 0x1p1022;
  static constexpr double rtmin = 0x1p-485;
  static constexpr double rtmax0 = 0x1p510 * 1.41421356237309504880;
  static constexpr double rtmax = 0x1p510;
  static constexpr double rtmax2 = 0x1p511;
};

inline bool sign_negative(long double v) { return std::signbit(v); }

// rotg. On return a holds r, b the value from which c and s can be
// recovered (s when |a| > |b|, else 1/c, or 1 when c is 0), c and s the
// rotation.
//  - b == 0 (also -0.0, not NaN): c = 1, s = 0, b = 0, a unchanged;
//  - else a == 0: c = 0, s = 1, a = b, b = 1;
//  - else r = sigma scale sqrt((a/scale)^2 + (b/scale)^2), the scale the
//    larger magnitude clamped to [safmin, safmax] (safmin also for a NaN),
//    sigma the sign of the larger (of b on a tie); c = a/r, s = b/r.
// The general case is computed in extended precision from the widened
// inputs, except that the sum of squares is rounded to double and its root
// taken in double; the results are rounded when stored.
template <class R> void rotg_run(R* a, R* b, R* c, R* s) {
  using K = rotg_constants<R>;
  const R av = *a, bv = *b;
  if (bv == R(0)) {
    *c = 1;
    *s = 0;
    *b = 0;
    return;
  }
  if (av == R(0)) {
    *c = 0;
    *s = 1;
    *a = bv;
    *b = 1;
    return;
  }
  const long double la = av, lb = bv;
  const long double aa = std::fabs(la), ab = std::fabs(lb);
  const long double anorm = ab > aa ? ab : aa;
  const long double safmin = K::safmin, safmax = K::safmax;
  const long double scale =
      !(anorm > safmin) ? safmin : anorm > safmax ? safmax : anorm;
  const bool a_larger = aa > ab;
  const long double sigma =
      sign_negative(a_larger ? la : lb) ? -1.0L : 1.0L;
  const long double qa = la / scale, qb = lb / scale;
  const double squares = static_cast<double>(qa * qa + qb * qb);
  const long double root = std::sqrt(squares);
  const long double r = sigma * (scale * root);
  const long double lc = la / r, ls = lb / r;
  const long double z = a_larger ? ls : lc != 0 ? 1.0L / lc : 1.0L;
  *c = static_cast<R>(lc);
  *s = static_cast<R>(ls);
  *a = static_cast<R>(r);
  *b = static_cast<R>(z);
}

// rotmg. d1, d2 and x1 are read and overwritten, y1 is read, param =
// (flag, h11, h21, h12, h22) is written as the flag says: -1 all four of H,
// 0 h21 and h12, 1 h11 and h22, -2 nothing further. The rescaling keeps
// d1 and d2 within [rgamsq, gamsq] by exact powers of two (gam = 4096).
// float data is computed in float, its comparisons with rgamsq made in
// double.
//
// Two degenerate cases are ended here, where the plain rescaling would loop
// for ever:
//  - both updates divide d1 and d2 by u (1 - h12 h21, or 1 + h11 h22),
//    which is positive in exact arithmetic but can round to zero or below
//    (or, with products that underflowed to zero, come out so); such a u
//    makes the transform meaningless (d1 and d2 would become infinite or of
//    the wrong sign), so it gives the result of an impossible input: flag
//    -1, H = 0 and d1 = d2 = x1 = 0. So does a negative d1 before the
//    rescaling (a negative d2 whose products underflowed to zero reaches
//    the flag-1 update), which the rescaling would drive towards minus
//    infinity;
//  - a scale factor that is infinite (from an infinite input, or grown past
//    the largest finite value) cannot be brought into range, so the
//    rescaling of that factor stops there and leaves it infinite; NaNs end
//    the loops by themselves.
// Finite positive factors are scaled exactly as the loops state.
template <class R> void rotmg_run(R* d1p, R* d2p, R* x1p, R y1, R* param) {
  constexpr R gam = 4096, gamsq = 16777216;
  constexpr R inv_gam = R(0x1p-12), inv_gamsq = R(0x1p-24);
  constexpr double rgamsq = 5.9604645e-08;
  R d1 = *d1p, d2 = *d2p, x1 = *x1p;
  R flag, h11 = 0, h12 = 0, h21 = 0, h22 = 0;

  auto store_failure = [&] {
    *d1p = 0;
    *d2p = 0;
    *x1p = 0;
    param[0] = -1;
    param[1] = 0;
    param[2] = 0;
    param[3] = 0;
    param[4] = 0;
  };

  // A negative d1 is an impossible input whatever d2 and y1 are: it is
  // tested before the no-op case, as the reference does.
  if (d1 < 0) {
    store_failure();
    return;
  }
  if (d2 == 0 || y1 == 0) {
    param[0] = -2;
    return;
  }
  if ((d1 == 0 || x1 == 0) && d2 > 0) {
    *x1p = y1;
    *d1p = d2;
    *d2p = d1;
    param[0] = 1;
    param[1] = 0;
    param[4] = 0;
    return;
  }
  const R p2 = d2 * y1, p1 = d1 * x1;
  const R q2 = p2 * y1, q1 = p1 * x1;
  if (std::fabs(q1) > std::fabs(q2)) {
    h21 = -y1 / x1;
    h12 = p2 / p1;
    const R u = R(1) - h12 * h21;
    if (u <= 0) {
      store_failure();
      return;
    }
    flag = 0;
    h11 = 1;
    h22 = 1;
    d1 = d1 / u;
    d2 = d2 / u;
    x1 = x1 * u;
  } else if (q2 < 0) {
    store_failure();
    return;
  } else {
    flag = 1;
    h11 = p1 / p2;
    h22 = x1 / y1;
    const R u = R(1) + h11 * h22;
    if (u <= 0) {
      store_failure();
      return;
    }
    const R old_d1 = d1;
    d1 = d2 / u;
    d2 = old_d1 / u;
    x1 = y1 * u;
    h12 = 1;
    h21 = -1;
  }

  if (d1 < 0) {
    store_failure();
    return;
  }
  bool rescaled = false;
  if (d1 != 0) {
    while (d1 != 0 && static_cast<double>(d1) <= rgamsq) {
      rescaled = true;
      d1 = d1 * gamsq;
      x1 = x1 * inv_gam;
      h11 = h11 * inv_gam;
      h12 = h12 * inv_gam;
    }
    while (std::fabs(d1) > gamsq && std::isfinite(d1)) {
      rescaled = true;
      d1 = d1 * inv_gamsq;
      x1 = x1 * gam;
      h11 = h11 * gam;
      h12 = h12 * gam;
    }
  }
  while (d2 != 0 && static_cast<double>(std::fabs(d2)) <= rgamsq) {
    rescaled = true;
    d2 = d2 * gamsq;
    h21 = h21 * inv_gam;
    h22 = h22 * inv_gam;
  }
  while (std::fabs(d2) > gamsq && std::isfinite(d2)) {
    rescaled = true;
    d2 = d2 * inv_gamsq;
    h21 = h21 * gam;
    h22 = h22 * gam;
  }
  if (rescaled) flag = -1;

  *d1p = d1;
  *d2p = d2;
  *x1p = x1;
  param[0] = flag;
  if (flag < 0) {
    param[1] = h11;
    param[2] = h21;
    param[3] = h12;
    param[4] = h22;
  } else if (flag == 0) {
    param[2] = h21;
    param[3] = h12;
  } else {
    param[1] = h11;
    param[4] = h22;
  }
}

// crotg. a holds f on entry and receives r; b holds g and is not written;
// c (real) and s (complex) receive the rotation; complex values are
// (re, im) pairs. Squared magnitudes are formed in R, every square root in
// double; the quotients g/u and f/v, w (w f2) and the final scalings in
// extended precision before they are rounded to R.
template <class R> void crotg_run(R* a, const R* b, R* c, R* s) {
  using K = rotg_constants<R>;
  using L = long double;
  const R safmin = K::safmin, safmax = K::safmax;
  const R fr = a[0], fi = a[1], gr = b[0], gi = b[1];
  auto root = [](R v) { return static_cast<R>(std::sqrt(static_cast<double>(v))); };
  auto sq = [](R re, R im) { return re * re + im * im; };
  auto ext_div = [](R v, R d) { return static_cast<R>(L(v) / L(d)); };
  auto ext_mul = [](R v, R m) { return static_cast<R>(L(v) * L(m)); };
  auto maxmag = [](R re, R im) {
    const R ar = std::fabs(re), ai = std::fabs(im);
    return ai > ar ? ai : ar;
  };
  // s := conj(g) * (xr, xi).
  auto conj_times = [&](R g_r, R g_i, R xr, R xi) {
    s[0] = g_r * xr + g_i * xi;
    s[1] = g_r * xi - g_i * xr;
  };

  if (gr == 0 && gi == 0) {
    *c = 1;
    s[0] = 0;
    s[1] = 0;
    return;
  }
  if (fr == 0 && fi == 0) {
    *c = 0;
    if (gr == 0) {
      const R d = std::fabs(gi);
      a[0] = d;
      s[0] = gr / d;
      s[1] = -gi / d;
      return;
    }
    if (gi == 0) {
      const R d = std::fabs(gr);
      a[0] = d;
      s[0] = gr / d;
      s[1] = -gi / d;
      return;
    }
    const R g1 = maxmag(gr, gi);
    if (double(g1) > K::rtmin && double(g1) < K::rtmax0) {
      const R d = root(sq(gr, gi));
      s[0] = gr / d;
      s[1] = -gi / d;
      a[0] = d;
      a[1] = 0;
    } else {
      const R u = std::fmin(safmax, std::fmax(safmin, g1));
      const R gsr = ext_div(gr, u), gsi = ext_div(gi, u);
      const R d = root(sq(gsr, gsi));
      s[0] = gsr / d;
      s[1] = -gsi / d;
      a[0] = ext_mul(d, u);
      a[1] = 0;
    }
    return;
  }

  const R f1 = maxmag(fr, fi), g1 = maxmag(gr, gi);
  // Shared tail: c, r and s from fs, gs and their squared magnitudes.
  auto finish = [&](R fsr, R fsi, R gsr, R gsi, R f2, R h2, R* rr, R* ri) {
    R cv;
    if (f2 >= h2 * safmin) {
      cv = root(f2 / h2);
      *rr = fsr / cv;
      *ri = fsi / cv;
      if (double(f2) > K::rtmin && h2 < K::rtmax2) {
        const R d = root(f2 * h2);
        conj_times(gsr, gsi, fsr / d, fsi / d);
      } else {
        conj_times(gsr, gsi, *rr / h2, *ri / h2);
      }
    } else {
      const R d = root(f2 * h2);
      cv = f2 / d;
      if (cv < safmin) {
        const R q = h2 / d;
        *rr = fsr * q;
        *ri = fsi * q;
      } else {
        *rr = fsr / cv;
        *ri = fsi / cv;
      }
      conj_times(gsr, gsi, fsr / d, fsi / d);
    }
    return cv;
  };

  if (double(f1) > K::rtmin && f1 < K::rtmax && double(g1) > K::rtmin &&
      g1 < K::rtmax) {
    const R f2 = sq(fr, fi), g2 = sq(gr, gi);
    const R h2 = f2 + g2;
    R rr, ri;
    *c = finish(fr, fi, gr, gi, f2, h2, &rr, &ri);
    a[0] = rr;
    a[1] = ri;
    return;
  }

  const R u = std::fmin(safmax, std::fmax(safmin, std::fmax(f1, g1)));
  const R gsr = ext_div(gr, u), gsi = ext_div(gi, u);
  const R g2 = sq(gsr, gsi);
  R w, fsr, fsi, f2, h2;
  if (double(f1 / u) < K::rtmin) {
    const R v = std::fmin(safmax, std::fmax(safmin, f1));
    w = v / u;
    fsr = ext_div(fr, v);
    fsi = ext_div(fi, v);
    f2 = sq(fsr, fsi);
    h2 = static_cast<R>(L(w) * (L(w) * L(f2))) + g2;
  } else {
    w = 1;
    fsr = ext_div(fr, u);
    fsi = ext_div(fi, u);
    f2 = sq(fsr, fsi);
    h2 = f2 + g2;
  }
  R rr, ri;
  const R cv = finish(fsr, fsi, gsr, gsi, f2, h2, &rr, &ri);
  *c = ext_mul(cv, w);
  a[0] = ext_mul(rr, u);
  a[1] = ext_mul(ri, u);
}

}  // namespace tesmira
