// Single-precision Level-1 kernels whose order of operations is not that of
// a shared template at float width: the value and index searches, the
// Euclidean norm, the sum of absolute values and the dot product. The lane
// and accumulator each element reaches and the order of every combination
// are fixed (they decide the NaN or signed zero a search returns and the last
// bit of a sum); each function's comment gives them.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace sl1 {

using i64 = std::int64_t;

inline bool off(const void* p, unsigned bytes) {
  return (reinterpret_cast<std::uintptr_t>(p) & (bytes - 1)) != 0;
}

// ---------------------------------------------------------------- searches
// Sixteen running values in four 4-lane accumulators A, B, C, D. A value t
// is folded into a running value r by combine(r, t) = r > t ? r : t (max)
// or r < t ? r : t (min), and of two equal values t stays; maxps/minps with
// r first compute exactly that. The magnitude searches clear the sign bit of
// each element first. A NaN never beats a number: each element read makes
// a NaN -inf (max) or +inf (min) before it reaches a lane, and a NaN first
// element is itself the result (the value, or position 1).
template <bool Max, bool Abs> struct quads {
  __m128 a, b, c, d;

  static __m128 v(__m128 t) {
    return Abs ? _mm_and_ps(t, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))) : t;
  }
  static float v1(float t) { return _mm_cvtss_f32(v(_mm_set_ss(t))); }
  // An element read, a NaN made -inf (max) or +inf (min).
  static __m128 clean(__m128 t) {
    return Max ? _mm_max_ps(t, _mm_set1_ps(-__builtin_inff())) : _mm_min_ps(t, _mm_set1_ps(__builtin_inff()));
  }
  static float in1(float t) { return _mm_cvtss_f32(clean(v(_mm_set_ss(t)))); }
  static __m128 comb(__m128 r, __m128 t) { return Max ? _mm_max_ps(r, t) : _mm_min_ps(r, t); }
  // Lane 0 only; lanes 1 to 3 of r stay.
  static __m128 comb0(__m128 r, float t) {
    const __m128 w = _mm_set_ss(in1(t));
    return Max ? _mm_max_ss(r, w) : _mm_min_ss(r, w);
  }
  static float comb1(float r, float t) { return Max ? (r > t ? r : t) : (r < t ? r : t); }
  static __m128 quartet(const float* p) { return clean(v(_mm_loadu_ps(p))); }
  // (e0, e0, e1, e1).
  static __m128 pair_dup(const float* p) {
    const __m128 t = clean(v(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))));
    return _mm_unpacklo_ps(t, t);
  }

  explicit quads(float s) { a = b = c = d = _mm_set1_ps(s); }

  // Unit stride, from p: count elements in blocks of Block (32 or 16),
  // quartets to A, B, C, D in turn; then by the bits of count below Block:
  // 16 to A, B, C, D; 8 to A, B; 4 to C; 2 as (e0, e0, e1, e1) to D; the
  // last one to lane 0 of A.
  template <int Block> void unit(const float* p, i64 count) {
    for (; count >= Block; count -= Block, p += Block)
      for (int q = 0; q < Block; q += 16) {
        a = comb(a, quartet(p + q));
        b = comb(b, quartet(p + q + 4));
        c = comb(c, quartet(p + q + 8));
        d = comb(d, quartet(p + q + 12));
      }
    if (Block > 16 && (count & 16)) {
      a = comb(a, quartet(p));
      b = comb(b, quartet(p + 4));
      c = comb(c, quartet(p + 8));
      d = comb(d, quartet(p + 12));
      p += 16;
    }
    if (count & 8) {
      a = comb(a, quartet(p));
      b = comb(b, quartet(p + 4));
      p += 8;
    }
    if (count & 4) {
      c = comb(c, quartet(p));
      p += 4;
    }
    if (count & 2) {
      d = comb(d, pair_dup(p));
      p += 2;
    }
    if (count & 1) a = comb0(a, p[0]);
  }

  // Other strides, lane 0 only: eight at a time to A, B, C, D, A, B, C, D;
  // then by the bits of count: 4 to A, B, C, D; 2 to A, B; 1 to C.
  void strided(const float* p, i64 inc, i64 count) {
    for (; count >= 8; count -= 8, p += 8 * inc) {
      a = comb0(a, p[0]);
      b = comb0(b, p[inc]);
      c = comb0(c, p[2 * inc]);
      d = comb0(d, p[3 * inc]);
      a = comb0(a, p[4 * inc]);
      b = comb0(b, p[5 * inc]);
      c = comb0(c, p[6 * inc]);
      d = comb0(d, p[7 * inc]);
    }
    if (count & 4) {
      a = comb0(a, p[0]);
      b = comb0(b, p[inc]);
      c = comb0(c, p[2 * inc]);
      d = comb0(d, p[3 * inc]);
      p += 4 * inc;
    }
    if (count & 2) {
      a = comb0(a, p[0]);
      b = comb0(b, p[inc]);
      p += 2 * inc;
    }
    if (count & 1) c = comb0(c, p[0]);
  }

  // G = combine(combine(A, B), combine(C, D)) lane by lane; then
  // combine(combine(G3, G1), combine(G2, G0)).
  float result() const {
    alignas(16) float g[4];
    _mm_store_ps(g, comb(comb(a, b), comb(c, d)));
    return comb1(comb1(g[3], g[1]), comb1(g[2], g[0]));
  }
  // combine(combine(A0, B0), combine(C0, D0)).
  float result0() const {
    return comb1(comb1(_mm_cvtss_f32(a), _mm_cvtss_f32(b)),
                 comb1(_mm_cvtss_f32(c), _mm_cvtss_f32(d)));
  }
};

