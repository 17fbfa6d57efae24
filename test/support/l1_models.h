// Models of the orders of the real reductions written over a vector backend
// of W lanes (kernel/shared/l1_reduce.h): the sum of absolute values, the
// plain sum and the dot product, with H = W/2 the width of the backend's
// half, halves folded as hsum_fold does and lanes paired as hsum_tree does.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/model_operands.h"

namespace tesmira_test {

using l1_i64 = std::int64_t;

template <class T> T step_abs(T a) { return T(0) < a ? a : -a; }
// Lanes added to their upper halves until one is left (hsum_fold).
template <class T> T fold_lanes(std::vector<T> s) {
  for (std::size_t w = s.size() / 2; w >= 1; w /= 2)
    for (std::size_t l = 0; l < w; ++l) s[l] = s[l] + s[l + w];
  return s[0];
}
// Neighbouring lanes paired, then pairs of pairs (hsum_tree).
template <class T> T tree_lanes(std::vector<T> s) {
  for (std::size_t step = 1; step < s.size(); step *= 2)
    for (std::size_t l = 0; l + step < s.size(); l += 2 * step) s[l] = s[l] + s[l + step];
  return s[0];
}
// Sum of |x| over count (a multiple of 4h) elements on four h-lane vectors:
// element i into partial i mod 4h, the vectors combined ((R0 + R1) + R2) +
// R3, folded, + 0.
template <class T> T asum_short_model(int h, const T* x, l1_i64 count) {
  std::vector<T> r(4 * h, T(0)), v(h);
  for (l1_i64 i = 0; i < count; ++i) r[i % (4 * h)] = r[i % (4 * h)] + std::fabs(x[i]);
  for (int l = 0; l < h; ++l) v[l] = ((r[l] + r[h + l]) + r[2 * h + l]) + r[3 * h + l];
  return fold_lanes(v) + T(0);
}
template <class T> T asum_model(int w, l1_i64 n, const T* x, l1_i64 incx) {
  const int h = w / 2;
  const l1_i64 S = 4 * h, L = 64 * l1_i64(w);
  if (n <= 0 || incx <= 0) return T(0);
  T s = T(0);
  if (incx != 1 || n < S) {
    for (l1_i64 i = 0; i < n; ++i) s = s + step_abs(x[i * incx]);
    return s;
  }
  if (n < L) {
    const l1_i64 ns = n / S * S;
    s = asum_short_model(h, x, ns);
    for (l1_i64 i = ns; i < n; ++i) s = s + step_abs(x[i]);
    return s;
  }
  const l1_i64 vb = l1_i64(sizeof(T)) * w;
  const l1_i64 q = ((vb - l1_i64(reinterpret_cast<std::uintptr_t>(x) % vb)) / l1_i64(sizeof(T))) % w;
  for (l1_i64 i = 0; i < q; ++i) s = s + step_abs(x[i]);
  const T* p = x + q;
  const l1_i64 m = n - q, mL = m / L * L, ms = m / S * S;
  std::vector<T> P(4 * w, T(0)), l(w);
  for (l1_i64 i = 0; i < mL; ++i) P[i % (4 * w)] = P[i % (4 * w)] + std::fabs(p[i]);
  for (int k = 0; k < w; ++k) l[k] = ((P[k] + P[w + k]) + P[2 * w + k]) + P[3 * w + k];
  s = s + fold_lanes(l);
  s = s + asum_short_model(h, p + mL, ms - mL);
  for (l1_i64 i = ms; i < m; ++i) s = s + step_abs(p[i]);
  return s;
}
// The plain sum: unit strides, the whole blocks of 4W into four W-lane
// sums, combined (S0 + S1) + (S2 + S3) lane by lane, the whole W-element
// groups left added lane by lane, the lanes paired as hsum_tree does (or,
// with fold, folded as hsum_fold does), then the rest one by one; other
// strides one running sum in order.
template <class T> T sum_model(int w, l1_i64 n, const T* x, l1_i64 incx, bool fold = false) {
  if (n <= 0 || incx <= 0) return T(0);
  T s = T(0);
  if (incx != 1) {
    for (l1_i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  const l1_i64 n16 = n / (4 * w) * (4 * w), n4 = n / w * w;
  std::vector<T> P(4 * w, T(0)), v(w);
  for (l1_i64 i = 0; i < n16; ++i) P[i % (4 * w)] = P[i % (4 * w)] + x[i];
  for (int k = 0; k < w; ++k) v[k] = (P[k] + P[w + k]) + (P[2 * w + k] + P[3 * w + k]);
  for (l1_i64 i = n16; i < n4; ++i) v[(i - n16) % w] = v[(i - n16) % w] + x[i];
  s = fold ? fold_lanes(v) : tree_lanes(v);
  for (l1_i64 i = n4; i < n; ++i) s = s + x[i];
  return s;
}
// The dot product in the plain sum's order: unit strides sum_model over the
// rounded products, other strides one running sum in order.
template <class T>
T dot_groups_model(int w, l1_i64 n, const T* x, l1_i64 incx, const T* y, l1_i64 incy) {
  if (n <= 0) return T(0);
  if (incx != 1 || incy != 1) {
    T s = T(0);
    for (l1_i64 i = 0; i < n; ++i) s = s + x[i * incx] * y[i * incy];
    return s;
  }
  std::vector<T> p(n);
  for (l1_i64 i = 0; i < n; ++i) p[i] = x[i] * y[i];
  return sum_model(w, n, p.data(), 1);
}
template <class T>
T dot_model(bool fused, int w, l1_i64 n, const T* x, l1_i64 incx, const T* y, l1_i64 incy) {
  if (n <= 0) return T(0);
  if (incx == 1 && incy == 1) {
    const l1_i64 n16 = n / (4 * w) * (4 * w);
    T s = T(0);
    if (n16 > 0) {
      std::vector<T> P(4 * w, T(0));
      for (l1_i64 i = 0; i < n16; ++i) P[i % (4 * w)] = madd(fused, x[i], y[i], P[i % (4 * w)]);
      if (w == 1) {
        s = (P[0] + P[1]) + (P[2] + P[3]);
      } else {
        // Each vector folded to its half, then (A' + B') + (C' + D').
        const int h = w / 2;
        std::vector<T> v(h);
        auto f = [&](int k, int l) { return P[k * w + l] + P[k * w + l + h]; };
        for (int l = 0; l < h; ++l) v[l] = (f(0, l) + f(1, l)) + (f(2, l) + f(3, l));
        s = fold_lanes(v);
      }
    }
    for (l1_i64 i = n16; i < n; ++i) s = s + x[i] * y[i];
    return s;
  }
  auto X = [&](l1_i64 i) { return x[i * incx]; };
  auto Y = [&](l1_i64 i) { return y[i * incy]; };
  T s1 = T(0), s2 = T(0);
  const l1_i64 n4 = n / 4 * 4;
  for (l1_i64 i = 0; i < n4; i += 4) {
    s1 = s1 + (X(i) * Y(i) + X(i + 2) * Y(i + 2));
    s2 = s2 + (X(i + 1) * Y(i + 1) + X(i + 3) * Y(i + 3));
  }
  for (l1_i64 i = n4; i < n; ++i) s1 = s1 + X(i) * Y(i);
  return s1 + s2;
}

// The double dot product over two lanes (kernel/shared/l1_dot_2lane.h):
// unit strides four two-lane sums over the first 16 * floor(n / 16)
// elements (A_q takes elements 2q, 2q + 1 of every eight; a fused
// multiply-add, or a rounded product then the sum), S = (A0 + A1) + (A2 +
// A3) lane by lane, lane 0 + lane 1, then the rest one by one; other
// strides the shared serial order (dot_model).
inline double ddot_2lane_model(bool fused, l1_i64 n, const double* x, l1_i64 incx, const double* y,
                               l1_i64 incy) {
  if (n <= 0) return 0.0;
  if (incx != 1 || incy != 1) return dot_model(fused, 2, n, x, incx, y, incy);
  const l1_i64 head = n / 16 * 16;
  double d = 0.0;
  if (head > 0) {
    double a[4][2] = {};
    for (l1_i64 i = 0; i < head; ++i) {
      double& s = a[(i / 2) % 4][i % 2];
      s = madd(fused, x[i], y[i], s);
    }
    double lane[2];
    for (int l = 0; l < 2; ++l) lane[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
    d = lane[0] + lane[1];
  }
  for (l1_i64 i = head; i < n; ++i) d = d + x[i] * y[i];
  return d;
}

// The float dot product of the 128- and 256-bit sets, on W-lane float
// accumulators (W = 4 or 8), fused or not. Unit strides: the whole blocks
// of 32 as four W-lane sums of products (lane l of sum r takes element
// rW + l of every 4W; a fused multiply-add, or a rounded product then the
// sum), each folded to four lanes (l + 4) + l, then (S0 + S1) + (S2 + S3),
// then (G0 + G1) + (G2 + G3); the rest as float products added in double,
// the two added in double and rounded once. Other strides: pairs of float
// products summed in float, each added in double.
inline float sdot_model(bool fused, int w, l1_i64 n, const float* x, l1_i64 incx, const float* y,
                        l1_i64 incy) {
  if (n <= 0) return 0.0f;
  double d = 0.0;
  if (incx == 1 && incy == 1) {
    const l1_i64 n32 = n & ~l1_i64(31);
    float v = 0.0f;
    if (n32 > 0) {
      std::vector<float> p(4 * w, 0.0f);
      for (l1_i64 i = 0; i < n32; ++i) p[i % (4 * w)] = madd(fused, x[i], y[i], p[i % (4 * w)]);
      float g[4];
      for (int l = 0; l < 4; ++l) {
        float q[4];
        for (int r = 0; r < 4; ++r) q[r] = w == 8 ? p[r * w + l + 4] + p[r * w + l] : p[r * w + l];
        g[l] = (q[0] + q[1]) + (q[2] + q[3]);
      }
      v = (g[0] + g[1]) + (g[2] + g[3]);
    }
    for (l1_i64 i = n32; i < n; ++i) d = d + double(x[i] * y[i]);
    return float(d + double(v));
  }
  l1_i64 i = 0;
  for (; i + 1 < n; i += 2)
    d = d + double(x[i * incx] * y[i * incy] + x[(i + 1) * incx] * y[(i + 1) * incy]);
  if (i < n) d = d + double(x[i * incx] * y[i * incy]);
  return float(d);
}

// The float dot product in double (every product exact in double). w = 2
// or 4: unit strides, the whole blocks of 4w into 4w lane sums (lane l of
// sum k takes element kw + l of every block), S = (A0 + A1) + (A2 + A3) by
// lanes, then S0 + S1 (w = 2) or (S0 + S1) + (S2 + S3) (w = 4); the rest
// in a sum of its own, added last. w = 0 (the PRESCOTT set's order): unit
// strides, each group of four summed ((p0 + p1) + p2) + p3 then added, the
// last n mod 4 singly. Other strides: w > 0 pairs summed then added, the odd
// last alone; w = 0 one product at a time.
inline double dsdot_model(int w, l1_i64 n, const float* x, l1_i64 incx, const float* y,
                          l1_i64 incy) {
  if (n <= 0) return 0.0;
  auto p = [&](l1_i64 i) { return double(x[i * incx]) * double(y[i * incy]); };
  double d = 0.0;
  l1_i64 i = 0;
  if (w == 0) {
    if (incx == 1 && incy == 1)
      for (; i + 4 <= n; i += 4) d = d + (((p(i) + p(i + 1)) + p(i + 2)) + p(i + 3));
    for (; i < n; ++i) d = d + p(i);
    return d;
  }
  if (incx == 1 && incy == 1) {
    const l1_i64 nb = n / (4 * w) * (4 * w);
    if (nb > 0) {
      std::vector<double> a(4 * w, 0.0);
      for (; i < nb; ++i) a[i % (4 * w)] = a[i % (4 * w)] + p(i);
      std::vector<double> s(w);
      for (int l = 0; l < w; ++l) s[l] = (a[l] + a[w + l]) + (a[2 * w + l] + a[3 * w + l]);
      d = w == 2 ? s[0] + s[1] : (s[0] + s[1]) + (s[2] + s[3]);
    }
    double t = 0.0;
    for (; i < n; ++i) t = t + p(i);
    return d + t;
  }
  for (; i + 1 < n; i += 2) d = d + (p(i) + p(i + 1));
  if (i < n) d = d + p(i);
  return d;
}

// The plain sum of the 512-bit sets on W lanes (W = 8 double, 16 float):
// sum_model's order with the lanes folded as hsum_fold does.
template <class T> T sum_fold_model(int w, l1_i64 n, const T* x, l1_i64 incx) {
  return sum_model(w, n, x, incx, true);
}

// The double sum of absolute values and dot product in four two-lane sums
// (kernel/shared/dl1_pairs4.h; BARCELONA's own dot takes the same order).
// Unit stride: pairs P0..P3 from +0.0, the first element alone in lane 0
// of P0 when the deciding vector (x for asum, y for dot) is 8 bytes off 16;
// pair k of each 16-element step to P(k mod 4), the tail's 8, 4, 2 and 1
// steps to P0..P3, P0..P1, P3 (asum) or P0 (dot), lane 0 of P0;
// (P0 + P1) + (P2 + P3), lane 0 + lane 1. Other strides: asum pair k of
// each 8 to P(k), the rest to lane 0 of P0 (an increment below 1 gives
// +0.0); dot four scalar sums by q of each 4, the rest to S0,
// (S0 + S1) + (S2 + S3).
template <class Value>
double pairs4_model(l1_i64 n, bool off, bool dot_tail, Value value) {
  double p[4][2] = {};
  l1_i64 i = 0;
  if (off && n > 0) p[0][0] = value(0), i = 1;
  auto pair = [&](int q, l1_i64 e) {
    p[q][0] = p[q][0] + value(e), p[q][1] = p[q][1] + value(e + 1);
  };
  const l1_i64 m = n - i;
  const l1_i64 full = i + m / 16 * 16;
  for (; i < full; i += 16)
    for (int k = 0; k < 8; ++k) pair(k % 4, i + 2 * k);
  if (m & 8) {
    for (int k = 0; k < 4; ++k) pair(k, i + 2 * k);
    i += 8;
  }
  if (m & 4) {
    for (int k = 0; k < 2; ++k) pair(k, i + 2 * k);
    i += 4;
  }
  if (m & 2) pair(dot_tail ? 0 : 3, i), i += 2;
  if (m & 1) p[0][0] = p[0][0] + value(i);
  double q[2];
  for (int l = 0; l < 2; ++l) q[l] = (p[0][l] + p[1][l]) + (p[2][l] + p[3][l]);
  return q[0] + q[1];
}

inline bool pairs4_off16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; }

inline double asum_pairs4_model(l1_i64 n, const double* x, l1_i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  auto v = [&](l1_i64 i) { return std::fabs(x[i * incx]); };
  if (incx == 1) return pairs4_model(n, pairs4_off16(x), false, v);
  double p[4][2] = {};
  l1_i64 i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 4; ++k)
      p[k][0] = p[k][0] + v(i + 2 * k), p[k][1] = p[k][1] + v(i + 2 * k + 1);
  for (; i < n; ++i) p[0][0] = p[0][0] + v(i);
  return ((p[0][0] + p[1][0]) + (p[2][0] + p[3][0])) + ((p[0][1] + p[1][1]) + (p[2][1] + p[3][1]));
}

inline double dot_pairs4_model(l1_i64 n, const double* x, l1_i64 incx, const double* y,
                               l1_i64 incy) {
  if (n <= 0) return 0.0;
  auto v = [&](l1_i64 i) { return x[i * incx] * y[i * incy]; };
  if (incx == 1 && incy == 1) return pairs4_model(n, pairs4_off16(y), true, v);
  double s[4] = {};
  l1_i64 i = 0;
  for (; i + 4 <= n; i += 4)
    for (int q = 0; q < 4; ++q) s[q] = s[q] + v(i + q);
  for (; i < n; ++i) s[0] = s[0] + v(i);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// The double norm in the 80-bit format (reduce::nrm2_compute, and
// PRESCOTT's own norm in the same order): squares, element j of each 8 to
// E(j mod 4), the rest to E0; sqrt(((E0 + E2) + E1) + E3) rounded once; an
// increment of 0 gives +0.0.
inline double nrm2_x87_model(l1_i64 n, const double* x, l1_i64 incx) {
  if (n <= 0 || incx == 0) return 0.0;
  long double e[4] = {};
  for (l1_i64 i = 0; i < n; ++i) {
    const long double v = x[i * incx];
    long double& s = e[i < n / 8 * 8 ? i % 4 : 0];
    s = s + v * v;
  }
  return double(std::sqrt(((e[0] + e[2]) + e[1]) + e[3]));
}

// The double plain sum in groups of four (reduce::sum_groups4): unit
// stride ((x0 + x1) + x2) + x3 added per group of four, the rest one by
// one; other positive strides in order; non-positive ones +0.0.
inline double sum_groups4_model(l1_i64 n, const double* x, l1_i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double s = 0.0;
  l1_i64 i = 0;
  if (incx == 1)
    for (; i + 4 <= n; i += 4) s = s + (((x[i] + x[i + 1]) + x[i + 2]) + x[i + 3]);
  for (; i < n; ++i) s = s + x[i * incx];
  return s;
}

}  // namespace tesmira_test
