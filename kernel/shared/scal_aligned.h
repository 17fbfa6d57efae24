// x := alpha * x on 128-bit vectors (two doubles or four floats), x on its
// own 16-byte boundaries (sscal in the 128-bit lines of
// kernel/shared/lines/fused_128.h, PRESCOTT and CORE2; dscal in CORE2),
// in the scal slot's form (n, 0, 0, alpha, x, incx, null, 0, null, flag).
// W is the backend's width.
//
// A zero alpha (by ordered equality: +0.0 or -0.0) with flag other than 1
// stores +0.0 into every element without reading x; otherwise, a NaN alpha
// included, each element becomes alpha * x, one rounding.
//  - Unit increment: n <= 3 takes two elements if bit 1 of n is set, then
//    one if bit 0 is. Otherwise the elements before x's next 16-byte
//    boundary one at a time (one double; up to three floats), then
//    aligned vectors: the zero store in blocks of 4W elements, the
//    products in blocks of 8W (each vector loaded, scaled and stored in
//    turn), then pieces of 4W (products only), 2W and W by the bits of
//    the rest, then the last elements one at a time. An x off its element
//    boundary is scaled element by element.
//  - Other increments: groups of eight elements, then pieces of four, two
//    and one by the bits of the rest; in the products each group or piece
//    is read completely before any of it is written, so with incx 0 every
//    group and piece scales x[0] once.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace update {

template <class V>
inline int scal_aligned(std::int64_t n, std::int64_t, std::int64_t, typename V::elem alpha,
                        typename V::elem* x, std::int64_t incx, typename V::elem*, std::int64_t,
                        typename V::elem*, std::int64_t flag, typename V::elem*) {
  using T = typename V::elem;
  constexpr int W = V::width;
  static_assert(W * sizeof(T) == 16 && !V::fused, "a 128-bit backend without fused forms");
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return 0;
  const bool zero = alpha == T(0) && flag != 1;
  auto elem = [&](T* p) __attribute__((always_inline)) { *p = zero ? T(0) : alpha * *p; };
  if (incx != 1) {
    T* p = x;
    auto piece = [&](int g) __attribute__((always_inline)) {
      T v[8];
      if (zero) {
        for (int j = 0; j < g; ++j) p[j * incx] = T(0);
      } else {
        for (int j = 0; j < g; ++j) v[j] = p[j * incx];
        for (int j = 0; j < g; ++j) p[j * incx] = alpha * v[j];
      }
      p += g * incx;
    };
    for (i64 i = 0; i + 8 <= n; i += 8) piece(8);
    for (int g = 4; g >= 1; g /= 2)
      if (n & g) piece(g);
    return 0;
  }
  if (n <= 3) {
    if (n & 2) elem(x), elem(x + 1), x += 2;
    if (n & 1) elem(x);
    return 0;
  }
  auto off = [](const T* p, unsigned bytes) {
    return reinterpret_cast<std::uintptr_t>(p) % bytes != 0;
  };
  for (int p = 0; p < W - 1 && off(x, 16) && !off(x, sizeof(T)); ++p) {
    elem(x++);
    if (--n == 0) return 0;
  }
  i64 i = 0;
  if (!off(x, 16)) {
    if (zero) {
      const R z = V::zero();
      for (; n - i >= 4 * W; i += 4 * W)
        for (int u = 0; u < 4; ++u) V::store(x + i + u * W, z);
      for (int h = 2 * W; h >= W; h /= 2)
        if ((n - i) & h) {
          for (int u = 0; u < h / W; ++u) V::store(x + i + u * W, z);
          i += h;
        }
    } else {
      const R av = V::set1(alpha);
      auto vec = [&](i64 k) __attribute__((always_inline)) {
        V::store(x + k, V::mul(av, V::load(x + k)));
      };
      for (; n - i >= 8 * W; i += 8 * W)
        for (int u = 0; u < 8; ++u) vec(i + u * W);
      for (int h = 4 * W; h >= W; h /= 2)
        if ((n - i) & h) {
          for (int u = 0; u < h / W; ++u) vec(i + u * W);
          i += h;
        }
    }
  }
  for (; i < n; ++i) elem(x + i);
  return 0;
}

}  // namespace update
}  // namespace TESMIRA_KNS
