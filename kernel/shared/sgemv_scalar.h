// Single-precision gemv_n and gemv_t one element at a time, every product
// rounded before it is added: the first m - m mod 16 rows in blocks of 4096
// and the last m mod 16 rows in a pass of their own.
// gemv_n: per block acc from +0.0 (the buffer), four-column groups
// acc_i = (((a0 t0 + a1 t1) + a2 t2) + a3 t3) + acc_i with t_c = x_c*alpha,
// the last columns acc_i = a_c t_c + acc_i, then y_i = y_i + acc_i; the last
// rows s = sum of a_c x_c from 0.0 in column order, y_i = s*alpha + y_i.
// gemv_t: per block x copied to the buffer, each column's sum from 0.0 over
// groups of four rows ((a0 x0 + a1 x1) + a2 x2) + a3 x3, y_c = s*alpha + y_c
// (the blocks' columns four at a time in the lanes of a register, the rest
// one by one); the last rows likewise with the rows one at a time.
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace sgemv_scalar {

using i64 = std::int64_t;

// The blocks of the first m - m mod 16 rows: f(r0, rows).
template <class F>
inline void blocks16(i64 m, F&& f) {
  const i64 m16 = m & ~i64(15);
  for (i64 r0 = 0; r0 < m16; r0 += 4096) f(r0, m16 - r0 < 4096 ? m16 - r0 : 4096);
}

inline int sgemv_n(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  if (m <= 0 || n <= 0) return 0;
  blocks16(m, [&](i64 r0, i64 mb) {
    float* acc = buffer;
    std::memset(acc, 0, size_t(mb) * sizeof(float));
    const float* ab = a + r0;
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      const float* c0 = ab + j * lda;
      const float *c1 = c0 + lda, *c2 = c1 + lda, *c3 = c2 + lda;
      const float t0 = x[j * incx] * alpha, t1 = x[(j + 1) * incx] * alpha,
                  t2 = x[(j + 2) * incx] * alpha, t3 = x[(j + 3) * incx] * alpha;
      for (i64 i = 0; i < mb; ++i)
        acc[i] = (((c0[i] * t0 + c1[i] * t1) + c2[i] * t2) + c3[i] * t3) + acc[i];
    }
    for (; j < n; ++j) {
      const float* c = ab + j * lda;
      const float t = x[j * incx] * alpha;
      for (i64 i = 0; i < mb; ++i) acc[i] = c[i] * t + acc[i];
    }
    for (i64 i = 0; i < mb; ++i) y[(r0 + i) * incy] = y[(r0 + i) * incy] + acc[i];
  });
  for (i64 i = m & ~i64(15); i < m; ++i) {
    float s = 0.0f;
    for (i64 j = 0; j < n; ++j) s = s + a[i + j * lda] * x[j * incx];
    y[i * incy] = s * alpha + y[i * incy];
  }
  return 0;
}

// Four columns' sums of sgemv_t at once, column q in lane q: per group of
// four rows the products of each column (lanes: rows), turned so that
// register r holds row r's products of the four columns, then summed
// ((r0 + r1) + r2) + r3 lane by lane into the sums: each lane takes its
// column's operations in the scalar order. mb: a multiple of 4.
inline void sgemv_t_cols4(i64 mb, const float* c0, i64 lda, const float* xb, float (&s)[4]) {
  using V = simd::sse<float>;
  using R = V::reg;
  const float *c1 = c0 + lda, *c2 = c1 + lda, *c3 = c2 + lda;
  R acc = V::zero();
  for (i64 i = 0; i < mb; i += 4) {
    const R xv = V::loadu(xb + i);
    const R p0 = V::mul(V::loadu(c0 + i), xv), p1 = V::mul(V::loadu(c1 + i), xv);
    const R p2 = V::mul(V::loadu(c2 + i), xv), p3 = V::mul(V::loadu(c3 + i), xv);
    const R u0 = V::unpacklo(p0, p2), u1 = V::unpacklo(p1, p3);
    const R u2 = V::unpackhi(p0, p2), u3 = V::unpackhi(p1, p3);
    const R r0 = V::unpacklo(u0, u1), r1 = V::unpackhi(u0, u1);
    const R r2 = V::unpacklo(u2, u3), r3 = V::unpackhi(u2, u3);
    acc = V::add(acc, V::add(V::add(V::add(r0, r1), r2), r3));
  }
  V::storeu(s, acc);
}

inline int sgemv_t(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  if (m <= 0 || n <= 0) return 0;
  blocks16(m, [&](i64 r0, i64 mb) {
    for (i64 i = 0; i < mb; ++i) buffer[i] = x[(r0 + i) * incx];
    const float* ab = a + r0;
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      float s[4];
      sgemv_t_cols4(mb, ab + j * lda, lda, buffer, s);
      for (int q = 0; q < 4; ++q) y[(j + q) * incy] = s[q] * alpha + y[(j + q) * incy];
    }
    for (; j < n; ++j) {
      const float* c = ab + j * lda;
      float s = 0.0f;
      for (i64 i = 0; i < mb; i += 4)
        s = s + (((c[i] * buffer[i] + c[i + 1] * buffer[i + 1]) + c[i + 2] * buffer[i + 2]) +
                 c[i + 3] * buffer[i + 3]);
      y[j * incy] = s * alpha + y[j * incy];
    }
  });
  const i64 m16 = m & ~i64(15), rest = m - m16;
  if (rest == 0) return 0;
  for (i64 i = 0; i < rest; ++i) buffer[i] = x[(m16 + i) * incx];
  for (i64 j = 0; j < n; ++j) {
    const float* c = a + m16 + j * lda;
    float s = 0.0f;
    for (i64 i = 0; i < rest; ++i) s = s + c[i] * buffer[i];
    y[j * incy] = s * alpha + y[j * incy];
  }
  return 0;
}

}  // namespace sgemv_scalar
}  // namespace TESMIRA_KNS
