// The PRESCOTT single searches in the set's own orders (V: four float
// lanes, 128 bits).
//
// Searches (value: the largest or smallest element or absolute value;
// index: the 1-based position of its first occurrence). Sixteen running
// lanes L0..L15 in four registers; folding w into a lane sets it to
// lane > w ? lane : w (max) or lane < w ? lane : w (min), and of two equal
// values the later stays. A NaN never beats a number: each element read
// makes a NaN -inf (max) or +inf (min) first; a NaN x[0] is itself the
// result (the value, or position 1). Otherwise x[0] fills every lane. Then, with m = n - 1 elements left:
//  - value, unit stride, m <= 3: the steps of 2 and 1 below;
//  - value, unit stride, m >= 4: x[1] at 4 mod 8 replaces L4..L7, then the
//    next two at 8 mod 16 replace L8, L9 (the first) and L10, L11; blocks
//    of 32, element j into L(j mod 16); the rest by its bits: 16 into
//    L0..L15, 8 into L0..L7, 4 into L8..L11, 2 into L12, L13 (the first)
//    and L14, L15, 1 into L0;
//  - index, unit stride: the aligned route when at least 9 elements follow
//    x[0]: x[1] at 4 mod 8 folded into L0, then the next two at 8 mod 16
//    into L4, L5 and L6, L7; both routes then blocks of 16, element j into
//    Lj, and the rest 8 into L0..L7, 4 into L8..L11, 2 into L12, L13 and
//    L14, L15, 1 into L0;
//  - other increments, one element at a time: blocks of 8, element j into
//    L(4 (j mod 4)); the rest 4 into L0, L4, L8, L12, 2 into L0, L4, 1 into
//    L8.
// The extreme: A_k = f(L_k, L_4+k), B_k = f(L_8+k, L_12+k), C_k = f(A_k,
// B_k), result f(f(C3, C1), f(C2, C0)); the strided index search takes
// f(f(L0, L4), f(L8, L12)). The index searches then scan from x[0]: on the
// aligned route x[0] alone when it lies at 4 mod 8, then the next two alone
// when the next lies at 8 mod 16; groups of eight tested for ordered
// equality at once, a matching group's first seven one at a time (the
// eighth taken untested); after the groups 4 and then 2 one at a time; n
// when nothing matched.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace prescott {

using i64 = std::int64_t;

template <class V, bool Max, bool Abs>
struct ssearch {
  using R = typename V::reg;
  static_assert(V::width == 4);

  static float f1(float v) { return Abs ? __builtin_fabsf(v) : v; }
  static R f(R v) { return Abs ? V::abs(v) : v; }
  // An element read, a NaN made -inf (max) or +inf (min).
  static float in1(float v) {
    v = f1(v);
    return Max ? (v > -__builtin_inff() ? v : -__builtin_inff())
               : (v < __builtin_inff() ? v : __builtin_inff());
  }
  static R in(R v) {
    return Max ? V::max(f(v), V::set1(-__builtin_inff())) : V::min(f(v), V::set1(__builtin_inff()));
  }
  static R fold(R r, R w) { return Max ? V::max(r, w) : V::min(r, w); }
  static float op(float a, float b) { return Max ? (a > b ? a : b) : (a < b ? a : b); }
  static std::uintptr_t at(const float* p) { return reinterpret_cast<std::uintptr_t>(p); }

  struct lanes {
    float l[16];
    explicit lanes(float v) {
      for (float& e : l) e = v;
    }
    R get(int k) const { return V::loadu(l + 4 * k); }
    void put(int k, R v) { V::storeu(l + 4 * k, v); }
    void fold_into(int k, const float* p) { put(k, fold(get(k), in(V::loadu(p)))); }
    void fold1(int lane, float v) { l[lane] = op(l[lane], in1(v)); }
    float result() const {
      float c[4];
      for (int k = 0; k < 4; ++k) c[k] = op(op(l[k], l[4 + k]), op(l[8 + k], l[12 + k]));
      return op(op(c[3], c[1]), op(c[2], c[0]));
    }
  };

