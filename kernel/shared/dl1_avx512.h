// Level-1 kernels of the AVX-512 sets, written over a 512-bit backend V
// (kernel/shared/simd: 8 doubles or 16 floats a vector, V::half the 256-bit
// backend); the sums and axpy serve both element types. Their orders of
// operations are their own (the partial sums, the fused or rounded steps,
// where a long vector starts its wide pass), so each comment states the
// order that fixes the rounding. The rotation is update::rot_v (kernel/shared/l1_update.h) at this width.
#pragma once
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace avx512_l1 {

using i64 = std::int64_t;

// |a| in a's own precision.
inline double fabs_of(double a) { return __builtin_fabs(a); }

// Whether a backend's register R is the native vector type named, and not
// the emulation's: `is_m128((R*)nullptr)`. Compared by overloads, since a
// vector type given as a template argument (std::is_same_v<R, __m128>)
// loses its attributes and GCC warns of each such use.
constexpr bool is_m128(const __m128*) { return true; }
constexpr bool is_m128(const void*) { return false; }
constexpr bool is_m256(const __m256*) { return true; }
constexpr bool is_m256(const void*) { return false; }
constexpr bool is_m512(const __m512*) { return true; }
constexpr bool is_m512(const void*) { return false; }
constexpr bool is_m512d(const __m512d*) { return true; }
constexpr bool is_m512d(const void*) { return false; }
inline float fabs_of(float a) { return __builtin_fabsf(a); }

// (v0 + v1) + (v2 + v3) of a four-float vector in two shuffles and two
// additions: the four-lane backend's tree takes the lanes through memory
// one at a time.
template <class Q>
__attribute__((always_inline)) inline float hsum_tree4(typename Q::reg v) {
  static_assert(Q::width == 4);
  if constexpr (is_m128(static_cast<typename Q::reg*>(nullptr))) {
    // Lane 0 v0 + v1, lane 2 v2 + v3, then lane 2 + lane 0: the operands in
    // the order the tree's code took them, so that a NaN keeps its sign.
    const __m128 p = _mm_add_ps(v, _mm_movehdup_ps(v));
    return _mm_cvtss_f32(_mm_add_ss(_mm_movehl_ps(p, p), p));
  } else {
    return Q::hsum_tree(v);
  }
}

// The strided sum of absolute values: one running sum from 0.0. Out of line,
// so that the unit-stride path keeps no registers for it.
template <class T>
__attribute__((noinline)) T asum_strided(i64 n, const T* x, i64 incx) {
  T s = T(0);
  for (i64 i = 0; i < n; ++i) s = s + fabs_of(x[i * incx]);
  return s;
}

// The short pass of asum over count (a positive multiple of 8) elements:
// the eight partials, partial j taking elements j, j + 8, ..., kept as the
// lanes of 256-bit vectors (doubles: a = partials 0-3, that is R0 and R1,
// b = partials 4-7, R2 and R3; floats: one vector c, R0 in its lower half
// and R1 in its upper half), so a step is one or two loads and adds. The
// first step sets the partials to its elements in place of adding them to
// +0.0: the same values, as they are absolute values. The partials run as
// eight chains of count/8 dependent additions, which is what bounds the
// pass; the rest keeps off those chains.
template <class V>
__attribute__((always_inline)) inline typename V::elem asum_short_pass(
    const typename V::elem* x, i64 count) {
  using H = typename V::half;
  using Q = typename H::half;
  if constexpr (H::width == 4) {
    auto a = H::abs(H::loadu(x)), b = H::abs(H::loadu(x + 4));
    for (i64 i = 8; i < count; i += 8) {
      a = H::add(a, H::abs(H::loadu(x + i)));
      b = H::add(b, H::abs(H::loadu(x + i + 4)));
    }
    const auto r = Q::add(Q::add(Q::add(H::lo(a), H::hi(a)), H::lo(b)), H::hi(b));
    return Q::hsum_tree(r);
  } else {
    auto c = H::abs(H::loadu(x));
    for (i64 i = 8; i < count; i += 8) c = H::add(c, H::abs(H::loadu(x + i)));
    return hsum_tree4<Q>(Q::add(H::lo(c), H::hi(c)));
  }
}

// Sum of absolute values, for double or float (W lanes a vector).
//  - n <= 0 or incx <= 0: 0.0; incx other than 1: one running sum from 0.0.
//  - incx 1, n > 255: the elements before the first 64-byte boundary
//    singly; of the n' elements after them, if n' > 255, the first
//    256*floor(n'/256) in four W-lane sums (vector u of each 4W taking its
//    elements uW..uW+W-1), ((Z0 + Z1) + Z2) + Z3, then the halving lane
//    reduction, added to the running sum.
//  - then up to 8*floor(n'/8) (all of it when n <= 255) the short pass:
//    eight partials a step of 8 (doubles: four two-lane ones R0..R3,
//    lane 0 + lane 1 of ((R0 + R1) + R2) + R3; floats: two four-lane ones,
//    (C0 + C1) + (C2 + C3) of C = R0 + R1), added to the running sum; then
//    singly.
template <class V>
__attribute__((noinline)) typename V::elem asum(i64 n, const typename V::elem* x, i64 incx) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0 || incx <= 0) return T(0);
  if (incx != 1) return asum_strided<T>(n, x, incx);
  T s = T(0);
  i64 from = 0;
  if (n > 255) {
    const i64 peel =
        ((64 - i64(reinterpret_cast<std::uintptr_t>(x) % 64)) / i64(sizeof(T))) % W;
    for (i64 i = 0; i < peel; ++i) s = s + fabs_of(x[i]);
    x += peel;
    n -= peel;
    const i64 nl = n / 256 * 256;
    if (nl > 0) {
      auto z0 = V::zero(), z1 = z0, z2 = z0, z3 = z0;
      for (i64 i = 0; i < nl; i += 4 * W) {
        z0 = V::add(z0, V::abs(V::loadu(x + i)));
        z1 = V::add(z1, V::abs(V::loadu(x + i + W)));
        z2 = V::add(z2, V::abs(V::loadu(x + i + 2 * W)));
        z3 = V::add(z3, V::abs(V::loadu(x + i + 3 * W)));
      }
      s = s + V::hsum_fold(V::add(V::add(V::add(z0, z1), z2), z3));
    }
    from = nl;
  }
  const i64 q = n / 8 * 8;
  if (q > from) {
    s = s + asum_short_pass<V>(x + from, q - from);
    from = q;
  }
  for (i64 i = from; i < n; ++i) s = s + fabs_of(x[i]);
  return s;
}

