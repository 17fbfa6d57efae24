// Reductions of real vectors to one value: sum of absolute values, plain
// sum, dot product, Euclidean norm, and the double-accumulated dot product
// of two float vectors, written over a vector backend V (kernel/shared/simd);
// the sets' lines name the instances. Below, W is V's width and
// H = V::half. Each keeps a fixed set of partial sums and
// combines them in a fixed order, which fixes the rounding of its result;
// the comments give the order.
#pragma once
#include <cstdint>
#include <type_traits>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace reduce {

using i64 = std::int64_t;


// Absolute value of the one-element steps: a if 0 < a, else -a. +0.0 gives
// -0.0, which leaves a sum unchanged; a NaN stays a NaN.
template <class T> inline T step_abs(T a) { return T(0) < a ? a : -a; }

// 4H partial sums in four vectors of H over count (a multiple of 4H)
// contiguous elements, element i into p(i mod 4H); combined lane by lane as
// ((R0 + R1) + R2) + R3, then hsum_fold, then + 0.0. (For 128-bit doubles:
// eight partials, lane 0 + lane 1.)
template <class H>
inline typename H::elem asum_short(const typename H::elem* x, i64 count) {
  constexpr int W = H::width;
  auto r0 = H::zero(), r1 = r0, r2 = r0, r3 = r0;
  for (i64 i = 0; i < count; i += 4 * W) {
    r0 = H::add(r0, H::abs(H::loadu(x + i)));
    r1 = H::add(r1, H::abs(H::loadu(x + i + W)));
    r2 = H::add(r2, H::abs(H::loadu(x + i + 2 * W)));
    r3 = H::add(r3, H::abs(H::loadu(x + i + 3 * W)));
  }
  const auto v = H::add(H::add(H::add(r0, r1), r2), r3);
  return H::hsum_fold(v) + typename H::elem(0);
}

