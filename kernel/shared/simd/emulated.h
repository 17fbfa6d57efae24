// Exact emulations of the AVX-512 and FMA4 backends, for machines without
// those instructions. Registers are arrays of lanes and every operation is
// done lane by lane with the scalar operation of the same IEEE result: a
// fused multiply-add rounds once (__builtin_fma), min and max keep the
// instructions' operand rule, masked loads and stores touch only the lanes
// of the mask, merge-masking keeps the other lanes, zero-masking clears
// them, and a scatter writes its lanes in increasing order. Kernels built on
// these run their bit-for-bit tests anywhere; built with the instruction
// flags, the same kernels use x86_avx512.h and x86_fma4.h instead.
//
// Each fused lane result passes through fused_lane, which hides from the
// compiler that it came from a fused multiply-add. GCC 12 folds the negation
// of such a result into the opposite fused form, -(a*b - c) into c - a*b and
// -(a*b + c) into -a*b - c, which round alike but give +0 where the exact
// result is zero and the negated one -0. A multiply-add-subtract negates its
// accumulator in the even (or odd) lanes, so a chain of them (the complex
// GEMM engine's steps) took that fold wherever its sums stayed in registers:
// a sum of zero products ended with the other zero sign than the instruction
// gives. The instruction itself negates nothing of the sort.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/generic.h"
#include "kernel/shared/simd/x86_sse.h"
#if defined(__AVX__)
#include "kernel/shared/simd/x86_avx.h"
#endif

namespace TESMIRA_KNS {
namespace simd {

template <class T, int W> struct lanes_reg {
  T v[W];
};

// a*b + c with one rounding, kept opaque to the compiler's folds (above).
template <class T> __attribute__((always_inline)) inline T fused_lane(T a, T b, T c) {
  T r = fma_scalar(a, b, c);
  asm("" : "+x"(r));
  return r;
}

// W lanes of T as an array; every operation a loop over the lanes.
template <class V, class T, int W>
struct lane_backend : generic<V, T, W> {
  using reg = lanes_reg<T, W>;
  static constexpr bool fused = true;
  using bits_t = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

  template <class F> TK_SIMD reg map(F f) {
    reg r;
    for (int l = 0; l < W; ++l) r.v[l] = f(l);
    return r;
  }
  TK_SIMD reg zero() {
    return map([](int) { return T(0); });
  }
  TK_SIMD reg set1(T x) {
    return map([x](int) { return x; });
  }
  TK_SIMD reg broadcast(const T* p) { return set1(*p); }
  TK_SIMD reg loadu(const T* p) {
    return map([p](int l) { return p[l]; });
  }
  TK_SIMD reg load(const T* p) { return loadu(p); }
  TK_SIMD void storeu(T* p, reg v) {
    for (int l = 0; l < W; ++l) p[l] = v.v[l];
  }
  TK_SIMD void store(T* p, reg v) { storeu(p, v); }
  TK_SIMD T first(reg v) { return v.v[0]; }
  TK_SIMD T lane(reg v, int l) { return v.v[l]; }

  TK_SIMD reg add(reg a, reg b) {
    return map([&](int l) { return a.v[l] + b.v[l]; });
  }
  TK_SIMD reg sub(reg a, reg b) {
    return map([&](int l) { return a.v[l] - b.v[l]; });
  }
  TK_SIMD reg mul(reg a, reg b) {
    return map([&](int l) { return a.v[l] * b.v[l]; });
  }
  TK_SIMD reg div(reg a, reg b) {
    return map([&](int l) { return a.v[l] / b.v[l]; });
  }
  TK_SIMD reg min(reg a, reg b) {
    return map([&](int l) { return a.v[l] < b.v[l] ? a.v[l] : b.v[l]; });
  }
  TK_SIMD reg max(reg a, reg b) {
    return map([&](int l) { return a.v[l] > b.v[l] ? a.v[l] : b.v[l]; });
  }
  TK_SIMD T one_fma(T a, T b, T c) { return fused_lane(a, b, c); }
  TK_SIMD reg fma(reg a, reg b, reg c) {
    return map([&](int l) { return one_fma(a.v[l], b.v[l], c.v[l]); });
  }
  TK_SIMD reg fms(reg a, reg b, reg c) {
    return map([&](int l) { return one_fma(a.v[l], b.v[l], -c.v[l]); });
  }
  TK_SIMD reg fnma(reg a, reg b, reg c) {
    return map([&](int l) { return one_fma(-a.v[l], b.v[l], c.v[l]); });
  }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) {
    return map([&](int l) { return one_fma(a.v[l], b.v[l], (l & 1) ? c.v[l] : -c.v[l]); });
  }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) {
    return map([&](int l) { return one_fma(a.v[l], b.v[l], (l & 1) ? -c.v[l] : c.v[l]); });
  }
  TK_SIMD reg addsub(reg a, reg b) {
    return map([&](int l) { return (l & 1) ? a.v[l] + b.v[l] : a.v[l] - b.v[l]; });
  }

