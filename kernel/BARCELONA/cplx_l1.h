// The BARCELONA complex Level-1 kernels of its own: the scaling of both
// complex precisions and the double-complex sums, on the 128-bit backend V
// (every product rounded before it is added) with the AMD prefetches. The
// dots and axpys are the orders of kernel/shared/cl1_sse.h with the AMD
// prefetch policy.
//
// scal: x := alpha*x. alpha is zero when both parts compare equal to 0.0
// (either sign; a NaN part is not zero): every element becomes (+0, +0)
// without x being read. Otherwise every element (re, im) becomes
// (re*ar + im*na, im*ar + re*ai), the full product for every non-zero
// alpha, where na is 0 - ai in single complex (+0 for either zero) and -ai
// (an exact negation, the same bits as ar*re - ai*im) in double complex.
// Unit increment: 128-byte blocks, each asking for its lines ahead with
// PREFETCHW (512 and 576 bytes on for zeros, 640 and 704 for products),
// then the rest element by element; other increments: 8 elements a step
// (4 for zeros), every load of a step before its stores, PREFETCHW 512
// bytes past the step (and 576 in double complex). Only the n elements are
// touched.
//
// zsum<Abs>: the sum of |re| + |im| (Abs) or of re + im in four two-lane
// sums a0..a3 from +0.0. Unit increment: the 2n doubles as a stream (a
// double 8 bytes off a 16-byte boundary alone into lane 0 of a0; blocks of
// 16 doubles, pair v into a(v mod 4), each block asking for its lines 640
// and 704 bytes on; then 8 into a0..a3, 4 into a0, a1, 2 into a3, 1 into
// lane 0 of a0). Other positive increments: element g of each group of four
// into a(g), with a PREFETCHT0 5120 bytes past the group; the rest into a0.
// Result (a0 + a1) + (a2 + a3) lane by lane, then lane 0 + lane 1. n <= 0
// or incx <= 0: 0.0, x not read.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/cl1_sse.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace barcelona {

using i64 = std::int64_t;

template <class T, class V>
int scal(i64 n, i64, i64, T ar, T ai, T* x, i64 incx, T*, i64, T*, i64, T*) {
  using R = typename V::reg;
  constexpr int W = V::width;       // reals in a vector
  constexpr int B = 128 / sizeof(T);  // reals in a 128-byte block
  if (n <= 0) return 0;
  const bool zero = ar == T(0) && ai == T(0);
  const T na = sizeof(T) == 4 ? T(0) - ai : -ai;
  auto one = [&](T* p) __attribute__((always_inline)) {
    const T re = p[0], im = p[1];
    p[0] = re * ar + im * na;
    p[1] = im * ar + re * ai;
  };
  auto wpf = [](const T* p, int bytes) __attribute__((always_inline)) {
    simd::prefetchw_amd(reinterpret_cast<const char*>(p) + bytes);
  };
  if (incx == 1) {
    const i64 m = 2 * n;
    i64 i = 0;
    if (zero) {
      for (; i + B <= m; i += B) {
        wpf(x + i, 512), wpf(x + i, 576);
        for (int q = 0; q < B; q += W) V::storeu(x + i + q, V::zero());
      }
      for (; i + W <= m; i += W) V::storeu(x + i, V::zero());
      for (; i < m; ++i) x[i] = T(0);
      return 0;
    }
    const T pa[2] = {na, ai};
    const R va = V::set1(ar), vb = V::broadcast_pair(pa);
    auto vec = [&](T* p) __attribute__((always_inline)) {
      const R v = V::loadu(p);
      V::storeu(p, V::add(V::mul(v, va), V::mul(V::swap_pairs(v), vb)));
    };
    for (; i + B <= m; i += B) {
      simd::ahead_amd::write(x + i);
      for (int q = 0; q < B; q += W) vec(x + i + q);
    }
    for (; i + W <= m; i += W) vec(x + i);
    for (; i < m; i += 2) one(x + i);
    return 0;
  }
  const i64 s = 2 * incx;
  i64 i = 0;
  if (zero) {
    for (; i + 4 <= n; i += 4) {
      wpf(x + i * s, 512);
      for (int q = 0; q < 4; ++q) x[(i + q) * s] = x[(i + q) * s + 1] = T(0);
    }
    for (; i < n; ++i) x[i * s] = x[i * s + 1] = T(0);
    return 0;
  }
  for (; i + 8 <= n; i += 8) {
    T* p = x + i * s;
    wpf(p, 512);
    if (sizeof(T) == 8) wpf(p, 576);
    T v[16];
    for (int q = 0; q < 8; ++q) v[2 * q] = p[q * s], v[2 * q + 1] = p[q * s + 1];
    for (int q = 0; q < 8; ++q) one(v + 2 * q);
    for (int q = 0; q < 8; ++q) p[q * s] = v[2 * q], p[q * s + 1] = v[2 * q + 1];
  }
  for (; i < n; ++i) one(x + i * s);
  return 0;
}

