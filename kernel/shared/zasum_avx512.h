// The double-complex sum of magnitudes of the AVX-512 sets, over a 512-bit
// double backend V (8 lanes). The sum of |re| + |im| over the elements, in
// an order that depends on the size of the vector (so each class below
// states its additions):
//  - n <= 0 or incx <= 0: 0.0. incx other than 1: one running sum from 0.0,
//    each element's |re| + |im| formed first and then added.
//  - incx 1: the L = 2n doubles d_0 .. d_(L-1) in storage order, signs
//    cleared:
//    - L < 32: four two-lane sums P, Q, R, S; a block of 16 sets them to
//      the pairs (d0, d1) .. (d6, d7) plus (d8, d9) .. (d14, d15); of the
//      rest, a block of 8 adds a pair to each, a block of 4 a pair to P and
//      to Q, a last pair to P; T = (P + Q) + (R + S), then T0 + T1.
//    - 32 <= L < 128: four 8-lane sums A0..A3; a block of 64 (vectors
//      v0..v7) sets A_j = v_j + v_(j+4); then at most once each a block of
//      32 (A_j += v_j), of 16 (A0 += v0, A1 += v1), of 8 (A0 += v0), and the
//      last L mod 8 doubles into the lowest lanes of A0.
//    - L >= 128: the p < 8 doubles before the first 64-byte boundary into
//      the lowest lanes of B0, then every whole block of 64 from there as
//      B_j = (B_j + v_j) + v_(j+4), then the rest as in the middle class.
//    The 8-lane classes end with (A0 + A1) + (A2 + A3) reduced by halves
//    (hsum_fold). The large class's split depends on the address of x.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace zasum512 {

using i64 = std::int64_t;

template <class V>
inline double asum(i64 n, const double* x, i64 incx) {
  static_assert(V::width == 8, "an 8-lane double backend");
  using R = typename V::reg;
  if (n <= 0 || incx <= 0) return 0.0;
  if (incx != 1) {
    double s = 0.0;
    for (i64 i = 0; i < n; ++i, x += 2 * incx)
      s = s + (__builtin_fabs(x[0]) + __builtin_fabs(x[1]));
    return s;
  }
  const i64 L = 2 * n;
  if (L < 32) {
    double a[4][2] = {};
    auto add = [&](int q, const double* p) {
      a[q][0] = a[q][0] + __builtin_fabs(p[0]);
      a[q][1] = a[q][1] + __builtin_fabs(p[1]);
    };
    const double* p = x;
    i64 r = L;
    if (r >= 16) {
      for (int u = 0; u < 8; ++u) add(u & 3, p + 2 * u);
      p += 16;
      r -= 16;
    }
    if (r >= 8) {
      for (int u = 0; u < 4; ++u) add(u, p + 2 * u);
      p += 8;
      r -= 8;
    }
    if (r >= 4) {
      add(0, p);
      add(1, p + 2);
      p += 4;
      r -= 4;
    }
    if (r >= 2) add(0, p);
    const double t0 = (a[0][0] + a[1][0]) + (a[2][0] + a[3][0]);
    const double t1 = (a[0][1] + a[1][1]) + (a[2][1] + a[3][1]);
    return t0 + t1;
  }
  R acc[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
  auto ld = [](const double* p) { return V::abs(V::loadu(p)); };
  const double* p = x;
  i64 r = L;
  if (L >= 128) {
    const int lead = int(((64 - (reinterpret_cast<std::uintptr_t>(x) & 63)) & 63) / 8);
    if (lead > 0) acc[0] = V::abs(V::load_first(p, lead));
    p += lead;
    r -= lead;
    for (; r >= 64; r -= 64, p += 64)
      for (int j = 0; j < 4; ++j) acc[j] = V::add(V::add(acc[j], ld(p + 8 * j)), ld(p + 8 * (j + 4)));
  } else if (r >= 64) {
    for (int j = 0; j < 4; ++j) acc[j] = V::add(ld(p + 8 * j), ld(p + 8 * (j + 4)));
    p += 64;
    r -= 64;
  }
  if (r >= 32) {
    for (int j = 0; j < 4; ++j) acc[j] = V::add(acc[j], ld(p + 8 * j));
    p += 32;
    r -= 32;
  }
  if (r >= 16) {
    acc[0] = V::add(acc[0], ld(p));
    acc[1] = V::add(acc[1], ld(p + 8));
    p += 16;
    r -= 16;
  }
  if (r >= 8) {
    acc[0] = V::add(acc[0], ld(p));
    p += 8;
    r -= 8;
  }
  if (r > 0) acc[0] = V::add(acc[0], V::abs(V::load_first(p, int(r))));
  return V::hsum_fold(V::add(V::add(acc[0], acc[1]), V::add(acc[2], acc[3])));
}

}  // namespace zasum512
}  // namespace TESMIRA_KNS
