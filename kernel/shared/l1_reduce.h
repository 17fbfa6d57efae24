// Reductions of real double vectors to one value: sum of absolute values,
// plain sum, dot product, Euclidean norm, and the double-accumulated dot
// product of two float vectors. Each keeps a fixed set of partial sums and
// combines them in a fixed order, which fixes the rounding of its result;
// the comments give the order.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace reduce {

using i64 = std::int64_t;

// Absolute value of the one-element steps: a if 0 < a, else -a. +0.0 gives
// -0.0, which leaves a sum unchanged; a NaN stays a NaN.
inline double step_abs(double a) { return 0.0 < a ? a : -a; }


// Eight partial sums in four two-lane vectors over count (a multiple of 8)
// contiguous elements, element i into p(i mod 8); combined lane by lane as
// ((R0 + R1) + R2) + R3, then lane 0 + lane 1, then + 0.0.
inline double asum8(const double* x, i64 count) {
  __m128d r0 = _mm_setzero_pd(), r1 = r0, r2 = r0, r3 = r0;
  for (i64 i = 0; i < count; i += 8) {
    r0 = _mm_add_pd(r0, abs2(_mm_loadu_pd(x + i)));
    r1 = _mm_add_pd(r1, abs2(_mm_loadu_pd(x + i + 2)));
    r2 = _mm_add_pd(r2, abs2(_mm_loadu_pd(x + i + 4)));
    r3 = _mm_add_pd(r3, abs2(_mm_loadu_pd(x + i + 6)));
  }
  __m128d v = _mm_add_pd(_mm_add_pd(_mm_add_pd(r0, r1), r2), r3);
  double s = _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
  return s + 0.0;
}

// Serial sum of absolute values.
//  - incx other than 1, or n <= 7: one running sum from 0.0.
//  - incx 1, 8 <= n <= 255: asum8 over 8*floor(n/8), then the rest singly.
//  - incx 1, n >= 256: the q elements that bring x to a 32-byte boundary
//    singly into s0; sixteen partials in four four-lane vectors A..D over
//    256*floor(m/256) (elements 0-3 of each 16 to A, 4-7 B, 8-11 C, 12-15 D),
//    combined ((A + B) + C) + D, then (l0 + l2) + (l1 + l3), s1 = s0 + that;
//    s2 = s1 + asum8 of the following elements up to 8*floor(m/8); the last
//    m mod 8 singly.
inline double asum_compute(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  if (incx != 1 || n <= 7) {
    double s = 0.0;
    for (i64 i = 0; i < n; ++i) s = s + step_abs(x[i * incx]);
    return s;
  }
  if (n <= 255) {
    const i64 n8 = n & ~i64(7);
    double s = asum8(x, n8);
    for (i64 i = n8; i < n; ++i) s = s + step_abs(x[i]);
    return s;
  }
  const i64 q =
      ((32 - i64(reinterpret_cast<std::uintptr_t>(x) % 32)) / 8) % 4;
  double s0 = 0.0;
  for (i64 i = 0; i < q; ++i) s0 = s0 + step_abs(x[i]);
  const double* p = x + q;
  const i64 m = n - q;
  const i64 m256 = m & ~i64(255);
  __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
  for (i64 i = 0; i < m256; i += 16) {
    a = _mm256_add_pd(a, abs4(_mm256_loadu_pd(p + i)));
    b = _mm256_add_pd(b, abs4(_mm256_loadu_pd(p + i + 4)));
    c = _mm256_add_pd(c, abs4(_mm256_loadu_pd(p + i + 8)));
    d = _mm256_add_pd(d, abs4(_mm256_loadu_pd(p + i + 12)));
  }
  __m256d l = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), d);
  __m128d lo = _mm256_castpd256_pd128(l), hi = _mm256_extractf128_pd(l, 1);
  __m128d h = _mm_add_pd(lo, hi);  // (l0 + l2, l1 + l3)
  const double s1 = s0 + (_mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h)));
  const i64 m8 = m & ~i64(7);
  double s2 = s1 + asum8(p + m256, m8 - m256);
  for (i64 i = m8; i < m; ++i) s2 = s2 + step_abs(p[i]);
  return s2;
}