// Plain sum, for double or float (W lanes a vector).
//  - n <= 0 or incx <= 0: 0.0; incx other than 1: one running sum from 0.0.
//  - incx 1: four W-lane sums over 4W*floor(n/4W), combined
//    (Z3 + Z2) + (Z1 + Z0); each following whole W added lane by lane; the
//    halving lane reduction; the last n mod W singly.
template <class V>
inline typename V::elem sum(i64 n, const typename V::elem* x, i64 incx) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0 || incx <= 0) return T(0);
  T s = T(0);
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  const i64 n4 = n / (4 * W) * (4 * W), n1 = n / W * W;
  auto w = V::zero();
  if (n4 > 0) {
    auto z0 = V::zero(), z1 = z0, z2 = z0, z3 = z0;
    for (i64 i = 0; i < n4; i += 4 * W) {
      z0 = V::add(z0, V::loadu(x + i));
      z1 = V::add(z1, V::loadu(x + i + W));
      z2 = V::add(z2, V::loadu(x + i + 2 * W));
      z3 = V::add(z3, V::loadu(x + i + 3 * W));
    }
    w = V::add(V::add(z3, z2), V::add(z1, z0));
  }
  for (i64 i = n4; i < n1; i += W) w = V::add(w, V::loadu(x + i));
  s = V::hsum_fold(w);
  for (i64 i = n1; i < n; ++i) s = s + x[i];
  return s;
}

// Whether the 512-bit sums of a dot product load x and y in 256-bit halves:
// when one of them lies 32 bytes past a 64-byte boundary, every 512-bit
// load of it spans two cache lines and no 256-bit load does (another
// misalignment splits both widths alike, every load or every other one,
// and the halves only add loads). A split load costs more than two loads:
// sdot n = 4096 with one vector 32 bytes past the boundary ran at about
// 0.75 of its speed on aligned ones, with the halves at 0.93-1.0; ddot n =
// 4096 with both there about 1.14 times faster with the halves, with one
// there as fast.
inline bool half_lines(const void* x, const void* y) {
  const auto a = reinterpret_cast<std::uintptr_t>(x), b = reinterpret_cast<std::uintptr_t>(y);
  return (a & 63) == 32 || (b & 63) == 32;
}

