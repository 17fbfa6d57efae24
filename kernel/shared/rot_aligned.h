// Plane rotation on 128-bit vectors of two doubles without fused operations,
// x on its own 16-byte boundaries: for each pair, from the old values,
// x' = (c * x) + (s * y) and y' = (c * y) - (s * x), every product rounded
// before the sum, so every path gives the element-by-element result.
//  - Unit increments: when x is 8 bytes off a 16-byte boundary its first
//    pair is rotated alone; then blocks of 16 pairs and the rest in pieces
//    of 8, 4, 2 and a last single pair, two pairs a vector operation, x read
//    and written by aligned 16-byte
//    accesses. A y on the same boundaries is accessed alike; a y 8 bytes off
//    them takes each two-element piece from the aligned chunks it straddles
//    (the upper half of one, the lower half of the next, the chunk carried
//    to the next piece; at the two ends the element itself stands in for
//    the chunk beyond y, so nothing outside y is read) and is written back
//    8 bytes at a time.
//  - A zero increment: one pair at a time in order, each step reading what
//    the step before wrote.
//  - Other increments: groups of four pairs as two two-lane operations, the
//    last n mod 4 pairs one at a time.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace update {

template <class V>
inline int rot_aligned(std::int64_t n, double* x, std::int64_t incx, double* y,
                       std::int64_t incy, double c, double s) {
  static_assert(V::width == 2 && !V::fused, "a two-lane backend without fused forms");
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return 0;
  auto one = [&](double* px, double* py) __attribute__((always_inline)) {
    const double xv = *px, yv = *py;
    *px = c * xv + s * yv;
    *py = c * yv - s * xv;
  };
  const R cv = V::set1(c), sv = V::set1(s);
  auto rot2 = [&](R xv, R yv, R& xn, R& yn) __attribute__((always_inline)) {
    xn = V::add(V::mul(cv, xv), V::mul(sv, yv));
    yn = V::sub(V::mul(cv, yv), V::mul(sv, xv));
  };
  if (incx == 1 && incy == 1) {
    if (reinterpret_cast<std::uintptr_t>(x) % 16 != 0) {
      one(x, y);
      ++x, ++y;
      if (--n == 0) return 0;
    }
    i64 i = 0;
    auto pieces = [&](auto pair) __attribute__((always_inline)) {
      for (; n - i >= 16; i += 16)
        for (int p = 0; p < 8; ++p) pair(i + 2 * p);
      for (int h = 8; h >= 2; h /= 2)
        if ((n - i) & h) {
          for (int p = 0; p < h / 2; ++p) pair(i + 2 * p);
          i += h;
        }
    };
    if (reinterpret_cast<std::uintptr_t>(y) % 16 == 0) {
      pieces([&](i64 k) __attribute__((always_inline)) {
        R xn, yn;
        rot2(V::load(x + k), V::load(y + k), xn, yn);
        V::store(x + k, xn);
        V::store(y + k, yn);
      });
    } else {
      R low = V::broadcast(y);  // lane 1 stands for y[0]
      pieces([&](i64 k) __attribute__((always_inline)) {
        const R high = k + 2 < n ? V::load(y + k + 1) : V::broadcast(y + k + 1);
        const R yv = V::swap_pairs(V::template blend<1>(low, high));  // (y[k], y[k+1])
        low = high;
        R xn, yn;
        rot2(V::load(x + k), yv, xn, yn);
        V::store(x + k, xn);
        V::store_first(y + k, yn, 1);
        y[k + 1] = V::lane(yn, 1);
      });
    }
    if (i < n) one(x + i, y + i);
    return 0;
  }
  if (incx == 0 || incy == 0) {
    for (i64 i = 0; i < n; ++i) one(x + i * incx, y + i * incy);
    return 0;
  }
  const i64 n4 = n & ~i64(3);
  double* px = x;
  double* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy)
    for (int h = 0; h < 2; ++h) {
      double* qx = px + 2 * h * incx;
      double* qy = py + 2 * h * incy;
      R xn, yn;
      rot2(V::loads(qx, incx), V::loads(qy, incy), xn, yn);
      V::stores(qx, incx, xn);
      V::stores(qy, incy, yn);
    }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) one(px, py);
  return 0;
}

}  // namespace update
}  // namespace TESMIRA_KNS