// The extreme value. All sixteen lanes start at v(x[0]). Unit stride: when
// at least four elements follow x[0], B is replaced by the next element (if
// its address is not 8-byte aligned), then C by the next two as (e0, e0, e1,
// e1) (if the address is not 16-byte aligned); then blocks of 32.
template <bool Max, bool Abs>
inline float value_search(i64 n, const float* x, i64 incx) {
  using Q = quads<Max, Abs>;
  if (n <= 0) return 0.0f;
  if (n == 1 || __builtin_isnan(x[0])) return Q::v1(x[0]);
  Q q(Q::v1(x[0]));
  i64 r = n - 1;
  if (incx == 1) {
    const float* p = x + 1;
    if (r >= 4) {
      if (off(p, 8)) {
        q.b = _mm_set1_ps(Q::in1(p[0]));
        ++p;
        --r;
      }
      if (off(p, 16)) {
        q.c = Q::pair_dup(p);
        p += 2;
        r -= 2;
      }
    }
    q.template unit<32>(p, r);
  } else {
    q.strided(x + incx, incx, r);
  }
  return q.result();
}

// The first position (1-based) holding the extreme M, or 0 for n <= 0 or
// incx <= 0. First pass, from the seed v(x[0]) in all lanes: the aligned
// unit path (incx 1, x on a 4-byte boundary, at least nine elements after
// x[0]) combines the next element into lane 0 of A when its address is not
// 8-byte aligned, then the next two as (e0, e0, e1, e1) into B when the
// address is not 16-byte aligned; both unit paths continue in blocks of 16;
// strides above 1 use lane 0. Second pass over positions 1..n: on the
// aligned path the same peel as singles, then groups of eight, then four,
// two and one singles by the bits of what remains. A group is looked into
// only when one of its values equals M (ordered), and there, as at the
// singles, a position matches when its value equals M. No match gives n.
template <bool Max, bool Abs>
inline i64 index_search(i64 n, const float* x, i64 incx) {
  using Q = quads<Max, Abs>;
  if (n <= 0 || incx <= 0) return 0;
  if (__builtin_isnan(x[0])) return 1;
  Q q(Q::v1(x[0]));
  float m;
  i64 r = n - 1;
  const bool aligned = incx == 1 && !off(x, 4) && r >= 9;
  if (incx == 1) {
    const float* p = x + 1;
    if (aligned) {
      if (off(p, 8)) {
        q.a = Q::comb0(q.a, p[0]);
        ++p;
        --r;
      }
      if (off(p, 16)) {
        q.b = Q::comb(q.b, Q::pair_dup(p));
        p += 2;
        r -= 2;
      }
    }
    q.template unit<16>(p, r);
    m = q.result();
  } else {
    q.strided(x + incx, incx, r);
    m = q.result0();
  }

  auto matches = [m](float t) { return Q::v1(t) == m; };
  i64 pos = 0;  // 0-based position of the next element
  if (aligned) {
    if (off(x, 8)) {
      if (matches(x[0])) return 1;
      pos = 1;
    }
    if (off(x + pos, 16)) {
      for (int k = 0; k < 2; ++k, ++pos)
        if (matches(x[pos])) return pos + 1;
    }
  }
  const __m128 mv = _mm_set1_ps(m);
  auto quartet = [incx](const float* p) {
    return Q::v(incx == 1 ? _mm_loadu_ps(p) : _mm_set_ps(p[3 * incx], p[2 * incx], p[incx], p[0]));
  };
  for (; n - pos >= 8; pos += 8) {
    const float* p = x + pos * incx;
    const __m128 e = _mm_or_ps(_mm_cmpeq_ps(quartet(p), mv), _mm_cmpeq_ps(quartet(p + 4 * incx), mv));
    if (_mm_movemask_ps(e) == 0) continue;
    for (i64 k = 0; k < 8; ++k)
      if (matches(p[k * incx])) return pos + k + 1;
  }
  for (; pos < n; ++pos)
    if (matches(x[pos * incx])) return pos + 1;
  return n;
}