// Serial sum of absolute values (for 256-bit doubles, W = 4: 8, 16, 256):
//  - incx other than 1, or n < 4H: one running sum from 0.0.
//  - incx 1, 4H <= n < 64W: asum_short over 4H*floor(n/4H), then the rest
//    singly.
//  - incx 1, n >= 64W: the q elements that bring x to a vector boundary
//    singly into s0; 4W partials in four vectors A..D over 64W*floor(m/64W)
//    (elements 0..W-1 of each 4W to A, the next W to B, C, D), combined
//    ((A + B) + C) + D, then hsum_fold ((l0 + l2) + (l1 + l3)), s1 = s0 +
//    that; s2 = s1 + asum_short of the following elements up to
//    4H*floor(m/4H); the last ones singly.
template <class V>
inline typename V::elem asum_v(i64 n, const typename V::elem* x, i64 incx) {
  using T = typename V::elem;
  using H = typename V::half;
  constexpr int W = V::width;
  constexpr i64 S = 4 * H::width, L = 64 * W;
  if (n <= 0 || incx <= 0) return T(0);
  if (incx != 1 || n < S) {
    T s = T(0);
    for (i64 i = 0; i < n; ++i) s = s + step_abs(x[i * incx]);
    return s;
  }
  if (n < L) {
    const i64 ns = n / S * S;
    T s = asum_short<H>(x, ns);
    for (i64 i = ns; i < n; ++i) s = s + step_abs(x[i]);
    return s;
  }
  constexpr i64 vb = i64(sizeof(T)) * W;
  const i64 q =
      ((vb - i64(reinterpret_cast<std::uintptr_t>(x) % vb)) / i64(sizeof(T))) % W;
  T s0 = T(0);
  for (i64 i = 0; i < q; ++i) s0 = s0 + step_abs(x[i]);
  const T* p = x + q;
  const i64 m = n - q;
  const i64 mL = m / L * L;
  auto a = V::zero(), b = a, c = a, d = a;
  for (i64 i = 0; i < mL; i += 4 * W) {
    a = V::add(a, V::abs(V::loadu(p + i)));
    b = V::add(b, V::abs(V::loadu(p + i + W)));
    c = V::add(c, V::abs(V::loadu(p + i + 2 * W)));
    d = V::add(d, V::abs(V::loadu(p + i + 3 * W)));
  }
  const auto l = V::add(V::add(V::add(a, b), c), d);
  const T s1 = s0 + V::hsum_fold(l);
  const i64 ms = m / S * S;
  T s2 = s1 + asum_short<H>(p + mL, ms - mL);
  for (i64 i = ms; i < m; ++i) s2 = s2 + step_abs(p[i]);
  return s2;
}
// Plain sum.
//  - incx other than 1: one running sum from 0.0.
//  - incx 1: 4W partials in A..D over 4W*floor(n/4W), combined lane by lane
//    (A + B) + (C + D); the following whole vectors added lane by lane to
//    that vector; lanes combined by hsum_tree ((l0 + l1) + (l2 + l3)); the
//    last n mod W singly.
template <class V>
inline typename V::elem sum_v(i64 n, const typename V::elem* x, i64 incx) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0 || incx <= 0) return T(0);
  if (incx != 1) {
    T s = T(0);
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  const i64 n16 = n / (4 * W) * (4 * W), n4 = n / W * W;
  auto a = V::zero(), b = a, c = a, d = a;
  for (i64 i = 0; i < n16; i += 4 * W) {
    a = V::add(a, V::loadu(x + i));
    b = V::add(b, V::loadu(x + i + W));
    c = V::add(c, V::loadu(x + i + 2 * W));
    d = V::add(d, V::loadu(x + i + 3 * W));
  }
  auto v = V::add(V::add(a, b), V::add(c, d));
  for (i64 i = n16; i < n4; i += W) v = V::add(v, V::loadu(x + i));
  T s = V::hsum_tree(v);
  for (i64 i = n4; i < n; ++i) s = s + x[i];
  return s;
}
// Four vector accumulators A_k from +0.0 over n (a multiple of 4W)
// contiguous pairs: lane l of A_k takes element kW + l of every block of 4W
// by a multiply-add (fused where V is).
template <class V>
inline void dot_acc4(i64 n, const typename V::elem* x, const typename V::elem* y,
                     typename V::reg (&acc)[4]) {
  constexpr int W = V::width;
  auto a = V::zero(), b = a, c = a, d = a;
  for (i64 i = 0; i < n; i += 4 * W) {
    a = simd::madd<V>(V::loadu(x + i), V::loadu(y + i), a);
    b = simd::madd<V>(V::loadu(x + i + W), V::loadu(y + i + W), b);
    c = simd::madd<V>(V::loadu(x + i + 2 * W), V::loadu(y + i + 2 * W), c);
    d = simd::madd<V>(V::loadu(x + i + 3 * W), V::loadu(y + i + 3 * W), d);
  }
  acc[0] = a, acc[1] = b, acc[2] = c, acc[3] = d;
}