// Which loads a unit-stride dot product takes its sums with, for x and y
// of `bytes` together (measured standalone and against the previous
// choice in one process: ddot and sdot, x and y on a line or 4 to 16
// bytes off one):
//  - with one of them 32 bytes past a line, 256-bit halves (half_lines),
//    asking for lines ahead where the 512-bit loads would (2 to 16 MiB);
//  - with both on a line, whole 512-bit loads at every length, which split
//    nothing (asking for lines ahead only cost);
//  - off a line below dot_ahead_from_bytes (2 MiB: x and y in the
//    second-level cache), 512-bit loads alone: ddot and sdot n = 4096 to
//    65536 ran 1.0-1.4 times as fast as with requests for lines ahead or
//    as 256-bit loads in memory order;
//  - from there up to dot_halves_from_bytes (16 MiB: the third-level
//    cache) 512-bit loads asking for the lines of x and y 2 KiB ahead
//    (dot_acc4_ahead): 1.1-1.25 times the speed without;
//  - beyond, 256-bit halves without requests (dot_sums_halves): from
//    memory the split 512-bit loads with requests ran at 0.8-0.85 of their
//    speed (ddot n = 1048576, sdot n = 2097152 and 4194304).
inline constexpr i64 dot_ahead_from_bytes = i64(2) << 20;
inline constexpr i64 dot_halves_from_bytes = i64(16) << 20;
inline bool on_lines(const void* x, const void* y) {
  return ((reinterpret_cast<std::uintptr_t>(x) | reinterpret_cast<std::uintptr_t>(y)) & 63) == 0;
}
enum class dot_loads { whole, ahead, halves, halves_ahead };
inline dot_loads dot_loads_for(i64 bytes, const void* x, const void* y) {
  const bool ahead = bytes >= dot_ahead_from_bytes && bytes < dot_halves_from_bytes && !on_lines(x, y);
  if (half_lines(x, y)) return ahead ? dot_loads::halves_ahead : dot_loads::halves;
  if (ahead) return dot_loads::ahead;
  return bytes >= dot_halves_from_bytes && !on_lines(x, y) ? dot_loads::halves : dot_loads::whole;
}
// reduce::dot_acc4<V> (the same operations in the same order), asking for
// the lines of x and y 2 KiB ahead.
template <class V>
inline void dot_acc4_ahead(i64 n, const double* x, const double* y, typename V::reg (&acc)[4]) {
  constexpr int W = V::width;
  constexpr i64 Ahead = 256;
  static_assert(4 * W * sizeof(double) % 64 == 0);
  auto a = V::zero(), b = a, c = a, d = a;
  for (i64 i = 0; i < n; i += 4 * W) {
    for (i64 l = 0; l < 4 * W; l += 64 / i64(sizeof(double))) {
      __builtin_prefetch(x + i + Ahead + l, 0, 3);
      __builtin_prefetch(y + i + Ahead + l, 0, 3);
    }
    a = simd::madd<V>(V::loadu(x + i), V::loadu(y + i), a);
    b = simd::madd<V>(V::loadu(x + i + W), V::loadu(y + i + W), b);
    c = simd::madd<V>(V::loadu(x + i + 2 * W), V::loadu(y + i + 2 * W), c);
    d = simd::madd<V>(V::loadu(x + i + 3 * W), V::loadu(y + i + 3 * W), d);
  }
  acc[0] = a, acc[1] = b, acc[2] = c, acc[3] = d;
}

// The four sums of reduce::dot_acc4<V> over n (a multiple of 4W; for
// double or float: sum k takes elements kW..kW+W-1 of every 4W by fused
// multiply-adds) folded (lane l + lane l+W/2), each sum taken as its two
// halves in H-lane vectors (the same lanes, the same fused steps), for
// vectors dot_loads_for gives halves; Ahead asks for the lines of x and y
// 2 KiB ahead (256 doubles, 512 floats) as dot_acc4_ahead does.
// The sums here and in the other sum helpers are named values, not arrays:
// the compiler kept arrays of them in memory (stored and loaded again
// around the loops, with a realigned stack frame for every call), and a
// ddot of 256 elements ran about a fifth slower than the 256-bit set's.
template <class H> struct sums4 {
  typename H::reg s0, s1, s2, s3;
};
template <class V, bool Ahead, class T>
__attribute__((always_inline)) inline sums4<typename V::half> dot_sums_halves(i64 n, const T* x,
                                                                             const T* y) {
  using H = typename V::half;
  constexpr int W = V::width, HW = H::width;
  constexpr i64 ahead = 2048 / i64(sizeof(T)), line = 64 / i64(sizeof(T));
  auto l0 = H::zero(), l1 = l0, l2 = l0, l3 = l0, h0 = l0, h1 = l0, h2 = l0, h3 = l0;
  for (i64 i = 0; i < n; i += 4 * W) {
    if constexpr (Ahead)
      for (i64 l = 0; l < 4 * W; l += line) {
        __builtin_prefetch(x + i + ahead + l, 0, 3);
        __builtin_prefetch(y + i + ahead + l, 0, 3);
      }
    const T* px = x + i;
    const T* py = y + i;
    l0 = simd::madd<H>(H::loadu(px), H::loadu(py), l0);
    h0 = simd::madd<H>(H::loadu(px + HW), H::loadu(py + HW), h0);
    l1 = simd::madd<H>(H::loadu(px + W), H::loadu(py + W), l1);
    h1 = simd::madd<H>(H::loadu(px + W + HW), H::loadu(py + W + HW), h1);
    l2 = simd::madd<H>(H::loadu(px + 2 * W), H::loadu(py + 2 * W), l2);
    h2 = simd::madd<H>(H::loadu(px + 2 * W + HW), H::loadu(py + 2 * W + HW), h2);
    l3 = simd::madd<H>(H::loadu(px + 3 * W), H::loadu(py + 3 * W), l3);
    h3 = simd::madd<H>(H::loadu(px + 3 * W + HW), H::loadu(py + 3 * W + HW), h3);
  }
  return {H::add(l0, h0), H::add(l1, h1), H::add(l2, h2), H::add(l3, h3)};
}

