// The serial double dot product over a two-lane backend V (fused or not):
//  - both increments 1: four two-lane sums A0..A3 from +0.0 over the first
//    16 * floor(n / 16) elements, element j of every 8 into lane j mod 2 of
//    A(j div 2) by a multiply-add (fused where V is, else the product
//    rounded, then the sum); S = (A0 + A1) + (A2 + A3) lane by lane, d = S
//    lane 0 + S lane 1 (0.0 when n < 16); then each remaining product,
//    rounded, added to d in order;
//  - otherwise the order of the shared serial dot product (reduce::dot_v):
//    pairs of rounded products in two sums, the odd rest into the first.
#pragma once
#include <cstdint>

#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace reduce {

template <class V>
inline double dot_2lane(std::int64_t n, const double* x, std::int64_t incx, const double* y,
                        std::int64_t incy) {
  static_assert(V::width == 2, "a two-lane backend");
  using i64 = std::int64_t;
  if (n <= 0) return 0.0;
  if (incx != 1 || incy != 1) return dot_v<V>(n, x, incx, y, incy);
  const i64 head = n & ~i64(15);
  double d = 0.0;
  if (head > 0) {
    typename V::reg a[4];
    dot_acc4<V>(head, x, y, a);
    d = V::hsum_fold(V::add(V::add(a[0], a[1]), V::add(a[2], a[3])));
  }
  for (i64 i = head; i < n; ++i) d = d + x[i] * y[i];
  return d;
}

}  // namespace reduce
}  // namespace TESMIRA_KNS