// caxpy/caxpyc: the unit-increment path of kernel/shared/cl1_sse.h with the
// AMD prefetch; a
// zero increment element by element (each result stored before the next
// element is read); other increments in groups of 8 elements (the 8 of x
// read and multiplied, then the 8 of y read, summed and stored), then one
// group of 4, 2 and 1 by the bits of n, each part in the strided order
// (y + xr*ar) + xi*d, d = 0 - ai or ai, the imaginary part with ai and
// ar, or 0 - ar conjugated.
template <bool Conj, class V>
int caxpy(i64 n, i64 d1, i64 d2, float ar, float ai, float* x, i64 incx, float* y, i64 incy,
          float* d3, i64 d4, float* d5) {
  if (n <= 0) return 0;
  if ((incx == 1 && incy == 1) || incx == 0 || incy == 0)
    return cl1_sse::caxpy<Conj, V, simd::ahead_amd>(n, d1, d2, ar, ai, x, incx, y, incy, d3, d4, d5);
  const float dr = Conj ? ai : 0.0f - ai, di = Conj ? 0.0f - ar : ar;
  const i64 sx = 2 * incx, sy = 2 * incy;
  auto group = [&](i64 i, auto g) __attribute__((always_inline)) {
    constexpr int G = decltype(g)::value;
    float pr[G], pi[G], qr[G], qi[G];
    for (int e = 0; e < G; ++e) {
      const float* px = x + (i + e) * sx;
      const float xr = px[0], xi = px[1];
      pr[e] = xr * ar, qr[e] = xi * dr;
      pi[e] = xr * ai, qi[e] = xi * di;
    }
    for (int e = 0; e < G; ++e) {
      float* py = y + (i + e) * sy;
      const float yr = py[0], yi = py[1];
      py[0] = (yr + pr[e]) + qr[e];
      py[1] = (yi + pi[e]) + qi[e];
    }
  };
  i64 i = 0;
  for (; i + 8 <= n; i += 8) group(i, std::integral_constant<int, 8>{});
  if (n & 4) group(i, std::integral_constant<int, 4>{}), i += 4;
  if (n & 2) group(i, std::integral_constant<int, 2>{}), i += 2;
  if (n & 1) group(i, std::integral_constant<int, 1>{});
  return 0;
}

template <bool Abs>
double zsum(i64 n, const double* x, i64 incx) {
  using namespace asum_sse2_detail;
  if (n <= 0 || incx <= 0) return 0.0;
  H::reg a[4] = {H::zero(), H::zero(), H::zero(), H::zero()};
  if (incx == 1) {
    stream<Abs, simd::ahead_amd>(2 * n, x, a);
  } else {
    const double* p = x;
    i64 i = 0;
    for (; i + 4 <= n; i += 4, p += 8 * incx) {
      simd::prefetch(reinterpret_cast<const char*>(p) + 5120);
      for (int g = 0; g < 4; ++g) a[g] = H::add(a[g], pair_at<Abs>(p + 2 * g * incx));
    }
    for (; i < n; ++i, p += 2 * incx) a[0] = H::add(a[0], pair_at<Abs>(p));
  }
  return finish(a);
}

}  // namespace barcelona
}  // namespace TESMIRA_KNS