// dot's path for increments other than 1, out of line: the registers its
// addressing takes are then saved and restored by this call only, not by
// every call of the unit-stride path.
__attribute__((noinline)) inline double dot_strided(i64 n, const double* x, i64 incx,
                                                    const double* y, i64 incy) {
  double e = 0.0, o = 0.0;
  const i64 n4 = n / 4 * 4;
  const double* px = x;
  const double* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    e = e + fma1(px[0], py[0], px[2 * incx] * py[2 * incy]);
    o = o + fma1(px[incx], py[incy], px[3 * incx] * py[3 * incy]);
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) e = fma1(px[0], py[0], e);
  return o + e;
}
// The end of the unit-stride dot from the four-lane sums y over the first
// n32 elements: a 16-element step if n16 > n32, the sums added, the single
// elements; each path of dot ends in its own copy.
template <class H>
__attribute__((always_inline)) inline double dot_end(i64 n, i64 n32, const double* x,
                                                     const double* y, sums4<H> t) {
  const i64 n16 = n / 16 * 16;
  if (n16 > n32) {
    x += n32, y += n32;
    t.s0 = H::fma(H::loadu(x), H::loadu(y), t.s0);
    t.s1 = H::fma(H::loadu(x + 4), H::loadu(y + 4), t.s1);
    t.s2 = H::fma(H::loadu(x + 8), H::loadu(y + 8), t.s2);
    t.s3 = H::fma(H::loadu(x + 12), H::loadu(y + 12), t.s3);
    x -= n32, y -= n32;
  }
  double s = H::hsum_fold(H::add(H::add(H::add(t.s0, t.s1), t.s2), t.s3));
  for (i64 i = n16; i < n; ++i) s = fma1(x[i], y[i], s);
  return s;
}
// Dot product.
//  - n <= 0: 0.0.
//  - unit increments, n < 16: s = fma(x_i, y_i, s) from 0.0.
//  - unit increments, n >= 16: 32 partials in four 8-lane vectors by fused
//    multiply-adds over 32*floor(n/32), each folded to four lanes (lane l +
//    lane l+4); the 16-element steps up to 16*floor(n/16) fused into those
//    four-lane vectors (four elements each); ((Y0 + Y1) + Y2) + Y3 lane by
//    lane, then (l0 + l2) + (l1 + l3); the rest s = fma(x_i, y_i, s).
//  - other increments: E and O from 0.0; per group of four
//    E = E + fma(x_i, y_i, x_i+2*y_i+2), O = O + fma(x_i+1, y_i+1,
//    x_i+3*y_i+3) (the second products rounded); the rest E = fma(x, y, E);
//    the result O + E.
template <class V>
inline double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  using H = typename V::half;
  if (n <= 0) return 0.0;
  if (incx != 1 || incy != 1) return dot_strided(n, x, incx, y, incy);
  if (n < 16) {
    double s = 0.0;
    for (i64 i = 0; i < n; ++i) s = fma1(x[i], y[i], s);
    return s;
  }
  const i64 n32 = n / 32 * 32;
  if (n32 == 0) return dot_end<H>(n, 0, x, y, {H::zero(), H::zero(), H::zero(), H::zero()});
  const dot_loads loads = dot_loads_for(n * 16, x, y);
  if (loads == dot_loads::halves)
    return dot_end<H>(n, n32, x, y, dot_sums_halves<V, false>(n32, x, y));
  if (loads == dot_loads::halves_ahead)
    return dot_end<H>(n, n32, x, y, dot_sums_halves<V, true>(n32, x, y));
  typename V::reg z[4];
  if (loads == dot_loads::ahead)
    dot_acc4_ahead<V>(n32, x, y, z);
  else
    reduce::dot_acc4<V>(n32, x, y, z);
  return dot_end<H>(n, n32, x, y, {V::fold(z[0]), V::fold(z[1]), V::fold(z[2]), V::fold(z[3])});
}

// y := alpha*x + y, every element y_i = fma(alpha, x_i, y_i) (alpha not
// tested), for double or float (W lanes a vector). Unit increments: the
// elements before y's first W-lane (64-byte) boundary singly, then on
// those boundaries 4W-element steps in four W-lane vectors, W-element
// steps and one step of the half width if that many are left, then the
// last elements singly. The triangular Level-2 drivers call it on a stretch
// of one vector that grows or shrinks by one element a call, right after a
// scalar store next to it: vectors fixed to y's own boundaries then read
// what an earlier call stored at the same place, so a load seldom waits
// for stores it only partly overlaps (vectors cut from the call's first
// element with tails of 4, 2 and 1 took about a tenth longer in dtrmv and
// dtrsv at n = 256 where the stretch's start moves; a masked tail stalls
// the next load too). Other increments: groups of four x read before the
// four y are updated (each y read just before it is written, so with incy
// 0 the one y takes every term in order), then singly. Ahead > 0 (speed
// only): each unit-stride 4W-element step asks for y's lines Ahead elements
// further on, for a caller that runs through memory column after column.
// The one-lane backend at the end of B's chain of halves.
template <class B, bool = (B::width == 1)> struct one_lane {
  using type = typename one_lane<typename B::half>::type;
};
template <class B> struct one_lane<B, true> {
  using type = B;
};