// ------------------------------------------------------------------ norm
// sqrt of the double sum of the squares of the widened elements (each
// square exact), eight double partial sums A.lo, A.hi .. D.hi kept as
// p[0..7] = (A.lo, A.hi, B.lo, B.hi, C.lo, C.hi, D.lo, D.hi). Unit stride:
// x[0] to D.lo when x is not 8-byte aligned; blocks of eight, element j to
// p[j]; then by the bits of what remains: 4 to p[0..3], 2 to p[4], p[5], 1
// to p[6]. Other strides, lows only: groups of eight to A, B, C, D, A, B, C,
// D; then by the bits of n: 4 to A, B, C, D; 2 to B, C; 1 to D. Result
// ((A.lo + B.lo) + (C.lo + D.lo)) + ((A.hi + B.hi) + (C.hi + D.hi)), its
// square root rounded to float. n <= 0 or incx 0: +0.0, x not read.
inline float nrm2(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0f;
  double p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  auto add = [&p](int k, float e) {
    const double w = e;
    p[k] = p[k] + w * w;
  };
  if (incx == 1) {
    i64 r = n;
    if (off(x, 8)) {
      add(6, x[0]);
      ++x;
      --r;
    }
    for (; r >= 8; r -= 8, x += 8)
      for (int k = 0; k < 8; ++k) add(k, x[k]);
    if (r & 4) {
      for (int k = 0; k < 4; ++k) add(k, x[k]);
      x += 4;
    }
    if (r & 2) {
      add(4, x[0]);
      add(5, x[1]);
      x += 2;
    }
    if (r & 1) add(6, x[0]);
  } else {
    const float* q = x;
    i64 g = n / 8;
    for (; g > 0; --g, q += 8 * incx)
      for (int k = 0; k < 8; ++k) add(2 * (k & 3), q[k * incx]);
    if (n & 4) {
      for (int k = 0; k < 4; ++k) add(2 * k, q[k * incx]);
      q += 4 * incx;
    }
    if (n & 2) {
      add(2, q[0]);
      add(4, q[incx]);
      q += 2 * incx;
    }
    if (n & 1) add(6, q[0]);
  }
  const double lo = (p[0] + p[2]) + (p[4] + p[6]);
  const double hi = (p[1] + p[3]) + (p[5] + p[7]);
  return static_cast<float>(__builtin_sqrt(lo + hi));
}