  template <class F> TK_SIMD reg bitwise(reg a, reg b, F f) {
    return map([&](int l) {
      return __builtin_bit_cast(T, bits_t(f(__builtin_bit_cast(bits_t, a.v[l]),
                                            __builtin_bit_cast(bits_t, b.v[l]))));
    });
  }
  TK_SIMD reg and_(reg a, reg b) {
    return bitwise(a, b, [](bits_t x, bits_t y) { return x & y; });
  }
  TK_SIMD reg or_(reg a, reg b) {
    return bitwise(a, b, [](bits_t x, bits_t y) { return x | y; });
  }
  TK_SIMD reg xor_(reg a, reg b) {
    return bitwise(a, b, [](bits_t x, bits_t y) { return x ^ y; });
  }
  TK_SIMD reg andnot(reg a, reg b) {
    return bitwise(a, b, [](bits_t x, bits_t y) { return ~x & y; });
  }
  TK_SIMD reg abs(reg v) { return andnot(set1(T(-0.0)), v); }
  TK_SIMD reg neg(reg v) { return xor_(set1(T(-0.0)), v); }
  TK_SIMD unsigned eq_bits(reg a, reg b) {
    unsigned m = 0;
    for (int l = 0; l < W; ++l) m |= unsigned(a.v[l] == b.v[l]) << l;
    return m;
  }
};

#if defined(__AVX2__) && defined(__FMA__)
// AVX-512 on lanes: 8 doubles or 16 floats, with masks (one bit a lane),
// 64-bit (double) or 32-bit (float) index vectors, gathers and scatters.
// Its halves are the AVX2 backend, as the native backend's are.
template <class T>
struct avx512_emu : lane_backend<avx512_emu<T>, T, 64 / int(sizeof(T))> {
  using base = lane_backend<avx512_emu<T>, T, 64 / int(sizeof(T))>;
  using typename base::reg;
  static constexpr int W = base::width;
  using half = avx2<T>;
  using mask = unsigned;
  using index_elem = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
  using index = lanes_reg<index_elem, W>;
  using base::map;

  TK_SIMD half::reg lo(reg v) { return half::loadu(v.v); }
  TK_SIMD half::reg hi(reg v) { return half::loadu(v.v + W / 2); }
  TK_SIMD half::reg fold(reg v) { return half::add(lo(v), hi(v)); }
  TK_SIMD reg combine(typename half::reg l, typename half::reg h) {
    reg r;
    half::storeu(r.v, l);
    half::storeu(r.v + W / 2, h);
    return r;
  }