// The double axpy's slot form is compiled with the instruction scheduling
// of an AVX-512 core: under the generic scheduling that the set's flags
// leave, each 4W step loaded its first x vector right before that
// vector's multiply-add and the other three after it; scheduled for the
// core, the four x loads come first. A 4096-element daxpy in the
// first-level cache, x and y at 24 places in their lines and pages, ran at
// 134 GB/s against 118 (geometric means; slower at 2 of the places, 1.2x
// at the bench's). The float form keeps the generic scheduling: the same
// attribute left it level on average over the places and 0.88x at the
// bench's. Only the order of the instructions changes, not what they
// compute. axpy is always inlined, so that it takes the scheduling of the
// slot form it is built into; the slot form is called, not inlined, by
// other kernels.
#define TESMIRA_AVX512_SCHEDULE __attribute__((target("tune=skylake-avx512")))
// One fused multiply-add, inlined into the slot form whatever its
// scheduling: simd::fma_scalar, compiled without that attribute, was
// called out of line from it, one call an element on the strided path,
// and the calls gave every call of the slot a full stack frame.
__attribute__((always_inline)) inline double fused1(double a, double b, double c) {
  return __builtin_fma(a, b, c);
}
__attribute__((always_inline)) inline float fused1(float a, float b, float c) {
  return __builtin_fmaf(a, b, c);
}
// axpy's path for increments other than 1, out of line: the unit-stride
// path then needs few registers, and a short call of the slot does not
// save and restore the ones this loop takes.
template <class T>
__attribute__((noinline)) inline int axpy_strided(i64 n, T alpha, const T* x, i64 incx, T* y,
                                                  i64 incy) {
  const i64 n4 = n / 4 * 4;
  const T* px = x;
  T* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    const T x0 = px[0], x1 = px[incx], x2 = px[2 * incx], x3 = px[3 * incx];
    py[0] = fused1(alpha, x0, py[0]);
    py[incy] = fused1(alpha, x1, py[incy]);
    py[2 * incy] = fused1(alpha, x2, py[2 * incy]);
    py[3 * incy] = fused1(alpha, x3, py[3 * incy]);
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy)
    py[0] = fused1(alpha, px[0], py[0]);
  return 0;
}
template <class V, int Ahead = 0>
__attribute__((always_inline)) inline int axpy(i64 n, typename V::elem alpha,
                                        const typename V::elem* x, i64 incx,
                                        typename V::elem* y, i64 incy) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    // The single elements in one-lane vector operations, which the
    // compiler does not merge into wider stores.
    using L = typename one_lane<V>::type;
    const auto a1 = L::set1(alpha);
    auto single = [&](i64 i) __attribute__((always_inline)) {
      L::storeu(y + i, L::fma(a1, L::loadu(x + i), L::loadu(y + i)));
    };
    const auto y_at = reinterpret_cast<std::uintptr_t>(y);
    i64 head = i64((std::uintptr_t(0) - y_at) % (W * sizeof(T)) / sizeof(T));
    if (head > n) head = n;
    i64 i = 0;
    for (; i < head; ++i) single(i);
    const auto av = V::set1(alpha);
    // The 4W steps walk x and y by pointer up to a precomputed end: with an
    // index compared against n each step the loop carried two more scalar
    // operations and indexed loads, and a daxpy of 256 elements on y's
    // boundaries ran about a tenth slower than the same loop without them.
    {
      const T* px = x + i;
      T* py = y + i;
      T* const end = py + (n - i) / (4 * W) * (4 * W);
      for (; py != end; px += 4 * W, py += 4 * W) {
        if constexpr (Ahead > 0)
          for (int u = 0; u < 4; ++u) __builtin_prefetch(py + Ahead + W * u, 1, 3);
        typename V::reg r[4];
        for (int u = 0; u < 4; ++u)
          r[u] = V::fma(av, V::loadu(px + W * u), V::loadu(py + W * u));
        for (int u = 0; u < 4; ++u) V::storeu(py + W * u, r[u]);
      }
      i = py - y;
    }
    for (; i + W <= n; i += W) V::storeu(y + i, V::fma(av, V::loadu(x + i), V::loadu(y + i)));
    using H = typename V::half;
    if (i + H::width <= n) {
      H::storeu(y + i, H::fma(H::set1(alpha), H::loadu(x + i), H::loadu(y + i)));
      i += H::width;
    }
    for (; i < n; ++i) single(i);
    return 0;
  }
  return axpy_strided(n, alpha, x, incx, y, incy);
}
template <class V, int Ahead = 0>
  requires(sizeof(typename V::elem) == 8)
