// Single-complex Level-1 kernels whose order differs from the double-complex
// ones (kernel/shared/zl1.h holds those shared by both widths): the value and
// index searches, the sums, the norm accumulated in double and scal with its
// NaN and infinity rules. Interleaved (re, im) pairs of floats, element i at
// 2*i*inc floats from the pointer passed.
#pragma once
#include <cstdint>

#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

// Scalar complex products below: the vectorizers are off (vec_ops.h).
TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace cl1 {

using i64 = std::int64_t;

inline float cabs1(const float* p) { return __builtin_fabsf(p[0]) + __builtin_fabsf(p[1]); }

// The running value stays when it is greater (less) than the incoming one
// or the incoming one is a NaN: a NaN never beats a number.
template <bool Max> inline float pick(float run, float in) {
  return ((Max ? run > in : run < in) || in != in) ? run : in;
}

// The largest (smallest) |re| + |im| over lanes A0..A3 and B0..B3, all
// seeded with element 0. The other elements in groups of four into A0..A3,
// then, by the bits of the count left, a pair into A0 and B0 and a last one
// into A0. Reduced as C_j = (A_j, B_j), then (C2, C0) and (C3, C1), then the
// second of those against the first. Any increment, 0 and negative
// included, steps from x. A NaN element 0 is the result itself.
template <bool Max>
float value(i64 n, const float* x, i64 incx) {
  if (n <= 0) return 0.0f;
  const float seed = cabs1(x);
  if (seed != seed) return seed;
  float A[4] = {seed, seed, seed, seed}, B[4] = {seed, seed, seed, seed};
  const i64 s = 2 * incx;
  const float* p = x + s;
  i64 r = n - 1;
  for (; r >= 4; r -= 4)
    for (int j = 0; j < 4; ++j, p += s) A[j] = pick<Max>(A[j], cabs1(p));
  if (r & 2) {
    A[0] = pick<Max>(A[0], cabs1(p));
    B[0] = pick<Max>(B[0], cabs1(p + s));
    p += 2 * s;
  }
  if (r & 1) A[0] = pick<Max>(A[0], cabs1(p));
  float C[4];
  for (int j = 0; j < 4; ++j) C[j] = pick<Max>(A[j], B[j]);
  return pick<Max>(pick<Max>(C[3], C[1]), pick<Max>(C[2], C[0]));
}

// 1-based position of the first element whose |re| + |im| equals the
// extreme m (ordered equality: a NaN matches nothing): groups of four, then
// two single tests when n mod 4 is 2 or 3; n when nothing matched (the last
// element of an odd n is never tested). With Unordered, a group is first
// tested as a whole, then examined element by element. A NaN element 0
// gives 1 (m is then that NaN, and no later NaN is ever m).
template <bool Max, bool Unordered = false>
i64 index(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0;
  const float m = value<Max>(n, x, incx);
  if (m != m) return 1;
  const i64 s = 2 * incx;
  const float* p = x;
  auto hit = [m](float v) { return v == m; };
  i64 c = 0;
  for (; n - c >= 4; c += 4, p += 4 * s) {
    if (Unordered) {
      bool any = false;
      for (int k = 0; k < 4; ++k) any = any || cabs1(p + k * s) == m;
      if (!any) continue;
    }
    for (int k = 0; k < 4; ++k)
      if (hit(cabs1(p + k * s))) return c + k + 1;
  }
  if (n & 2)
    for (int k = 0; k < 2; ++k)
      if (hit(cabs1(p + k * s))) return c + k + 1;
  return n;
}

// Sum of |v| (Abs) or v over the 2n floats, in sixteen partial sums P0..P3
// of four lanes. Unit increment: n = 1 into lanes 0-1 of P3; otherwise a
// leading float 4 bytes off an 8-byte boundary into lane 0 of P0, then two
// floats 8 bytes off a 16-byte boundary into lanes 0-1 of P1; steps of 32
// floats as eight runs of four into P0 P1 P2 P3 P0 P1 P2 P3; then by the
// bits of the count left, 16 floats into P0 P1 P0 P1, 8 into P0 P1, 4 into
// P2, 2 into lanes 0-1 of P3, 1 into lane 0 of P2. Strided: of each four
// elements the first two into P0, the next two into P1 (re, im, re, im),
// the last n mod 4 each into lanes 0-1 of P0. Result: (P0 + P1) + (P2 + P3)
// by lanes, then (l0 + l1) + (l2 + l3).
template <bool Abs>
float sum(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  auto v = [](float f) { return Abs ? __builtin_fabsf(f) : f; };
  float P[4][4] = {};
  auto run = [&](int k, const float* p, int len) {
    for (int l = 0; l < len; ++l) P[k][l] = P[k][l] + v(p[l]);
  };
  if (incx == 1) {
    const float* p = x;
    i64 f = 2 * n;
    if (f <= 3) {
      run(3, p, 2);
    } else {
      if ((reinterpret_cast<std::uintptr_t>(p) & 7) == 4) run(0, p++, 1), --f;
      if ((reinterpret_cast<std::uintptr_t>(p) & 15) == 8) run(1, p, 2), p += 2, f -= 2;
      for (; f >= 32; f -= 32)
        for (int u = 0; u < 8; ++u, p += 4) run(u & 3, p, 4);
      if (f & 16)
        for (int u = 0; u < 4; ++u, p += 4) run(u & 1, p, 4);
      if (f & 8)
        for (int u = 0; u < 2; ++u, p += 4) run(u, p, 4);
      if (f & 4) run(2, p, 4), p += 4;
      if (f & 2) run(3, p, 2), p += 2;
      if (f & 1) run(2, p, 1);
    }
  } else {
    const i64 s = 2 * incx;
    const float* p = x;
    i64 i = 0;
    for (; i + 4 <= n; i += 4, p += 4 * s)
      for (int e = 0; e < 4; ++e) {
        const int k = e >> 1, l = 2 * (e & 1);
        P[k][l] = P[k][l] + v(p[e * s]);
        P[k][l + 1] = P[k][l + 1] + v(p[e * s + 1]);
      }
    for (; i < n; ++i, p += s) run(0, p, 2);
  }
  float T[4];
  for (int l = 0; l < 4; ++l) T[l] = (P[0][l] + P[1][l]) + (P[2][l] + P[3][l]);
  return (T[0] + T[1]) + (T[2] + T[3]);
}

// Euclidean norm: each float squared in double (exactly) and added into
// eight double sums Q0..Q3 of two lanes; no scaling is needed. Unit
// increment: pairs of floats, eight a step into Q0 Q1 Q2 Q3 Q0 Q1 Q2 Q3,
// then 4 into Q0..Q3, 2 into Q0 Q1, 1 into Q2. When x is 4 bytes off an
// 8-byte boundary the first float goes into lane 0 of Q3 first, the pairs
// start at the next float (n - 1 of them) and the last float goes into lane
// 0 of Q3 at the end. Other increments (negative ones walk backwards from
// x): elements as the pairs, a single last one into Q3. Result: sqrt of
// ((Q0 + Q1) + (Q2 + Q3)) lane 0 + lane 1, rounded to float.
inline float nrm2(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0f;
  double Q[4][2] = {};
  auto add = [&](int k, const float* p) {
    const double a = p[0], b = p[1];
    Q[k][0] = Q[k][0] + a * a;
    Q[k][1] = Q[k][1] + b * b;
  };
  const float* p = x;
  i64 pairs = n, s = 2 * incx;
  bool split = false;
  if (incx == 1) {
    s = 2;
    if ((reinterpret_cast<std::uintptr_t>(p) & 7) == 4) {
      const double a = p[0];
      Q[3][0] = a * a;
      ++p;
      --pairs;
      split = true;
    }
  }
  for (; pairs >= 8; pairs -= 8)
    for (int u = 0; u < 8; ++u, p += s) add(u & 3, p);
  if (pairs & 4)
    for (int u = 0; u < 4; ++u, p += s) add(u, p);
  if (pairs & 2)
    for (int u = 0; u < 2; ++u, p += s) add(u, p);
  if (pairs & 1) add(incx == 1 ? 2 : 3, p), p += s;
  if (split) {
    const double a = p[0];
    Q[3][0] = Q[3][0] + a * a;
  }
  const double t0 = (Q[0][0] + Q[1][0]) + (Q[2][0] + Q[3][0]);
  const double t1 = (Q[0][1] + Q[1][1]) + (Q[2][1] + Q[3][1]);
  return static_cast<float>(__builtin_sqrt(t0 + t1));
}

// x := alpha*x. A part of alpha is zero when it compares equal to 0.0
// (-0.0 too, NaN not). Unit increment: the first 16*floor(n/16) elements in
// vectors, by the full product (x*ar) -/+ (swap(x)*ai) when ar is not zero,
// by 0 -/+ swap(x)*ai when only ai is not zero, by storing zeros when both
// are; the rest element by element: a NaN ar with a zero ai stores ar in
// both parts, a zero alpha stores zeros, a zero ar gives the guarded
// rotation (NaN for a part that the product would make NaN from an
// infinity, a NaN real part left in place), a zero ai scales both parts by
// ar, anything else the full product. Other increments: zeros, the guarded
// rotation (every NaN it makes the default quiet NaN), scaling by ar, or the
// full product, by the same tests of alpha.
inline bool isinf_f(float v) { return __builtin_fabsf(v) == __builtin_inff(); }
inline float default_nan() { return __builtin_bit_cast(float, 0x7fc00000u); }

inline void scal_full(float ar, float ai, float* p) {
  const float re = p[0], im = p[1];
  p[0] = re * ar - im * ai;
  p[1] = im * ar + re * ai;
}

template <bool Strided>
inline void scal_rotate(float ai, float* p) {
  const float re = p[0], im = p[1];
  const bool re_nan = re != re;
  if (re_nan || isinf_f(re))
    p[0] = re_nan && !Strided ? re : default_nan();
  else
    p[0] = -ai * im;
  p[1] = isinf_f(im) ? default_nan() : ai * re;
}

// One element on the element-by-element paths; only the contiguous rest
// stores a NaN ar itself when ai is zero.
template <bool Strided>
inline void scal_elem(float ar, float ai, bool rz, bool iz, float* p) {
  if (!Strided && ar != ar && iz) {
    p[0] = p[1] = ar;
  } else if (rz && iz) {
    p[0] = p[1] = 0.0f;
  } else if (rz) {
    scal_rotate<Strided>(ai, p);
  } else if (iz) {
    p[0] = ar * p[0];
    p[1] = ar * p[1];
  } else {
    scal_full(ar, ai, p);
  }
}

// On a backend V of W lanes the vectors cover E*floor(n/E) elements, E =
// VPS*W/2 (VPS vectors a step: 16 on 256 bits with 4, and on 512 bits with
// 2). With a zero ar and a non-zero ai the vectors hold 0 -/+ swap(x)*ai,
// or with RotateByProduct the product swap(x)*(-ai, ai) alone (a zero part
// then keeps the product's sign).
template <class V = simd::avx2<float>, int VPS = 4, bool RotateByProduct = false>
int scal(i64 n, i64, i64, float ar, float ai, float* x, i64 incx, float*, i64, float*, i64,
         float*) {
  constexpr int W = V::width;
  constexpr i64 E = VPS * W / 2;
  if (n <= 0) return 0;
  const bool rz = ar == 0.0f, iz = ai == 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) scal_elem<true>(ar, ai, rz, iz, x + 2 * i * incx);
    return 0;
  }
  const i64 h = n / E * E;
  const auto av = V::set1(ar), bv = V::set1(ai);
  const auto rv = V::template blend<V::alternate()>(V::set1(-ai), bv);
  for (i64 i = 0; i < 2 * h; i += VPS * W)
    for (int u = 0; u < VPS; ++u) {
      float* q = x + i + W * u;
      if (!rz) {
        const auto v = V::loadu(q);
        V::storeu(q, V::addsub(V::mul(v, av), V::mul(V::swap_pairs(v), bv)));
      } else if (!iz) {
        const auto sw = V::swap_pairs(V::loadu(q));
        V::storeu(q, RotateByProduct ? V::mul(sw, rv) : V::addsub(V::zero(), V::mul(sw, bv)));
      } else {
        V::storeu(q, V::zero());
      }
    }
  for (i64 i = h; i < n; ++i) scal_elem<false>(ar, ai, rz, iz, x + 2 * i);
  return 0;
}