  TK_SIMD mask first_mask(int n) { return n >= W ? (1u << W) - 1 : (1u << n) - 1; }
  TK_SIMD bool on(mask m, int l) { return (m >> l) & 1; }
  TK_SIMD reg mask_loadu(reg src, mask m, const T* p) {
    return map([&](int l) { return on(m, l) ? p[l] : src.v[l]; });
  }
  TK_SIMD reg maskz_loadu(mask m, const T* p) { return mask_loadu(base::zero(), m, p); }
  TK_SIMD void mask_storeu(T* p, mask m, reg v) {
    for (int l = 0; l < W; ++l)
      if (on(m, l)) p[l] = v.v[l];
  }
  TK_SIMD reg load_first(const T* p, int n) { return maskz_loadu(first_mask(n), p); }
  TK_SIMD void store_first(T* p, reg v, int n) { mask_storeu(p, first_mask(n), v); }
  TK_SIMD reg mask_mov(reg src, mask m, reg v) {
    return map([&](int l) { return on(m, l) ? v.v[l] : src.v[l]; });
  }
  TK_SIMD reg mask_fma(reg a, mask m, reg b, reg c) { return mask_mov(a, m, base::fma(a, b, c)); }
  TK_SIMD reg maskz_fma(mask m, reg a, reg b, reg c) {
    return mask_mov(base::zero(), m, base::fma(a, b, c));
  }
  TK_SIMD reg mask_add(reg src, mask m, reg a, reg b) { return mask_mov(src, m, base::add(a, b)); }
  TK_SIMD reg mask_mul(reg src, mask m, reg a, reg b) { return mask_mov(src, m, base::mul(a, b)); }
  template <class F> TK_SIMD mask compare(reg a, reg b, F f) {
    mask m = 0;
    for (int l = 0; l < W; ++l) m |= mask(f(a.v[l], b.v[l])) << l;
    return m;
  }
  TK_SIMD mask cmp_lt(reg a, reg b) {
    return compare(a, b, [](T x, T y) { return x < y; });
  }
  TK_SIMD mask cmp_le(reg a, reg b) {
    return compare(a, b, [](T x, T y) { return x <= y; });
  }
  TK_SIMD mask cmp_eq(reg a, reg b) {
    return compare(a, b, [](T x, T y) { return x == y; });
  }

  TK_SIMD index index_stride(i64 inc) {
    index r;
    for (int l = 0; l < W; ++l) r.v[l] = index_elem(l * inc);
    return r;
  }
  TK_SIMD reg gather(const T* p, index idx) {
    return map([&](int l) { return p[idx.v[l]]; });
  }
  TK_SIMD reg mask_gather(reg src, mask m, const T* p, index idx) {
    return map([&](int l) { return on(m, l) ? p[idx.v[l]] : src.v[l]; });
  }
  TK_SIMD void scatter(T* p, index idx, reg v) {
    for (int l = 0; l < W; ++l) p[idx.v[l]] = v.v[l];
  }
  TK_SIMD void mask_scatter(T* p, mask m, index idx, reg v) {
    for (int l = 0; l < W; ++l)
      if (on(m, l)) p[idx.v[l]] = v.v[l];
  }
};
#endif

// FMA4 on the SSE (and AVX) registers: everything but the fused forms is
// the base backend's own instruction; the fused forms round once per lane.
template <class B>
struct fma4_emu : B {
  using typename B::reg;
  using T = typename B::elem;
  using half = std::conditional_t<std::is_void_v<typename B::half>, void,
                                  fma4_emu<typename B::half>>;
  static constexpr bool fused = true;
  template <class F> TK_SIMD reg lanewise(reg a, reg b, reg c, F f) {
    alignas(64) T x[B::width], y[B::width], z[B::width];
    B::storeu(x, a);
    B::storeu(y, b);
    B::storeu(z, c);
    for (int l = 0; l < B::width; ++l) x[l] = f(l, x[l], y[l], z[l]);
    return B::loadu(x);
  }
  TK_SIMD T one(T a, T b, T c) { return fused_lane(a, b, c); }
  TK_SIMD reg fma(reg a, reg b, reg c) {
    return lanewise(a, b, c, [](int, T x, T y, T z) { return one(x, y, z); });
  }
  TK_SIMD reg fms(reg a, reg b, reg c) {
    return lanewise(a, b, c, [](int, T x, T y, T z) { return one(x, y, -z); });
  }
  TK_SIMD reg fnma(reg a, reg b, reg c) {
    return lanewise(a, b, c, [](int, T x, T y, T z) { return one(-x, y, z); });
  }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) {
    return lanewise(a, b, c, [](int l, T x, T y, T z) { return one(x, y, (l & 1) ? z : -z); });
  }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) {
    return lanewise(a, b, c, [](int l, T x, T y, T z) { return one(x, y, (l & 1) ? -z : z); });
  }
};
template <class T> using fma4_emu_128 = fma4_emu<sse3<T>>;
#if defined(__AVX__)
template <class T> using fma4_emu_256 = fma4_emu<avx<T>>;
#endif

}  // namespace simd
}  // namespace TESMIRA_KNS
