// Double-precision Level-1 kernels of the AVX-512 sets, written over a
// 512-bit backend V (kernel/shared/simd: 8 doubles a vector, V::half the
// 256-bit backend). Their orders of operations are their own (the partial
// sums, the fused or rounded steps, where a long vector starts its wide
// pass), so each comment states the order that fixes the rounding. The
// threaded shells of asum and dot are kernel/shared/l1_threaded.h; the
// rotation is update::rot_v (kernel/shared/l1_update.h) at this width.
#pragma once
#include <cstdint>

#include "kernel/shared/l1_reduce.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace avx512_l1 {

using i64 = std::int64_t;

// Sum of absolute values.
//  - n <= 0 or incx <= 0: 0.0; incx other than 1: one running sum from 0.0.
//  - incx 1, n <= 255: eight partials in four two-lane vectors over the
//    first 8*floor(n/8) elements, ((A0 + A1) + A2) + A3 lane by lane, lane 0
//    + lane 1 (reduce::asum_short at 128 bits); the rest singly.
//  - incx 1, n > 255: the elements before the first 64-byte boundary
//    singly; of the n' elements after them, if n' > 255, the first
//    256*floor(n'/256) as 32 partials in four 8-lane vectors
//    (((Z0 + Z1) + Z2) + Z3, then the halving lane reduction) added to the
//    running sum; then the short pass up to 8*floor(n'/8); then singly.
template <class V>
inline double asum(i64 n, const double* x, i64 incx) {
  using S = simd::sse<double>;
  if (n <= 0 || incx <= 0) return 0.0;
  double s = 0.0;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + __builtin_fabs(x[i * incx]);
    return s;
  }
  i64 q = n / 8 * 8, from = 0;
  if (n > 255) {
    const i64 peel =
        ((64 - i64(reinterpret_cast<std::uintptr_t>(x) % 64)) / 8) % 8;
    for (i64 i = 0; i < peel; ++i) s = s + __builtin_fabs(x[i]);
    x += peel;
    n -= peel;
    const i64 nl = n / 256 * 256;
    if (nl > 0) {
      auto z0 = V::zero(), z1 = z0, z2 = z0, z3 = z0;
      for (i64 i = 0; i < nl; i += 32) {
        z0 = V::add(z0, V::abs(V::loadu(x + i)));
        z1 = V::add(z1, V::abs(V::loadu(x + i + 8)));
        z2 = V::add(z2, V::abs(V::loadu(x + i + 16)));
        z3 = V::add(z3, V::abs(V::loadu(x + i + 24)));
      }
      s = s + V::hsum_fold(V::add(V::add(V::add(z0, z1), z2), z3));
    }
    from = nl;
    q = n / 8 * 8;
    if (q > from) s = s + reduce::asum_short<S>(x + from, q - from);
  } else if (q > 0) {
    s = reduce::asum_short<S>(x, q);
  }
  for (i64 i = q; i < n; ++i) s = s + __builtin_fabs(x[i]);
  return s;
}

// Plain sum.
//  - n <= 0 or incx <= 0: 0.0; incx other than 1: one running sum from 0.0.
//  - incx 1: 32 partials in four 8-lane vectors over 32*floor(n/32),
//    combined (Z3 + Z2) + (Z1 + Z0); each following whole block of 8 added
//    lane by lane; the halving lane reduction; the last n mod 8 singly.
template <class V>
inline double sum(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double s = 0.0;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  const i64 n32 = n / 32 * 32, n8 = n / 8 * 8;
  auto w = V::zero();
  if (n32 > 0) {
    auto z0 = V::zero(), z1 = z0, z2 = z0, z3 = z0;
    for (i64 i = 0; i < n32; i += 32) {
      z0 = V::add(z0, V::loadu(x + i));
      z1 = V::add(z1, V::loadu(x + i + 8));
      z2 = V::add(z2, V::loadu(x + i + 16));
      z3 = V::add(z3, V::loadu(x + i + 24));
    }
    w = V::add(V::add(z3, z2), V::add(z1, z0));
  }
  for (i64 i = n32; i < n8; i += 8) w = V::add(w, V::loadu(x + i));
  s = V::hsum_fold(w);
  for (i64 i = n8; i < n; ++i) s = s + x[i];
  return s;
}

// Dot product.
//  - n <= 0: 0.0.
//  - unit increments, n < 16: s = fma(x_i, y_i, s) from 0.0.
//  - unit increments, n >= 16: 32 partials in four 8-lane vectors by fused
//    multiply-adds over 32*floor(n/32), each folded to four lanes (lane l +
//    lane l+4); the 16-element steps up to 16*floor(n/16) fused into those
//    four-lane vectors (four elements each); ((Y0 + Y1) + Y2) + Y3 lane by
//    lane, then (l0 + l2) + (l1 + l3); the rest s = fma(x_i, y_i, s).
//  - other increments: E and O from 0.0; per group of four
//    E = E + fma(x_i, y_i, x_i+2*y_i+2), O = O + fma(x_i+1, y_i+1,
//    x_i+3*y_i+3) (the second products rounded); the rest E = fma(x, y, E);
//    the result O + E.
template <class V>
inline double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  using H = typename V::half;
  if (n <= 0) return 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n16 = n / 16 * 16, n32 = n / 32 * 32;
    double s = 0.0;
    if (n16 > 0) {
      typename H::reg yk[4] = {H::zero(), H::zero(), H::zero(), H::zero()};
      if (n32 > 0) {
        typename V::reg z[4];
        reduce::dot_acc4<V>(n32, x, y, z);
        for (int k = 0; k < 4; ++k) yk[k] = V::fold(z[k]);
      }
      for (i64 i = n32; i < n16; i += 16)
        for (int k = 0; k < 4; ++k)
          yk[k] = H::fma(H::loadu(x + i + 4 * k), H::loadu(y + i + 4 * k), yk[k]);
      s = H::hsum_fold(H::add(H::add(H::add(yk[0], yk[1]), yk[2]), yk[3]));
    }
    for (i64 i = n16; i < n; ++i) s = fma1(x[i], y[i], s);
    return s;
  }
  double e = 0.0, o = 0.0;
  const i64 n4 = n / 4 * 4;
  const double* px = x;
  const double* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    e = e + fma1(px[0], py[0], px[2 * incx] * py[2 * incy]);
    o = o + fma1(px[incx], py[incy], px[3 * incx] * py[3 * incy]);
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) e = fma1(px[0], py[0], e);
  return o + e;
}