// Sum of |re| + |im| on 512-bit vectors (V of 16 float lanes, Q its 128-bit
// quarter). Strided: one running
// sum from 0.0 of (|re| + |im|) element by element. Unit increment, on the
// 2n floats in memory order:
//  - fewer than 64: four 4-lane sums a0..a3 from zero; 32 floats (a_k takes
//    floats 4k.. and 16 + 4k..), then by what is left 16 (a0..a3), 8 (a0,
//    a1), 4 (a0); a last pair e = (|f0| + |f1|) + 0; the result
//    ((a0 + a1) + (a2 + a3)) reduced (l0 + l1) + (l2 + l3), plus e;
//  - else four 16-lane sums A0..A3 from zero: from 256 floats on, the floats
//    before the next 64-byte boundary into A0 under a mask, then blocks of
//    128 while 128 are left (A_k += P_k, then += P_(k+4), P the block's
//    vectors), else from 128 on one block; then 64 (A0..A3), 32 (A0, A1),
//    16 (A0), and the last 1-15 into A0 under a mask; the result
//    (A0 + A1) + (A2 + A3) reduced halves first.
template <class V>
float asum512(i64 n, const float* x, i64 incx) {
  using Q = typename V::half::half;
  static_assert(V::width == 16 && Q::width == 4);
  if (n <= 0 || incx <= 0) return 0.0f;
  if (incx != 1) {
    float s = 0.0f;
    for (i64 i = 0; i < n; ++i) s = s + cabs1(x + 2 * i * incx);
    return s;
  }
  const float* p = x;
  i64 left = 2 * n;
  if (left < 64) {
    typename Q::reg a[4];
    for (auto& r : a) r = Q::zero();
    if (left >= 32) {
      for (int k = 0; k < 4; ++k) {
        a[k] = Q::add(a[k], Q::abs(Q::loadu(p + 4 * k)));
        a[k] = Q::add(a[k], Q::abs(Q::loadu(p + 16 + 4 * k)));
      }
      p += 32, left -= 32;
    }
    if (left >= 16) {
      for (int k = 0; k < 4; ++k) a[k] = Q::add(a[k], Q::abs(Q::loadu(p + 4 * k)));
      p += 16, left -= 16;
    }
    if (left >= 8) {
      for (int k = 0; k < 2; ++k) a[k] = Q::add(a[k], Q::abs(Q::loadu(p + 4 * k)));
      p += 8, left -= 8;
    }
    if (left >= 4) {
      a[0] = Q::add(a[0], Q::abs(Q::loadu(p)));
      p += 4, left -= 4;
    }
    const float e = left == 2 ? (__builtin_fabsf(p[0]) + __builtin_fabsf(p[1])) + 0.0f : 0.0f;
    return Q::hsum_tree(Q::add(Q::add(a[0], a[1]), Q::add(a[2], a[3]))) + e;
  }
  typename V::reg A[4];
  for (auto& r : A) r = V::zero();
  auto block = [&] {
    for (int k = 0; k < 4; ++k) {
      A[k] = V::add(A[k], V::abs(V::loadu(p + 16 * k)));
      A[k] = V::add(A[k], V::abs(V::loadu(p + 16 * (k + 4))));
    }
    p += 128, left -= 128;
  };
  if (left >= 256) {
    const int h = int(((64 - i64(reinterpret_cast<std::uintptr_t>(p) % 64)) / 4) % 16);
    if (h > 0) {
      A[0] = V::abs(V::load_first(p, h));
      p += h, left -= h;
    }
    while (left >= 128) block();
  } else if (left >= 128) {
    block();
  }
  if (left >= 64) {
    for (int k = 0; k < 4; ++k) A[k] = V::add(A[k], V::abs(V::loadu(p + 16 * k)));
    p += 64, left -= 64;
  }
  if (left >= 32) {
    for (int k = 0; k < 2; ++k) A[k] = V::add(A[k], V::abs(V::loadu(p + 16 * k)));
    p += 32, left -= 32;
  }
  if (left >= 16) {
    A[0] = V::add(A[0], V::abs(V::loadu(p)));
    p += 16, left -= 16;
  }
  if (left > 0) A[0] = V::add(A[0], V::abs(V::load_first(p, int(left))));
  return V::hsum_fold(V::add(V::add(A[0], A[1]), V::add(A[2], A[3])));
}

}  // namespace cl1
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
