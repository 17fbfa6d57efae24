// A double dot product and transposed gemv in their own orders, written
// over a two-lane double backend V with fused multiply-adds (any 128-bit
// fused backend: the FMA4 sets bind them on FMA4).
//
// dot: serial. Unit increments: when y is not on a 16-byte boundary, lane 0
// of P0 starts as the rounded product x0*y0 (both vectors step on); then
// four two-lane sums P0..P3, element j of every 16 into lane j mod 2 of
// P((j div 2) mod 4) by a fused multiply-add; the rest in pieces of 8
// (pairs into P0..P3), 4 (P0, P1), 2 (P0) and 1 (lane 0 of P0). Other
// increments: blocks of 8, element j into lane 0 of P(j mod 4), the rest
// into lane 0 of P0, fused. Result: t = (P0 + P1) + (P2 + P3) lane by lane,
// lane 0 + lane 1.
//
// gemv_t: y_j += alpha * (sum of A(i, j) x_i). Rows in chunks of 2^22, the
// chunk's x copied into the buffer; columns in blocks of 8 (then 4, 2, 1),
// rows in blocks of 8 (then 4, 2, 1) as row pairs from the chunk's start.
// A column of an 8- or 4-column block sums every row pair into one
// two-lane accumulator (lane 0 the first row of the pair); one of a 2- or
// 1-column block into two, pair p into the first when p is even, else the
// second, which are then added lane by lane. A last single row goes to
// lane 0 of the (first) accumulator. Per column and chunk:
// y_j := y_j + alpha * (lane 0 + lane 1), each step rounded.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace dl12_2lane {

using i64 = std::int64_t;

template <class V>
inline double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  static_assert(V::width == 2 && V::fused, "a two-lane fused backend");
  using R = typename V::reg;
  if (n <= 0) return 0.0;
  R p0 = V::zero(), p1 = p0, p2 = p0, p3 = p0;
  if (incx == 1 && incy == 1) {
    if (reinterpret_cast<std::uintptr_t>(y) % 16 != 0) {
      p0 = V::mul(V::load_first(x, 1), V::load_first(y, 1));
      ++x, ++y, --n;
    }
    const i64 nb = n / 16 * 16;
    for (i64 i = 0; i < nb; i += 8) {
      simd::prefetch(x + i + 80);
      simd::prefetch(y + i + 80);
      p0 = V::fma(V::loadu(x + i), V::loadu(y + i), p0);
      p1 = V::fma(V::loadu(x + i + 2), V::loadu(y + i + 2), p1);
      p2 = V::fma(V::loadu(x + i + 4), V::loadu(y + i + 4), p2);
      p3 = V::fma(V::loadu(x + i + 6), V::loadu(y + i + 6), p3);
    }
    x += nb, y += nb;
    const i64 r = n - nb;
    if (r & 8) {
      p0 = V::fma(V::loadu(x), V::loadu(y), p0);
      p1 = V::fma(V::loadu(x + 2), V::loadu(y + 2), p1);
      p2 = V::fma(V::loadu(x + 4), V::loadu(y + 4), p2);
      p3 = V::fma(V::loadu(x + 6), V::loadu(y + 6), p3);
      x += 8, y += 8;
    }
    if (r & 4) {
      p0 = V::fma(V::loadu(x), V::loadu(y), p0);
      p1 = V::fma(V::loadu(x + 2), V::loadu(y + 2), p1);
      x += 4, y += 4;
    }
    if (r & 2) {
      p0 = V::fma(V::loadu(x), V::loadu(y), p0);
      x += 2, y += 2;
    }
    if (r & 1) p0 = V::fma(V::load_first(x, 1), V::load_first(y, 1), p0);
  } else {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    const i64 n8 = n & ~i64(7);
    i64 i = 0;
    for (; i < n8; ++i) s[i & 3] = simd::fma_scalar(x[i * incx], y[i * incy], s[i & 3]);
    for (; i < n; ++i) s[0] = simd::fma_scalar(x[i * incx], y[i * incy], s[0]);
    p0 = V::load_first(s, 1), p1 = V::load_first(s + 1, 1);
    p2 = V::load_first(s + 2, 1), p3 = V::load_first(s + 3, 1);
  }
  return V::hsum_fold(V::add(V::add(p0, p1), V::add(p2, p3)));
}

// The column sums of one block of B columns (4 or 8: one accumulator a
// column; 2 or 1: two) over `rows` rows of the chunk, x contiguous.
template <class V, int B>
inline void t_block(i64 rows, const double* a, i64 lda, const double* x, double* sums) {
  using R = typename V::reg;
  constexpr int NA = B >= 4 ? 1 : 2;
  R acc[B][NA];
  for (int c = 0; c < B; ++c)
    for (int v = 0; v < NA; ++v) acc[c][v] = V::zero();
  const i64 pairs = rows / 2;
  for (i64 p = 0; p < pairs; ++p) {
    const i64 i = 2 * p;
    if (p % 4 == 0 && i + 8 <= rows)
      for (int c = 0; c < B; ++c) simd::prefetch(a + c * lda + i + 48);
    const R xv = V::loadu(x + i);
    const int v = NA == 1 ? 0 : int(p & 1);
    for (int c = 0; c < B; ++c) acc[c][v] = V::fma(xv, V::loadu(a + c * lda + i), acc[c][v]);
  }
  if (rows & 1) {
    const i64 i = rows - 1;
    const R xv = V::load_first(x + i, 1);
    for (int c = 0; c < B; ++c)
      acc[c][0] = V::fma(xv, V::load_first(a + c * lda + i, 1), acc[c][0]);
  }
  for (int c = 0; c < B; ++c) {
    const R s = NA == 1 ? acc[c][0] : V::add(acc[c][0], acc[c][NA - 1]);
    sums[c] = V::hsum_fold(s);
  }
}

template <class V>
inline int gemv_t(i64 m, i64 n, i64, double alpha, const double* a, i64 lda, const double* x,
                  i64 incx, double* y, i64 incy, double* buffer) {
  static_assert(V::width == 2 && V::fused, "a two-lane fused backend");
  constexpr i64 chunk = i64(1) << 22;
  if (m <= 0 || n <= 0) return 0;
  for (i64 r0 = 0; r0 < m; r0 += chunk) {
    const i64 rows = m - r0 < chunk ? m - r0 : chunk;
    const double* xc = x + r0 * incx;
    for (i64 i = 0; i < rows; ++i) buffer[i] = xc[i * incx];
    const double* ac = a + r0;
    i64 j = 0;
    auto block = [&](auto width) __attribute__((always_inline)) {
      constexpr int B = decltype(width)::value;
      double s[B];
      t_block<V, B>(rows, ac + j * lda, lda, buffer, s);
      for (int c = 0; c < B; ++c) {
        double* yj = y + (j + c) * incy;
        *yj = *yj + alpha * s[c];
      }
      j += B;
    };
    while (n - j >= 8) block(std::integral_constant<int, 8>{});
    if (n - j >= 4) block(std::integral_constant<int, 4>{});
    if (n - j >= 2) block(std::integral_constant<int, 2>{});
    if (n - j >= 1) block(std::integral_constant<int, 1>{});
  }
  return 0;
}

}  // namespace dl12_2lane
}  // namespace TESMIRA_KNS
