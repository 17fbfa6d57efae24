// Double sums of absolute values and dot products in four two-lane sums, on
// the 128-bit backend V (two lanes a register, every product rounded before
// it is added):
//
// asum and dot, unit stride: four two-lane sums P0..P3 from +0.0; when
// the deciding vector (x for asum, y for dot) lies 8 bytes off a 16-byte
// boundary its first element alone starts lane 0 of P0. Of the rest, pair k
// of every 16-element step goes to P(k mod 4); the tail of r < 16 elements:
// 8 (four pairs to P0..P3), 4 (two pairs to P0, P1), 2 (its pair to P3 in
// asum, to P0 in dot), 1 (lane 0 of P0). Q = (P0 + P1) + (P2 + P3) lane
// by lane, then lane 0 + lane 1.
// asum, other strides: pair k of every 8-element step to P(k), the rest
// to lane 0 of P0, then as above. dot, other strides: four scalar sums,
// product q of every 4-element step to S(q), the rest to S0; (S0 + S1) +
// (S2 + S3). The dot product is never split among threads.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace dl1_pairs4 {

using i64 = std::int64_t;

template <class V>
struct dreduce {
  using R = typename V::reg;
  static_assert(V::width == 2);

  static bool off16(const double* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; }

  // The unit-stride fill of P from element 0 of e (m elements): Pair2 is
  // the sum that takes the tail's single pair. f(p) gives the pair at p.
  template <int Pair2, class F>
  __attribute__((always_inline)) static void fill(i64 m, F f, R (&p)[4]) {
    i64 i = 0;
    for (; i + 16 <= m; i += 16)
      for (int k = 0; k < 8; ++k) p[k % 4] = V::add(p[k % 4], f(i + 2 * k));
    if (m & 8) {
      for (int k = 0; k < 4; ++k) p[k] = V::add(p[k], f(i + 2 * k));
      i += 8;
    }
    if (m & 4) {
      for (int k = 0; k < 2; ++k) p[k] = V::add(p[k], f(i + 2 * k));
      i += 4;
    }
    if (m & 2) {
      p[Pair2] = V::add(p[Pair2], f(i));
      i += 2;
    }
    if (m & 1) p[0] = V::add(p[0], f.single(i));
  }

  static double finish(const R (&p)[4]) {
    const auto q = V::spill(V::add(V::add(p[0], p[1]), V::add(p[2], p[3])));
    return q.t[0] + q.t[1];
  }

  static double asum(i64 n, const double* x, i64 incx) {
    if (n <= 0 || incx <= 0) return 0.0;
    R p[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
    if (incx == 1) {
      if (off16(x)) {
        p[0] = V::load_first(x, 1);
        p[0] = V::abs(p[0]);
        ++x, --n;
      }
      struct {
        const double* x;
        R operator()(i64 i) const { return V::abs(V::loadu(x + i)); }
        R single(i64 i) const { return V::abs(V::load_first(x + i, 1)); }
      } f{x};
      fill<3>(n, f, p);
    } else {
      i64 i = 0;
      for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 4; ++k)
          p[k] = V::add(p[k], V::abs(V::loads(x + (i + 2 * k) * incx, incx)));
      for (; i < n; ++i) p[0] = V::add(p[0], V::abs(V::load_first(x + i * incx, 1)));
    }
    return finish(p);
  }

  static double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
    if (n <= 0) return 0.0;
    if (incx == 1 && incy == 1) {
      R p[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
      if (off16(y)) {
        p[0] = V::mul(V::load_first(x, 1), V::load_first(y, 1));
        ++x, ++y, --n;
      }
      struct {
        const double *x, *y;
        R operator()(i64 i) const { return V::mul(V::loadu(x + i), V::loadu(y + i)); }
        R single(i64 i) const { return V::mul(V::load_first(x + i, 1), V::load_first(y + i, 1)); }
      } f{x, y};
      fill<0>(n, f, p);
      return finish(p);
    }
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    i64 i = 0;
    for (; i + 4 <= n; i += 4)
      for (int q = 0; q < 4; ++q) s[q] = s[q] + x[(i + q) * incx] * y[(i + q) * incy];
    for (; i < n; ++i) s[0] = s[0] + x[i * incx] * y[i * incy];
    return (s[0] + s[1]) + (s[2] + s[3]);
  }
};

template <class V> inline double asum_of(i64 n, const double* x, i64 incx) {
  return dreduce<V>::asum(n, x, incx);
}
template <class V>
inline double dot_of(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return dreduce<V>::dot(n, x, incx, y, incy);
}

}  // namespace dl1_pairs4
}  // namespace TESMIRA_KNS
