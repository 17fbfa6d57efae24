// Single-precision sum of absolute values in 128-bit registers, never split
// among threads. Four 4-lane accumulators R0..R3 from +0.0;
// the sign bit of every element is cleared. The lane and accumulator each
// element reaches fix the rounding:
//  - n <= 0 or incx <= 0: +0.0, x not read.
//  - incx 1, n <= 3: x[0], x[1] to lanes 0, 1 of R3 when n >= 2; the odd
//    last element to lane 0 of R2.
//  - incx 1, n >= 4: x[0] to lane 0 of R0 when x has the address bit of 4;
//    then the next two to lanes 0, 1 of R1 when the next address has the
//    bit of 8. The r left: blocks of 32 as eight quartets, quartet j to
//    R(j mod 4); then by the bits of r: 16 as four quartets to R0, R1, R0,
//    R1; 8 to R0, R1; 4 to R2; 2 to lanes 0, 1 of R3; 1 to lane 0 of R2.
//  - other strides: element k of the first 8*floor(n/8) to lane 0 of
//    R(k mod 4), the rest to lane 0 of R0.
//  - t = (R0 + R1) + (R2 + R3) lane by lane; result (t0 + t1) + (t2 + t3).
#pragma once
#include <immintrin.h>

#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace sasum_sse_detail {

using i64 = std::int64_t;

inline __m128 absq(__m128 v) {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}
inline __m128 quartet(const float* p) { return absq(_mm_loadu_ps(p)); }
// |e0|, |e1|, +0.0, +0.0.
inline __m128 pair(const float* p) {
  return absq(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))));
}
inline __m128 single(const float* p) { return absq(_mm_load_ss(p)); }

inline float asum_sse_single(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  __m128 r0 = _mm_setzero_ps(), r1 = r0, r2 = r0, r3 = r0;
  if (incx == 1) {
    if (n <= 3) {
      if (n >= 2) r3 = _mm_add_ps(r3, pair(x));
      if (n & 1) r2 = _mm_add_ps(r2, single(x + n - 1));
    } else {
      i64 r = n;
      if (reinterpret_cast<std::uintptr_t>(x) & 4) {
        r0 = _mm_add_ps(r0, single(x));
        ++x;
        --r;
      }
      if (reinterpret_cast<std::uintptr_t>(x) & 8) {
        r1 = _mm_add_ps(r1, pair(x));
        x += 2;
        r -= 2;
      }
      for (i64 b = r / 32; b > 0; --b, x += 32) {
        r0 = _mm_add_ps(r0, quartet(x));
        r1 = _mm_add_ps(r1, quartet(x + 4));
        r2 = _mm_add_ps(r2, quartet(x + 8));
        r3 = _mm_add_ps(r3, quartet(x + 12));
        r0 = _mm_add_ps(r0, quartet(x + 16));
        r1 = _mm_add_ps(r1, quartet(x + 20));
        r2 = _mm_add_ps(r2, quartet(x + 24));
        r3 = _mm_add_ps(r3, quartet(x + 28));
      }
      if (r & 16) {
        r0 = _mm_add_ps(r0, quartet(x));
        r1 = _mm_add_ps(r1, quartet(x + 4));
        r0 = _mm_add_ps(r0, quartet(x + 8));
        r1 = _mm_add_ps(r1, quartet(x + 12));
        x += 16;
      }
      if (r & 8) {
        r0 = _mm_add_ps(r0, quartet(x));
        r1 = _mm_add_ps(r1, quartet(x + 4));
        x += 8;
      }
      if (r & 4) {
        r2 = _mm_add_ps(r2, quartet(x));
        x += 4;
      }
      if (r & 2) {
        r3 = _mm_add_ps(r3, pair(x));
        x += 2;
      }
      if (r & 1) r2 = _mm_add_ps(r2, single(x));
    }
  } else {
    for (i64 g = n / 8; g > 0; --g, x += 8 * incx) {
      r0 = _mm_add_ps(r0, single(x));
      r1 = _mm_add_ps(r1, single(x + incx));
      r2 = _mm_add_ps(r2, single(x + 2 * incx));
      r3 = _mm_add_ps(r3, single(x + 3 * incx));
      r0 = _mm_add_ps(r0, single(x + 4 * incx));
      r1 = _mm_add_ps(r1, single(x + 5 * incx));
      r2 = _mm_add_ps(r2, single(x + 6 * incx));
      r3 = _mm_add_ps(r3, single(x + 7 * incx));
    }
    for (i64 i = 0; i < n % 8; ++i, x += incx) r0 = _mm_add_ps(r0, single(x));
  }
  const __m128 t = _mm_add_ps(_mm_add_ps(r0, r1), _mm_add_ps(r2, r3));
  // (t0 + t1) + (t2 + t3).
  const __m128 h = _mm_hadd_ps(t, t);
  return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
}

}  // namespace sasum_sse_detail

using sasum_sse_detail::asum_sse_single;

}  // namespace TESMIRA_KNS
