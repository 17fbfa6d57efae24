// Single dot products in groups of four, every product rounded to its
// precision before it is added.
//
// sdot (V: four float lanes, 128 bits): unit strides, blocks of 16 into four
// 4-lane sums A0..A3 (lane l of A_k the element 16t + 4k + l), B = (A0 + A1)
// + (A2 + A3), then each further group of four added to B lane by lane,
// s = (B0 + B1) + (B2 + B3), the last n mod 4 products added to s singly;
// other strides one running sum.
// dsdot: exact double products; unit strides, each group of four summed
// ((p0 + p1) + p2) + p3 then added to the sum, the last n mod 4 singly;
// other strides one product at a time.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace sdot_groups {

using i64 = std::int64_t;

template <class V>
inline float sdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  static_assert(V::width == 4);
  if (n <= 0) return 0.0f;
  if (incx != 1 || incy != 1) {
    float s = 0.0f;
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx] * y[i * incy];
    return s;
  }
  using R = typename V::reg;
  R a[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
  i64 i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 4; ++k)
      a[k] = V::add(a[k], V::mul(V::loadu(x + i + 4 * k), V::loadu(y + i + 4 * k)));
  R b = V::add(V::add(a[0], a[1]), V::add(a[2], a[3]));
  for (; i + 4 <= n; i += 4) b = V::add(b, V::mul(V::loadu(x + i), V::loadu(y + i)));
  float s = V::hsum_tree(b);
  for (; i < n; ++i) s = s + x[i] * y[i];
  return s;
}

inline double dsdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return 0.0;
  double s = 0.0;
  auto p = [&](i64 i) { return double(x[i * incx]) * double(y[i * incy]); };
  i64 i = 0;
  if (incx == 1 && incy == 1)
    for (; i + 4 <= n; i += 4) s = s + (((p(i) + p(i + 1)) + p(i + 2)) + p(i + 3));
  for (; i < n; ++i) s = s + p(i);
  return s;
}

}  // namespace sdot_groups
}  // namespace TESMIRA_KNS