// Sum of x_i*y_i over n (a positive multiple of 4W) contiguous elements:
// 4W partials in four vectors A..D, each updated by a multiply-add (fused
// where V is);
// each vector folded to half width (lane i + lane i+W/2), then lane by lane
// (A' + B') + (C' + D'), then hsum_fold. (256-bit doubles: lane 0 + lane 2
// and lane 1 + lane 3 per vector, last lane 0 + lane 1.)
template <class V>
inline typename V::elem dot_kernel_v(i64 n, const typename V::elem* x,
                                     const typename V::elem* y) {
  using H = typename V::half;
  constexpr int W = V::width;
  typename V::reg acc[4];
  dot_acc4<V>(n, x, y, acc);
  const auto a = acc[0], b = acc[1], c = acc[2], d = acc[3];
  if constexpr (std::is_void_v<H>) {
    // One lane: nothing to fold.
    static_assert(W == 1);
    return (V::first(a) + V::first(b)) + (V::first(c) + V::first(d));
  } else {
    const auto v = H::add(H::add(V::fold(a), V::fold(b)), H::add(V::fold(c), V::fold(d)));
    return H::hsum_fold(v);
  }
}
// Serial dot product.
//  - both increments 1: dot_kernel_v over 4W*floor(n/4W), then each
//    remaining rounded product added singly.
//  - otherwise: s1 += (x_i y_i + x_i+2 y_i+2), s2 += (x_i+1 y_i+1 +
//    x_i+3 y_i+3) for each group of four, the last n mod 4 products into s1
//    singly, result s1 + s2.
template <class V>
inline typename V::elem dot_v(i64 n, const typename V::elem* x, i64 incx,
                              const typename V::elem* y, i64 incy) {
  using T = typename V::elem;
  if (n <= 0) return T(0);
  if (incx == 1 && incy == 1) {
    const i64 n16 = n / (4 * V::width) * (4 * V::width);
    T s = n16 > 0 ? dot_kernel_v<V>(n16, x, y) : T(0);
    for (i64 i = n16; i < n; ++i) s = s + x[i] * y[i];
    return s;
  }
  T s1 = T(0), s2 = T(0);
  const i64 n4 = n & ~i64(3);
  const T* px = x;
  const T* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    s1 = s1 + (px[0] * py[0] + px[2 * incx] * py[2 * incy]);
    s2 = s2 + (px[incx] * py[incy] + px[3 * incx] * py[3 * incy]);
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) s1 = s1 + px[0] * py[0];
  return s1 + s2;
}
// Euclidean norm in the 80-bit extended format: four accumulators, element
// j of each group of eight squared into a(j mod 4), the last n mod 8 into
// a0; ((a0 + a2) + a1) + a3, its square root in extended precision, rounded
// once to double. The extended exponent range holds every square and sum,
// so no scaling is needed. A negative increment walks to lower addresses.
static_assert(__LDBL_MANT_DIG__ == 64, "the norm needs the x87 80-bit format");
inline double nrm2_compute(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0;
  long double a0 = 0.0L, a1 = 0.0L, a2 = 0.0L, a3 = 0.0L;
  const i64 n8 = n & ~i64(7);
  const double* p = x;
  auto sq = [](double v) {
    long double e = v;
    return e * e;
  };
  for (i64 i = 0; i < n8; i += 8, p += 8 * incx) {
    a0 = a0 + sq(p[0]);
    a1 = a1 + sq(p[incx]);
    a2 = a2 + sq(p[2 * incx]);
    a3 = a3 + sq(p[3 * incx]);
    a0 = a0 + sq(p[4 * incx]);
    a1 = a1 + sq(p[5 * incx]);
    a2 = a2 + sq(p[6 * incx]);
    a3 = a3 + sq(p[7 * incx]);
  }
  for (i64 i = n8; i < n; ++i, p += incx) a0 = a0 + sq(p[0]);
  const long double total = ((a0 + a2) + a1) + a3;
  return static_cast<double>(__builtin_sqrtl(total));
}

// Float sum of the products of count (a positive multiple of 4W, W = 8 for
// 256 bits) contiguous float pairs: lane l of A_k takes element kW + l of
// every block of 4W by a fused multiply-add, from +0.0; then h_k = (upper
// half + lower half) of A_k, g = (h3 + h2) + (h1 + h0), then hsum_tree of
// g ((g0 + g1) + (g2 + g3)). With count 4W each lane holds one product.
template <class V>
inline float sdot_blocks_v(i64 count, const float* x, const float* y) {
  using H = typename V::half;
  typename V::reg a[4];
  dot_acc4<V>(count, x, y, a);
  const auto a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  auto half = [](typename V::reg v) { return H::add(V::hi(v), V::lo(v)); };
  const auto g = H::add(H::add(half(a3), half(a2)), H::add(half(a1), half(a0)));
  return H::hsum_tree(g);
}
// The same float sum on a 4-lane float backend VF, without halving: count
// (a positive multiple of 16) contiguous products in four 4-lane sums A_k
// from +0.0 (dot_acc4: lane l of A_k takes element 16t + 4k + l),
// V = (A0 + A1) + (A2 + A3) lane by lane, then (V0 + V1) + (V2 + V3).
template <class VF>
inline float sdot_blocks_4lane_v(i64 count, const float* x, const float* y) {
  static_assert(VF::width == 4, "four float lanes");
  typename VF::reg a[4];
  dot_acc4<VF>(count, x, y, a);
  return VF::hsum_tree(VF::add(VF::add(a[0], a[1]), VF::add(a[2], a[3])));
}

