// The BARCELONA double Level-1 kernels of its own: axpy, copy, dot and
// scal on the 128-bit backend V (every product rounded before it is added),
// with the AMD prefetches. Unit stride (every increment the kernel uses 1):
// the paced vector (y; x for scal) takes one element alone when it lies 8
// bytes off a 16-byte boundary, then blocks of 16 with both cache lines of
// every stream five blocks ahead (640 and 704 bytes) prefetched, PREFETCHW
// for the stream written and PREFETCH for one only read, then the rest in
// pairs and a single element. The other vector is read where it lies.
//
// axpy, copy and scal are element by element (y_i := x_i * alpha + y_i; y_i
// := x_i; x_i := x_i * alpha, or +0.0 without reading x when alpha equals
// zero and the flag is not 1), so their results are those of the plain
// loop; the strided paths take groups of 8, every load of a group before
// its stores, but axpy with a zero increment goes one element at a time.
//
// dot: the order of kernel/shared/dl1_pairs4.h. Four two-lane sums P0..P3 from +0.0; y 8 bytes off
// a 16-byte boundary puts its first product alone in lane 0 of P0. Of the
// rest, pair k of every 16-element block to P(k mod 4); the tail of r < 16:
// 8 (four pairs to P0..P3), 4 (two pairs to P0, P1), 2 (to P0), 1 (lane 0
// of P0). Q = (P0 + P1) + (P2 + P3) lane by lane, then lane 0 + lane 1.
// Other strides: four scalar sums, product q of every 4 to S(q), the rest to
// S0, (S0 + S1) + (S2 + S3).
#pragma once
#include <cstdint>

#include "kernel/shared/dl1_pairs4.h"
#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace barcelona {

using i64 = std::int64_t;

template <class V>
struct dl1 {
  using R = typename V::reg;
  static_assert(V::width == 2);

  static bool off16(const double* p) { return dl1_pairs4::dreduce<V>::off16(p); }

  // Both cache lines of the block five blocks ahead of element i.
  template <bool Write>
  __attribute__((always_inline)) static void ahead(const double* p) {
    if constexpr (Write)
      simd::prefetchw_amd(p + 80), simd::prefetchw_amd(p + 88);
    else
      simd::prefetch_amd(p + 80), simd::prefetch_amd(p + 88);
  }

  static int axpy(i64 n, i64, i64, double alpha, double* x, i64 incx, double* y, i64 incy,
                  double*, i64, double*) {
    if (n <= 0) return 0;
    if (incx == 1 && incy == 1) {
      i64 i = 0;
      if (off16(y)) y[0] = x[0] * alpha + y[0], i = 1;
      const R va = V::set1(alpha);
      auto pair = [&](i64 e) __attribute__((always_inline)) {
        V::store(y + e, V::add(V::mul(V::loadu(x + e), va), V::load(y + e)));
      };
      for (; i + 16 <= n; i += 16) {
        ahead<false>(x + i), ahead<true>(y + i);
        for (int q = 0; q < 16; q += 2) pair(i + q);
      }
      for (; i + 2 <= n; i += 2) pair(i);
      if (i < n) y[i] = x[i] * alpha + y[i];
      return 0;
    }
    i64 i = 0;
    if (incx != 0 && incy != 0)
      for (; i + 8 <= n; i += 8) {
        double xv[8], yv[8];
        for (int q = 0; q < 8; ++q) xv[q] = x[(i + q) * incx], yv[q] = y[(i + q) * incy];
        for (int q = 0; q < 8; ++q) y[(i + q) * incy] = xv[q] * alpha + yv[q];
      }
    for (; i < n; ++i) y[i * incy] = x[i * incx] * alpha + y[i * incy];
    return 0;
  }

  static int copy(i64 n, const double* x, i64 incx, double* y, i64 incy) {
    if (n <= 0) return 0;
    if (incx == 1 && incy == 1) {
      i64 i = 0;
      if (off16(y)) y[0] = x[0], i = 1;
      for (; i + 16 <= n; i += 16) {
        ahead<false>(x + i), ahead<true>(y + i);
        for (int q = 0; q < 16; q += 2) V::store(y + i + q, V::loadu(x + i + q));
      }
      for (; i + 2 <= n; i += 2) V::store(y + i, V::loadu(x + i));
      if (i < n) y[i] = x[i];
      return 0;
    }
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
      double v[8];
      for (int q = 0; q < 8; ++q) v[q] = x[(i + q) * incx];
      for (int q = 0; q < 8; ++q) y[(i + q) * incy] = v[q];
    }
    for (; i < n; ++i) y[i * incy] = x[i * incx];
    return 0;
  }

  // The order of kernel/shared/dl1_pairs4.h, both streams prefetched.
  static double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
    using D = dl1_pairs4::dreduce<V>;
    if (n <= 0 || incx != 1 || incy != 1) return D::dot(n, x, incx, y, incy);
    R p[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
    if (off16(y)) {
      p[0] = V::mul(V::load_first(x, 1), V::load_first(y, 1));
      ++x, ++y, --n;
    }
    struct {
      const double *x, *y;
      R operator()(i64 e) const {
        if ((e & 15) == 0) ahead<false>(x + e), ahead<false>(y + e);
        return V::mul(V::loadu(x + e), V::load(y + e));
      }
      R single(i64 e) const { return V::mul(V::load_first(x + e, 1), V::load_first(y + e, 1)); }
    } f{x, y};
    D::template fill<0>(n, f, p);
    return D::finish(p);
  }

  static int scal(i64 n, i64, i64, double alpha, double* x, i64 incx, double*, i64, double*,
                  i64 flag, double*) {
    if (n <= 0) return 0;
    const bool zero = alpha == 0.0 && flag != 1;
    if (incx == 1) {
      i64 i = 0;
      const R va = V::set1(alpha), z = V::zero();
      if (off16(x)) x[0] = zero ? 0.0 : x[0] * alpha, i = 1;
      if (zero) {
        for (; i + 16 <= n; i += 16) {
          simd::prefetchw_amd(x + i + 64), simd::prefetchw_amd(x + i + 72);
          for (int q = 0; q < 16; q += 2) V::store(x + i + q, z);
        }
        for (; i + 2 <= n; i += 2) V::store(x + i, z);
        if (i < n) x[i] = 0.0;
        return 0;
      }
      for (; i + 16 <= n; i += 16) {
        ahead<true>(x + i);
        for (int q = 0; q < 16; q += 2) V::store(x + i + q, V::mul(V::load(x + i + q), va));
      }
      for (; i + 2 <= n; i += 2) V::store(x + i, V::mul(V::load(x + i), va));
      if (i < n) x[i] = x[i] * alpha;
      return 0;
    }
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
      simd::prefetchw_amd(x + i * incx + (zero ? 64 : 72));
      if (zero) {
        for (int q = 0; q < 8; ++q) x[(i + q) * incx] = 0.0;
      } else {
        double v[8];
        for (int q = 0; q < 8; ++q) v[q] = x[(i + q) * incx];
        for (int q = 0; q < 8; ++q) v[q] = v[q] * alpha;
        for (int q = 0; q < 8; ++q) x[(i + q) * incx] = v[q];
      }
    }
    for (; i < n; ++i) x[i * incx] = zero ? 0.0 : x[i * incx] * alpha;
    return 0;
  }
};

}  // namespace barcelona
}  // namespace TESMIRA_KNS