// --------------------------------------------------- sum of absolute values
// Serial. n <= 0 or incx <= 0: +0.0. Other strides than 1: one running sum
// of v > 0 ? v : -v. Unit stride: when n >= 256, the elements up to the next
// 32-byte boundary first into the running sum s; then, if at least 256
// remain, the whole multiple of 256 in blocks of 32 into four 8-lane
// accumulators (element 8k + l to lane l of A_k, sign bits cleared), B =
// ((A0 + A1) + A2) + A3, u_l = B_(l+4) + B_l, s = s + ((u0 + u1) + (u2 +
// u3)); then whole blocks of 8 into two 4-lane accumulators (element l to
// C0, 4 + l to C1), C = C0 + C1, s = ((C0 + C1) + (C2 + C3)) + s; then the
// rest singly into s.
// V: the 256-bit float backend of the blocks, H its 128-bit half.
template <class V, class H = typename V::half>
inline float asum_compute_v(i64 n, const float* x, i64 incx) {
  using reduce::step_abs;
  if (n <= 0 || incx <= 0) return 0.0f;
  float s = 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + step_abs(x[i * incx]);
    return s;
  }
  if (n >= 256) {
    const i64 h = ((32 - i64(reinterpret_cast<std::uintptr_t>(x) % 32)) / 4) % 8;
    for (i64 i = 0; i < h; ++i) s = s + step_abs(x[i]);
    n -= h;
    x += h;
  }
  i64 i = 0;
  if (n >= 256) {
    const i64 n256 = n & ~i64(255);
    auto a0 = V::zero(), a1 = a0, a2 = a0, a3 = a0;
    for (; i < n256; i += 32) {
      a0 = V::add(a0, V::abs(V::loadu(x + i)));
      a1 = V::add(a1, V::abs(V::loadu(x + i + 8)));
      a2 = V::add(a2, V::abs(V::loadu(x + i + 16)));
      a3 = V::add(a3, V::abs(V::loadu(x + i + 24)));
    }
    const auto b = V::add(V::add(V::add(a0, a1), a2), a3);
    s = s + H::hsum_tree(H::add(V::hi(b), V::lo(b)));
  }
  const i64 n8 = n & ~i64(7);
  if (i < n8) {
    auto c0 = H::zero(), c1 = c0;
    for (; i < n8; i += 8) {
      c0 = H::add(c0, H::abs(H::loadu(x + i)));
      c1 = H::add(c1, H::abs(H::loadu(x + i + 4)));
    }
    s = H::hsum_tree(H::add(c0, c1)) + s;
  }
  for (; i < n; ++i) s = s + step_abs(x[i]);
  return s;
}

// ------------------------------------------------------------ dot product
// Unit strides: the first 32*floor(n/32) products in one float sum of
// fused multiply-adds over 32 lanes (reduce::sdot_blocks_v), the rest as
// float products added in double, and the two added in double, rounded once
// to float. Other strides: pairs of float products summed in float, each
// pair widened and added to a double sum, the odd last product too.
// V: the 256-bit float backend of the blocks (with or without FMA); Blocks:
// the float sum of the whole blocks, by default reduce::sdot_blocks_v.
template <class V, float (*Blocks)(i64, const float*, const float*) = &reduce::sdot_blocks_v<V>>
inline float dot_compute_v(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return 0.0f;
  double d = 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n32 = n & ~i64(31);
    const float v = n32 > 0 ? Blocks(n32, x, y) : 0.0f;
    for (i64 i = n32; i < n; ++i) d = d + double(x[i] * y[i]);
    return static_cast<float>(d + double(v));
  }
  i64 i = 0;
  for (; i + 1 < n; i += 2) {
    const float p = x[i * incx] * y[i * incy] + x[(i + 1) * incx] * y[(i + 1) * incy];
    d = d + double(p);
  }
  if (i < n) d = d + double(x[i * incx] * y[i * incy]);
  return static_cast<float>(d);
}


}  // namespace sl1
}  // namespace TESMIRA_KNS