// W contiguous floats widened to the W double lanes of VD.
template <class VD>
inline typename VD::reg widen_floats(const float* p) {
  static_assert(VD::width == 2 || VD::width == 4, "two or four double lanes");
  if constexpr (VD::width == 2)
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  else
    return _mm256_cvtps_pd(_mm_loadu_ps(p));
}
// Dot product of two float vectors, accumulated and returned in double. The
// product of two widened floats is exact in double, so only the additions
// round. VD is a double backend of W = 2 (128-bit) or 4 (256-bit) lanes.
//  - both increments 1: four W-lane sums A_k from +0.0; lane l of A_k takes
//    element 4W t + kW + l of every whole block of 4W, A_k := A_k + p; then
//    S = (A0 + A1) + (A2 + A3) lane by lane and d = S0 + S1 (W = 2) or
//    (S0 + S1) + (S2 + S3) (W = 4); the last n mod 4W products in order in a
//    sum t of their own from 0.0; the result d + t.
//  - otherwise: pairs of products summed, then added to d; the odd last
//    product added alone.
template <class VD>
inline double dsdot_d(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return 0.0;
  constexpr int W = VD::width;
  double d = 0.0;
  if (incx == 1 && incy == 1) {
    const i64 nb = n / (4 * W) * (4 * W);
    if (nb > 0) {
      typename VD::reg a[4] = {VD::zero(), VD::zero(), VD::zero(), VD::zero()};
      for (i64 i = 0; i < nb; i += 4 * W)
        for (int k = 0; k < 4; ++k)
          a[k] = VD::add(a[k], VD::mul(widen_floats<VD>(x + i + k * W),
                                       widen_floats<VD>(y + i + k * W)));
      const auto s = VD::spill(VD::add(VD::add(a[0], a[1]), VD::add(a[2], a[3])));
      d = W == 2 ? s.t[0] + s.t[1] : (s.t[0] + s.t[1]) + (s.t[W - 2] + s.t[W - 1]);
    }
    double t = 0.0;
    for (i64 i = nb; i < n; ++i) t = t + double(x[i]) * double(y[i]);
    return d + t;
  }
  i64 i = 0;
  for (; i + 1 < n; i += 2) {
    const double p = double(x[i * incx]) * double(y[i * incy]) +
                     double(x[(i + 1) * incx]) * double(y[(i + 1) * incy]);
    d = d + p;
  }
  if (i < n) d = d + double(x[i * incx]) * double(y[i * incy]);
  return d;
}

// Plain sum in groups of four: n <= 0 or incx <= 0 give 0.0; incx 1: for
// each whole group of four s := s + (((x0 + x1) + x2) + x3), then the last
// n mod 4 added singly; other increments s := s + x_i in order; s starts at
// 0.0.
template <class T>
inline T sum_groups4(i64 n, const T* x, i64 incx) {
  if (n <= 0 || incx <= 0) return T(0);
  T s = T(0);
  if (incx == 1) {
    i64 i = 0;
    for (; i + 4 <= n; i += 4) s = s + (((x[i] + x[i + 1]) + x[i + 2]) + x[i + 3]);
    for (; i < n; ++i) s = s + x[i];
    return s;
  }
  for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
  return s;
}

}  // namespace reduce
}  // namespace TESMIRA_KNS