// Plain sum.
//  - incx other than 1: one running sum from 0.0.
//  - incx 1: sixteen partials in four-lane A..D over 16*floor(n/16),
//    combined lane by lane (A + B) + (C + D); the following elements up to
//    4*floor(n/4) added lane by lane to that vector; lanes combined
//    (l0 + l1) + (l2 + l3); the last n mod 4 singly.
inline double sum_compute(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  if (incx != 1) {
    double s = 0.0;
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  const i64 n16 = n & ~i64(15), n4 = n & ~i64(3);
  __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
  for (i64 i = 0; i < n16; i += 16) {
    a = _mm256_add_pd(a, _mm256_loadu_pd(x + i));
    b = _mm256_add_pd(b, _mm256_loadu_pd(x + i + 4));
    c = _mm256_add_pd(c, _mm256_loadu_pd(x + i + 8));
    d = _mm256_add_pd(d, _mm256_loadu_pd(x + i + 12));
  }
  __m256d v = _mm256_add_pd(_mm256_add_pd(a, b), _mm256_add_pd(c, d));
  for (i64 i = n16; i < n4; i += 4) v = _mm256_add_pd(v, _mm256_loadu_pd(x + i));
  alignas(32) double l[4];
  _mm256_store_pd(l, v);
  double s = (l[0] + l[1]) + (l[2] + l[3]);
  for (i64 i = n4; i < n; ++i) s = s + x[i];
  return s;
}

// Sum of x_i*y_i over n (a positive multiple of 16) contiguous elements:
// sixteen partials in four four-lane vectors A..D, each updated by a fused
// multiply-add; in each vector lane 0 + lane 2 and lane 1 + lane 3, then
// lane by lane (A' + B') + (C' + D'), then lane 0 + lane 1.
inline double dot_kernel_16(i64 n, const double* x, const double* y) {
  __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
  for (i64 i = 0; i < n; i += 16) {
    a = _mm256_fmadd_pd(_mm256_loadu_pd(x + i), _mm256_loadu_pd(y + i), a);
    b = _mm256_fmadd_pd(_mm256_loadu_pd(x + i + 4), _mm256_loadu_pd(y + i + 4), b);
    c = _mm256_fmadd_pd(_mm256_loadu_pd(x + i + 8), _mm256_loadu_pd(y + i + 8), c);
    d = _mm256_fmadd_pd(_mm256_loadu_pd(x + i + 12), _mm256_loadu_pd(y + i + 12), d);
  }
  auto fold = [](__m256d v) {
    return _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  };
  __m128d v = _mm_add_pd(_mm_add_pd(fold(a), fold(b)), _mm_add_pd(fold(c), fold(d)));
  return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// Serial dot product.
//  - both increments 1: dot_kernel_16 over 16*floor(n/16), then each
//    remaining rounded product added singly.
//  - otherwise: s1 += (x_i y_i + x_i+2 y_i+2), s2 += (x_i+1 y_i+1 +
//    x_i+3 y_i+3) for each group of four, the last n mod 4 products into s1
//    singly, result s1 + s2.
inline double dot_compute(i64 n, const double* x, i64 incx, const double* y,
                          i64 incy) {
  if (n <= 0) return 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n16 = n & ~i64(15);
    double s = n16 > 0 ? dot_kernel_16(n16, x, y) : 0.0;
    for (i64 i = n16; i < n; ++i) s = s + x[i] * y[i];
    return s;
  }
  double s1 = 0.0, s2 = 0.0;
  const i64 n4 = n & ~i64(3);
  const double* px = x;
  const double* py = y;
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

// Float sum of one block of 32 float products: lane l of A_k takes element
// 8k + l by a fused multiply-add into +0.0; h_k = (upper half + lower half)
// of A_k, g = (h3 + h2) + (h1 + h0), v = (g0 + g1) + (g2 + g3).
inline float sdot_block_32(const float* x, const float* y) {
  const __m256 z = _mm256_setzero_ps();
  __m256 a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x), _mm256_loadu_ps(y), z);
  __m256 a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x + 8), _mm256_loadu_ps(y + 8), z);
  __m256 a2 = _mm256_fmadd_ps(_mm256_loadu_ps(x + 16), _mm256_loadu_ps(y + 16), z);
  __m256 a3 = _mm256_fmadd_ps(_mm256_loadu_ps(x + 24), _mm256_loadu_ps(y + 24), z);
  auto half = [](__m256 v) {
    return _mm_add_ps(_mm256_extractf128_ps(v, 1), _mm256_castps256_ps128(v));
  };
  __m128 g = _mm_add_ps(_mm_add_ps(half(a3), half(a2)), _mm_add_ps(half(a1), half(a0)));
  alignas(16) float l[4];
  _mm_store_ps(l, g);
  return (l[0] + l[1]) + (l[2] + l[3]);
}

// Dot product of two float vectors, accumulated and returned in double.
//  - both increments 1: each block of 32 summed in float (sdot_block_32)
//    and widened into d, block by block; the last n mod 32 as exact double
//    products in their own sum t; result d + t.
//  - otherwise: pairs of exact double products summed, then added to d;
//    the odd last product added alone.
inline double dsdot_compute(i64 n, const float* x, i64 incx, const float* y,
                            i64 incy) {
  if (n <= 0) return 0.0;
  double d = 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n32 = n & ~i64(31);
    for (i64 i = 0; i < n32; i += 32) d = d + double(sdot_block_32(x + i, y + i));
    double t = 0.0;
    for (i64 i = n32; i < n; ++i) t = t + double(x[i]) * double(y[i]);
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

}  // namespace reduce
}  // namespace TESMIRA_KNS