TESMIRA_AVX512_SCHEDULE inline int axpy_k(i64 n, i64, i64, typename V::elem alpha,
                                          typename V::elem* x, i64 incx, typename V::elem* y,
                                          i64 incy, typename V::elem*, i64, typename V::elem*) {
  return axpy<V, Ahead>(n, alpha, x, incx, y, incy);
}
template <class V, int Ahead = 0>
  requires(sizeof(typename V::elem) != 8)
inline int axpy_k(i64 n, i64, i64, typename V::elem alpha, typename V::elem* x, i64 incx,
                  typename V::elem* y, i64 incy, typename V::elem*, i64, typename V::elem*) {
  return axpy<V, Ahead>(n, alpha, x, incx, y, incy);
}

// The number of leading elements of p before its first B-byte boundary, at
// most n.
template <int B, class T>
inline i64 elements_to_boundary(const T* p, i64 n) {
  const i64 head = i64((std::uintptr_t(0) - reinterpret_cast<std::uintptr_t>(p)) % B) /
                   i64(sizeof(T));
  return head < n ? head : n;
}

// x := alpha*x, for double or float: alpha counts as zero by ordered
// equality; flag 1 with a zero alpha multiplies, any other flag with a zero
// alpha stores +0.0 without reading x, a non-zero or NaN alpha multiplies
// (each element one rounded product alpha*x_i). Unit increment: the
// elements before x's first 32-byte boundary singly, then on those
// boundaries 256-bit vectors four a step, then one at a time, the rest
// singly: a store that spans two cache lines costs about twice one that
// does not, and the vectors cut from x's first element split a line every
// store where x is not on a 64-byte boundary (dscal n = 4096 ran at about a
// third of the speed). Other increments: update::scal_v<V, G>.
// scal's paths other than the unit-stride product, out of line: the
// groups of the strided path and the calls the zero stores compile to took
// the slot a realigned stack frame and six saved registers, which a short
// unit-stride product then paid on every call.
template <class V, int G>
__attribute__((noinline)) int scal_other(i64 n, typename V::elem alpha, typename V::elem* x,
                                         i64 incx, i64 flag) {
  using T = typename V::elem;
  using H = typename V::half;
  constexpr int W = H::width;
  if (incx != 1) return update::scal_v<V, G>(n, alpha, x, incx, flag);
  const i64 head = elements_to_boundary<W * sizeof(T)>(x, n);
  i64 i = 0;
  for (; i < head; ++i) x[i] = T(0);
  const auto z = H::zero();
  for (; i + 4 * W <= n; i += 4 * W)
    for (int u = 0; u < 4; ++u) H::storeu(x + i + W * u, z);
  for (; i + W <= n; i += W) H::storeu(x + i, z);
  for (; i < n; ++i) x[i] = T(0);
  return 0;
}
// Below 4 KiB of x the vectors start at x's first element: the head taken
// singly cost more there than the lines the vectors split (dscal and sscal
// n = 256 16 bytes off a 32-byte boundary at about 0.82-0.88 of the
// 256-bit set's speed).
inline constexpr i64 scal_aligned_from_bytes = 4096;
template <class V, int G>
inline int scal(i64 n, typename V::elem alpha, typename V::elem* x, i64 incx, i64 flag) {
  using T = typename V::elem;
  using H = typename V::half;
  constexpr int W = H::width;
  if (n <= 0) return 0;
  if (incx != 1 || (alpha == T(0) && flag != 1)) return scal_other<V, G>(n, alpha, x, incx, flag);
  const i64 head =
      n * i64(sizeof(T)) >= scal_aligned_from_bytes ? elements_to_boundary<W * sizeof(T)>(x, n) : 0;
  i64 i = 0;
  for (; i < head; ++i) x[i] = alpha * x[i];
  const auto av = H::set1(alpha);
  // The 4W steps walk x by pointer up to a precomputed end, as axpy's do.
  {
    T* p = x + i;
    T* const end = p + (n - i) / (4 * W) * (4 * W);
    for (; p != end; p += 4 * W) {
      const auto r0 = H::mul(av, H::loadu(p)), r1 = H::mul(av, H::loadu(p + W));
      const auto r2 = H::mul(av, H::loadu(p + 2 * W)), r3 = H::mul(av, H::loadu(p + 3 * W));
      H::storeu(p, r0), H::storeu(p + W, r1), H::storeu(p + 2 * W, r2), H::storeu(p + 3 * W, r3);
    }
    i = p - x;
  }
  for (; i + W <= n; i += W) H::storeu(x + i, H::mul(av, H::loadu(x + i)));
  for (; i < n; ++i) x[i] = alpha * x[i];
  return 0;
}
template <class V, int G>
inline int scal_k(i64 n, i64, i64, typename V::elem alpha, typename V::elem* x, i64 incx,
                  typename V::elem*, i64, typename V::elem*, i64 flag, typename V::elem*) {
  return scal<V, G>(n, alpha, x, incx, flag);
}

