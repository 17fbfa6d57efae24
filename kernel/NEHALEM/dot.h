// The NEHALEM serial double dot product, every product rounded before it is
// added:
//  - both increments 1: four two-lane sums A0..A3 from +0.0 over the first
//    16 * floor(n / 16) elements (A_q takes elements 8t + 2q and 8t + 2q + 1
//    of every eight in its two lanes), S = (A0 + A1) + (A2 + A3) lane by lane,
//    d = S lane 0 + S lane 1 (0.0 when n < 16); then each remaining product
//    added to d in order;
//  - otherwise: s1 := s1 + (x_k y_k + x_k+2 y_k+2) and s2 := s2 + (x_k+1 y_k+1
//    + x_k+3 y_k+3) for each group of four from k = 0, the last n mod 4
//    products into s1 singly; s1 + s2 (the shared reduce::dot_v).
#pragma once
#include <cstdint>

#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace nehalem {

template <class V>
inline double dot_compute(std::int64_t n, const double* x, std::int64_t incx, const double* y,
                          std::int64_t incy) {
  using i64 = std::int64_t;
  if (n <= 0) return 0.0;
  if (incx == 1 && incy == 1) {
    const i64 m = n / 16 * 16;
    double d = 0.0;
    if (m > 0) {
      typename V::reg a[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
      for (i64 i = 0; i < m; i += 8)
        for (int q = 0; q < 4; ++q)
          a[q] = V::add(a[q], V::mul(V::loadu(x + i + 2 * q), V::loadu(y + i + 2 * q)));
      const auto s = V::spill(V::add(V::add(a[0], a[1]), V::add(a[2], a[3])));
      d = s.t[0] + s.t[1];
    }
    for (i64 i = m; i < n; ++i) d = d + x[i] * y[i];
    return d;
  }
  return reduce::dot_v<V>(n, x, incx, y, incy);
}

}  // namespace nehalem
}  // namespace TESMIRA_KNS
