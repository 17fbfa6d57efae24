// Plane rotation on 128-bit vectors (two doubles or four floats) without
// fused operations, x on its own 16-byte boundaries: for each pair, from
// the old values, x' = (c * x) + (s * y) and y' = (c * y) - (s * x), every
// product rounded before the sum, so every path gives the
// element-by-element result (the drot and srot of the 128-bit lines of
// kernel/shared/lines/fused_128.h, and of PRESCOTT and CORE2). W is the
// backend's width.
//  - Unit increments: the leading pairs before x's next 16-byte boundary
//    are rotated one at a time (one double; up to three floats); then
//    blocks of 8W pairs and the rest in pieces of 4W, 2W and W pairs, one
//    vector operation per W pairs, x read and written by aligned 16-byte
//    accesses; then the last pairs one at a time. A y on the same
//    boundaries is accessed alike. Otherwise, on two doubles, y is 8 bytes
//    off them and each two-element piece comes from the aligned chunks it
//    straddles (the upper half of one, the lower half of the next, the
//    chunk carried to the next piece; at the two ends the element itself
//    stands in for the chunk beyond y, so nothing outside y is read) and is
//    written back 8 bytes at a time; on four floats y is read and written
//    by unaligned accesses. An x off its element boundary takes the
//    element-by-element path.
//  - A zero increment: one pair at a time in order, each step reading what
//    the step before wrote.
//  - Other increments: two doubles rotate groups of four pairs as two
//    two-lane operations, then the last n mod 4 pairs one at a time; four
//    floats rotate one pair at a time in order, each pair read, rotated
//    and written (x first) before the next is read.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace update {

template <class V>
inline int rot_aligned(std::int64_t n, typename V::elem* x, std::int64_t incx,
                       typename V::elem* y, std::int64_t incy, typename V::elem c,
                       typename V::elem s) {
  using T = typename V::elem;
  constexpr int W = V::width;
  static_assert(W * sizeof(T) == 16 && !V::fused, "a 128-bit backend without fused forms");
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return 0;
  auto one = [&](T* px, T* py) __attribute__((always_inline)) {
    const T xv = *px, yv = *py;
    *px = c * xv + s * yv;
    *py = c * yv - s * xv;
  };
  auto off = [](const T* p, unsigned bytes) {
    return reinterpret_cast<std::uintptr_t>(p) % bytes != 0;
  };
  const R cv = V::set1(c), sv = V::set1(s);
  auto rotv = [&](R xv, R yv, R& xn, R& yn) __attribute__((always_inline)) {
    xn = V::add(V::mul(cv, xv), V::mul(sv, yv));
    yn = V::sub(V::mul(cv, yv), V::mul(sv, xv));
  };
  if (incx == 1 && incy == 1) {
    for (int p = 0; p < W - 1 && off(x, 16) && !off(x, sizeof(T)); ++p) {
      one(x, y);
      ++x, ++y;
      if (--n == 0) return 0;
    }
    i64 i = 0;
    auto pieces = [&](auto vec) __attribute__((always_inline)) {
      for (; n - i >= 8 * W; i += 8 * W)
        for (int p = 0; p < 8; ++p) vec(i + W * p);
      for (int h = 4 * W; h >= W; h /= 2)
        if ((n - i) & h) {
          for (int p = 0; p < h / W; ++p) vec(i + W * p);
          i += h;
        }
    };
    if (off(x, 16)) {
      // x is not on its element boundary: nothing reaches a 16-byte one.
    } else if (!off(y, 16)) {
      pieces([&](i64 k) __attribute__((always_inline)) {
        R xn, yn;
        rotv(V::load(x + k), V::load(y + k), xn, yn);
        V::store(x + k, xn);
        V::store(y + k, yn);
      });
    } else if constexpr (W == 2) {
      R low = V::broadcast(y);  // lane 1 stands for y[0]
      pieces([&](i64 k) __attribute__((always_inline)) {
        const R high = k + 2 < n ? V::load(y + k + 1) : V::broadcast(y + k + 1);
        const R yv = V::swap_pairs(V::template blend<1>(low, high));  // (y[k], y[k+1])
        low = high;
        R xn, yn;
        rotv(V::load(x + k), yv, xn, yn);
        V::store(x + k, xn);
        V::store_first(y + k, yn, 1);
        y[k + 1] = V::lane(yn, 1);
      });
    } else {
      pieces([&](i64 k) __attribute__((always_inline)) {
        R xn, yn;
        rotv(V::load(x + k), V::loadu(y + k), xn, yn);
        V::store(x + k, xn);
        V::storeu(y + k, yn);
      });
    }
    for (; i < n; ++i) one(x + i, y + i);
    return 0;
  }
  if (W != 2 || incx == 0 || incy == 0) {
    for (i64 i = 0; i < n; ++i) one(x + i * incx, y + i * incy);
    return 0;
  }
  const i64 n4 = n & ~i64(3);
  T* px = x;
  T* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy)
    for (int h = 0; h < 4 / W; ++h) {
      T* qx = px + W * h * incx;
      T* qy = py + W * h * incy;
      R xn, yn;
      rotv(V::loads(qx, incx), V::loads(qy, incy), xn, yn);
      V::stores(qx, incx, xn);
      V::stores(qy, incy, yn);
    }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) one(px, py);
  return 0;
}

}  // namespace update
}  // namespace TESMIRA_KNS