// Dot product of two float vectors with a double result.
//  - n <= 0: 0.0.
//  - unit increments: each block of 32 in float: the rounded products p_k
//    of elements 8k..8k+7, s = ((p0 + p1) + p2) + p3 lane by lane, t_j =
//    s_j + s_j+4, b = (t0 + t1) + (t2 + t3); S = S + b (widened). The last
//    n mod 32 as T = fma(x, y, T) in double from 0.0; the result S + T.
//  - other increments: pairs r = fma(x_i, y_i, x_i+1*y_i+1) in double,
//    S = S + r; an odd last element S = fma(x, y, S).
// The products of two floats are exact in double, so only the additions
// (and the float block) round.
template <class F>
inline double dsdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  static_assert(F::width == 8, "blocks of 32 are four 8-float vectors");
  if (n <= 0) return 0.0;
  double s = 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n32 = n / 32 * 32;
    for (i64 i = 0; i < n32; i += 32) {
      auto v = F::mul(F::loadu(x + i), F::loadu(y + i));
      for (int k = 1; k < 4; ++k)
        v = F::add(v, F::mul(F::loadu(x + i + 8 * k), F::loadu(y + i + 8 * k)));
      const auto l = F::spill(v);
      float t[4];
      for (int j = 0; j < 4; ++j) t[j] = l.t[j] + l.t[j + 4];
      s = s + double((t[0] + t[1]) + (t[2] + t[3]));
    }
    double tail = 0.0;
    for (i64 i = n32; i < n; ++i) tail = fma1(double(x[i]), double(y[i]), tail);
    return s + tail;
  }
  const float* px = x;
  const float* py = y;
  const i64 n2 = n / 2 * 2;
  for (i64 i = 0; i < n2; i += 2, px += 2 * incx, py += 2 * incy)
    s = s + fma1(double(px[0]), double(py[0]), double(px[incx]) * double(py[incy]));
  if (n2 < n) s = fma1(double(px[0]), double(py[0]), s);
  return s;
}

// y := alpha*x + y, every element y_i = fma(alpha, x_i, y_i) (alpha not
// tested). Unit increments: below 16 singly; else the 32-element steps in
// four 8-lane vectors, at most one 16-element step in four 4-lane vectors,
// the rest singly. Other increments: groups of four x read before the four
// y are updated (each y read just before it is written, so with incy 0 the
// one y takes every term in order), then singly.
template <class V>
inline int axpy(i64 n, double alpha, const double* x, i64 incx, double* y, i64 incy) {
  using H = typename V::half;
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i = 0;
    if (n >= 16) {
      const i64 n32 = n / 32 * 32, n16 = n / 16 * 16;
      const auto av = V::set1(alpha);
      for (; i < n32; i += 32) {
        typename V::reg r[4];
        for (int u = 0; u < 4; ++u)
          r[u] = V::fma(av, V::loadu(x + i + 8 * u), V::loadu(y + i + 8 * u));
        for (int u = 0; u < 4; ++u) V::storeu(y + i + 8 * u, r[u]);
      }
      if (i < n16) {
        const auto ah = H::set1(alpha);
        typename H::reg r[4];
        for (int u = 0; u < 4; ++u)
          r[u] = H::fma(ah, H::loadu(x + i + 4 * u), H::loadu(y + i + 4 * u));
        for (int u = 0; u < 4; ++u) H::storeu(y + i + 4 * u, r[u]);
        i += 16;
      }
    }
    for (; i < n; ++i) y[i] = fma1(alpha, x[i], y[i]);
    return 0;
  }
  const i64 n4 = n / 4 * 4;
  const double* px = x;
  double* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    const double x0 = px[0], x1 = px[incx], x2 = px[2 * incx], x3 = px[3 * incx];
    py[0] = fma1(alpha, x0, py[0]);
    py[incy] = fma1(alpha, x1, py[incy]);
    py[2 * incy] = fma1(alpha, x2, py[2 * incy]);
    py[3 * incy] = fma1(alpha, x3, py[3 * incy]);
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) py[0] = fma1(alpha, px[0], py[0]);
  return 0;
}
template <class V>
inline int axpy_k(i64 n, i64, i64, double alpha, double* x, i64 incx, double* y,
                  i64 incy, double*, i64, double*) {
  return axpy<V>(n, alpha, x, incx, y, incy);
}

}  // namespace avx512_l1
}  // namespace TESMIRA_KNS