// y := x, for double or float. Unit increments: below copy_string_bytes of
// y, the elements before y's first 64-byte boundary in one masked vector,
// then on those boundaries four vectors a step and one at a time (y's
// lines written whole, none split by a store), the rest in one masked
// vector; from there up to nt_bytes one string move of all the bytes
// (string_move); where y is at least nt_bytes long, on y's boundaries, the
// vectors go around the caches (non-temporal stores, then a store fence):
// a copy that large leaves the caches anyway, and a line written whole
// need not be read first (a copy from memory ran at about twice the
// speed). Other increments: update::copy_v<V> (with incx 0 every y
// receives x[0]; with incy 0, y[0] ends with the last x).
inline constexpr i64 copy_nt_bytes = i64(4) << 20;
// The non-temporal path writes each of y's lines with one 512-bit store and
// asks for x's lines 1 KiB ahead: n = 4194304 doubles standalone (quiet
// machine, x and y on or 16 bytes off a line) ran at 24-27 GB/s with two
// 256-bit stores a line and no requests, 24-28 with the requests alone,
// 25-29 with the 512-bit stores alone and 29-33 with both.
inline constexpr i64 copy_nt_ahead_bytes = 1024;
// From 32 KiB of y (x and y beyond the first-level cache) the processor's
// string move outran the vector steps, with or without requests for lines
// ahead (same process, x and y 16 bytes off a line or at different places
// in their lines: dcopy n = 4096 1.1-1.3x, n = 32768 1.15x, n = 262144
// 1.25-1.3x; scopy n = 8192 1.35-1.4x, n = 262144 1.4x); at 16 KiB it was
// slower (dcopy n = 2048, scopy n = 4096: 0.8x), its start costing more
// than it saves.
inline constexpr i64 copy_string_bytes = i64(32) << 10;
// Copies `bytes` bytes from x to y, in increasing addresses, with one
// string move (the direction flag is clear on entry to any function).
inline void string_move(void* y, const void* x, std::size_t bytes) {
  __asm__ volatile("rep movsb" : "+D"(y), "+S"(x), "+c"(bytes) : : "memory");
}
// A non-temporal store of one B vector at p (on a 64-byte boundary); a
// backend without such a store (the emulation) stores it plainly.
template <class B>
inline void stream_store(typename B::elem* p, typename B::reg v) {
  if constexpr (is_m512d(static_cast<typename B::reg*>(nullptr)))
    _mm512_stream_pd(p, v);
  else if constexpr (is_m512(static_cast<typename B::reg*>(nullptr)))
    _mm512_stream_ps(p, v);
  else
    B::storeu(p, v);
}
template <class V>
inline int copy(i64 n, const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0) return 0;
  if (incx != 1 || incy != 1) return update::copy_v<V>(n, x, incx, y, incy);
  const i64 bytes = n * i64(sizeof(T));
  if (bytes >= copy_string_bytes && bytes < copy_nt_bytes) {
    string_move(y, x, std::size_t(bytes));
    return 0;
  }
  // The elements before y's first boundary, and the last fewer than W, in
  // one masked vector each (within one of y's lines): singly, up to 15
  // floats at each end, an scopy of 256 elements off a line ran at about
  // 0.8 of the 256-bit set's speed.
  const i64 head = elements_to_boundary<64>(y, n);
  i64 i = 0;
  if (head > 0) {
    const auto m = V::first_mask(int(head));
    V::mask_storeu(y, m, V::maskz_loadu(m, x));
    i = head;
  }
  if (bytes >= copy_nt_bytes) {
    constexpr i64 Ahead = copy_nt_ahead_bytes / i64(sizeof(T));
    for (; i + 4 * W <= n; i += 4 * W) {
      for (int l = 0; l < 4 * W; l += 64 / int(sizeof(T))) __builtin_prefetch(x + i + Ahead + l, 0, 3);
      typename V::reg r[4];
      for (int u = 0; u < 4; ++u) r[u] = V::loadu(x + i + W * u);
      for (int u = 0; u < 4; ++u) stream_store<V>(y + i + W * u, r[u]);
    }
    _mm_sfence();
  } else {
    for (; i + 4 * W <= n; i += 4 * W) {
      typename V::reg r[4];
      for (int u = 0; u < 4; ++u) r[u] = V::loadu(x + i + W * u);
      for (int u = 0; u < 4; ++u) V::storeu(y + i + W * u, r[u]);
    }
  }
  for (; i + W <= n; i += W) V::storeu(y + i, V::loadu(x + i));
  if (i < n) {
    const auto m = V::first_mask(int(n - i));
    V::mask_storeu(y + i, m, V::maskz_loadu(m, x + i));
  }
  return 0;
}