  // Unit stride from p, `m` elements: blocks of `block` (32 or 16), then
  // the bits of the rest.
  static void unit(lanes& L, const float* p, i64 m, int block) {
    for (; m >= block; m -= block, p += block)
      for (int q = 0; q < block / 4; ++q) L.fold_into(q % 4, p + 4 * q);
    if (block == 32 && (m & 16)) {
      for (int q = 0; q < 4; ++q) L.fold_into(q, p + 4 * q);
      p += 16;
    }
    if (m & 8) {
      L.fold_into(0, p);
      L.fold_into(1, p + 4);
      p += 8;
    }
    if (m & 4) {
      L.fold_into(2, p);
      p += 4;
    }
    tail21(L, p, m);
  }
  static void tail21(lanes& L, const float* p, i64 m) {
    if (m & 2) {
      L.fold1(12, p[0]), L.fold1(13, p[0]);
      L.fold1(14, p[1]), L.fold1(15, p[1]);
      p += 2;
    }
    if (m & 1) L.fold1(0, p[0]);
  }
  // Other increments from p, m elements.
  static void strided(lanes& L, const float* p, i64 inc, i64 m) {
    for (; m >= 8; m -= 8, p += 8 * inc)
      for (int j = 0; j < 8; ++j) L.fold1(4 * (j % 4), p[j * inc]);
    if (m & 4) {
      for (int j = 0; j < 4; ++j) L.fold1(4 * j, p[j * inc]);
      p += 4 * inc;
    }
    if (m & 2) {
      L.fold1(0, p[0]), L.fold1(4, p[inc]);
      p += 2 * inc;
    }
    if (m & 1) L.fold1(8, p[0]);
  }

  static float value(i64 n, const float* x, i64 incx) {
    if (n <= 0) return 0.0f;
    if (n == 1 || __builtin_isnan(x[0])) return f1(x[0]);
    lanes L(f1(x[0]));
    i64 m = n - 1;
    const float* p = x + 1;
    if (incx != 1) {
      strided(L, x + incx, incx, m);
    } else if (m <= 3) {
      tail21(L, p, m);
    } else {
      if ((at(p) & 7) == 4) {
        for (int k = 4; k < 8; ++k) L.l[k] = in1(p[0]);
        ++p, --m;
      }
      if ((at(p) & 15) == 8) {
        L.l[8] = L.l[9] = in1(p[0]);
        L.l[10] = L.l[11] = in1(p[1]);
        p += 2, m -= 2;
      }
      unit(L, p, m, 32);
    }
    return L.result();
  }

  static bool hit1(float v, float e) { return f1(v) == e; }

  static i64 index(i64 n, const float* x, i64 incx) {
    if (n <= 0 || incx <= 0) return 0;
    if (__builtin_isnan(x[0])) return 1;
    lanes L(f1(x[0]));
    i64 m = n - 1;
    const float* p = x + 1;
    const bool aligned = incx == 1 && (at(p) & 3) == 0 && m >= 9;
    float e;
    if (incx == 1) {
      if (aligned) {
        if ((at(p) & 7) == 4) {
          L.fold1(0, p[0]);
          ++p, --m;
        }
        if ((at(p) & 15) == 8) {
          L.fold1(4, p[0]), L.fold1(5, p[0]);
          L.fold1(6, p[1]), L.fold1(7, p[1]);
          p += 2, m -= 2;
        }
      }
      unit(L, p, m, 16);
      e = L.result();
    } else {
      strided(L, x + incx, incx, m);
      e = op(op(L.l[0], L.l[4]), op(L.l[8], L.l[12]));
    }
    // The scan.
    i64 pos = 0;
    if (aligned) {
      if ((at(x) & 7) == 4) {
        if (hit1(x[0], e)) return 1;
        pos = 1;
      }
      if ((at(x + pos) & 15) == 8) {
        for (int k = 0; k < 2; ++k, ++pos)
          if (hit1(x[pos], e)) return pos + 1;
      }
    }
    const R ev = V::set1(e);
    for (; n - pos >= 8; pos += 8) {
      const float* q = x + pos * incx;
      unsigned any;
      if (incx == 1)
        any = V::eq_bits(f(V::loadu(q)), ev) | V::eq_bits(f(V::loadu(q + 4)), ev);
      else
        any = V::eq_bits(f(V::loads(q, incx)), ev) | V::eq_bits(f(V::loads(q + 4 * incx, incx)), ev);
      if (any == 0) continue;
      for (i64 k = 0; k < 7; ++k)
        if (hit1(q[k * incx], e)) return pos + k + 1;
      return pos + 8;
    }
    const i64 r = n - pos;
    if (r & 4)
      for (int k = 0; k < 4; ++k, ++pos)
        if (hit1(x[pos * incx], e)) return pos + 1;
    if (r & 2)
      for (int k = 0; k < 2; ++k, ++pos)
        if (hit1(x[pos * incx], e)) return pos + 1;
    return n;
  }
};

template <class V, bool Max, bool Abs>
inline float svalue(i64 n, const float* x, i64 incx) {
  return ssearch<V, Max, Abs>::value(n, x, incx);
}
template <class V, bool Max, bool Abs>
inline i64 sindex(i64 n, const float* x, i64 incx) {
  return ssearch<V, Max, Abs>::index(n, x, incx);
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