// The four 16-lane fused sums of sdot over n (a multiple of 64), folded to
// 8 lanes (lane j + lane j+8); Ahead asks for the lines of x and y 512
// elements ahead. For vectors dot_loads_for gives halves, the same sums in
// 8-lane halves: dot_sums_halves.
template <class V, bool Ahead>
__attribute__((always_inline)) inline sums4<typename V::half> sdot_sums(i64 n, const float* x,
                                                                       const float* y) {
  auto a0 = V::zero(), a1 = a0, a2 = a0, a3 = a0;
  for (i64 i = 0; i < n; i += 64) {
    if constexpr (Ahead)
      for (i64 l = 0; l < 64; l += 16) {
        __builtin_prefetch(x + i + 512 + l, 0, 3);
        __builtin_prefetch(y + i + 512 + l, 0, 3);
      }
    const float* px = x + i;
    const float* py = y + i;
    a0 = V::fma(V::loadu(px), V::loadu(py), a0);
    a1 = V::fma(V::loadu(px + 16), V::loadu(py + 16), a1);
    a2 = V::fma(V::loadu(px + 32), V::loadu(py + 32), a2);
    a3 = V::fma(V::loadu(px + 48), V::loadu(py + 48), a3);
  }
  return {V::fold(a0), V::fold(a1), V::fold(a2), V::fold(a3)};
}
// The end of the unit-stride sdot from the 8-lane sums b over the first
// n64 elements (n >= 32): a block of 32 if n32 > n64, the sums added and
// reduced, the single elements in double; each path ends in its own copy.
template <class H>
__attribute__((always_inline)) inline float sdot_end(i64 n, i64 n64, const float* x,
                                                     const float* y, sums4<H> b) {
  using Q = typename H::half;
  const i64 n32 = n / 32 * 32;
  if (n32 > n64) {
    const float* px = x + n64;
    const float* py = y + n64;
    b.s0 = H::fma(H::loadu(px), H::loadu(py), b.s0);
    b.s1 = H::fma(H::loadu(px + 8), H::loadu(py + 8), b.s1);
    b.s2 = H::fma(H::loadu(px + 16), H::loadu(py + 16), b.s2);
    b.s3 = H::fma(H::loadu(px + 24), H::loadu(py + 24), b.s3);
  }
  const auto c = H::add(H::add(H::add(b.s0, b.s1), b.s2), b.s3);
  const float v = hsum_tree4<Q>(H::fold(c));
  double t = 0.0;
  for (i64 i = n32; i < n; ++i) t = t + double(x[i] * y[i]);
  return float(t + double(v));
}

// Dot product with a float result.
//  - n <= 0: 0.0.
//  - unit increments: four 16-lane fused sums A_k over 64*floor(n/64)
//    (elements 16k..16k+15 of each 64), each folded to 8 lanes (lane j +
//    lane j+8); a remaining block of 32 fused into those 8-lane sums (B_k
//    takes elements 8k..8k+7); C = ((B0 + B1) + B2) + B3 lane by lane,
//    D_j = C_j + C_j+4, V = (D0 + D1) + (D2 + D3). The last n mod 32
//    elements: their float products summed in double from 0.0; the result
//    that sum plus V in double, rounded once to float.
//  - other increments: in double from 0.0, per pair S = S + fma(x_i, y_i,
//    x_i+1*y_i+1) (in float, the second product rounded); an odd last
//    element S = S + x*y (the float product); rounded once to float.
template <class V>
inline float sdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  using H = typename V::half;
  if (n <= 0) return 0.0f;
  if (incx == 1 && incy == 1) {
    if (n < 32) {
      double t = 0.0;
      for (i64 i = 0; i < n; ++i) t = t + double(x[i] * y[i]);
      return float(t);
    }
    const i64 n64 = n / 64 * 64;
    if (n64 == 0) return sdot_end<H>(n, 0, x, y, {H::zero(), H::zero(), H::zero(), H::zero()});
    switch (dot_loads_for(n * 8, x, y)) {
      case dot_loads::halves: return sdot_end<H>(n, n64, x, y, dot_sums_halves<V, false>(n64, x, y));
      case dot_loads::halves_ahead: return sdot_end<H>(n, n64, x, y, dot_sums_halves<V, true>(n64, x, y));
      case dot_loads::ahead: return sdot_end<H>(n, n64, x, y, sdot_sums<V, true>(n64, x, y));
      case dot_loads::whole: break;
    }
    return sdot_end<H>(n, n64, x, y, sdot_sums<V, false>(n64, x, y));
  }
  double s = 0.0;
  const float* px = x;
  const float* py = y;
  const i64 n2 = n / 2 * 2;
  for (i64 i = 0; i < n2; i += 2, px += 2 * incx, py += 2 * incy)
    s = s + double(simd::fma_scalar(px[0], py[0], px[incx] * py[incy]));
  if (n2 < n) s = s + double(px[0] * py[0]);
  return float(s);
}

}  // namespace avx512_l1
}  // namespace TESMIRA_KNS
