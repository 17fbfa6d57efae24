// 128-bit backends: sse2<T> (SSE2 only, products and sums rounded apart),
// sse3<T> (the same with the SSE3 forms: addsub, hadd, movedup), sse<T> (the
// name kernels of the SSE3-and-later classes use: sse3<T>) and fma3_128<T>
// (with FMA3 fused multiply-adds); and below them narrow<B, W>, the lower W
// lanes of a 128-bit backend B (one double, or one or two floats), the half
// of a 128-bit backend. Compiled with AVX flags these are the VEX-encoded
// 128-bit forms.
#pragma once
#include <immintrin.h>

#include "kernel/shared/simd/generic.h"

namespace TESMIRA_KNS {
namespace simd {

template <class T> struct sse2;
template <class T> struct sse3;
template <class T> struct fma3_128;
template <class B, int W> struct narrow;

// The backend of the lower half of a 128-bit backend B of W lanes.
template <class B, int W> using narrow_half = narrow<B, W / 2>;

// Holds the vector registers r as they are at this point: an empty asm
// that reads and writes each of them and clobbers memory, so the code that
// computes them stays before it and no load after it moves above it. No
// result depends on it. A loop of several steps a pass holds its sums after
// each step, where GCC would otherwise load the operands of every step
// first and spill the sums.
template <class R, int N>
__attribute__((always_inline)) inline void hold(R (&r)[N]) {
  for (int i = 0; i < N; ++i) __asm__ volatile("" : "+x"(r[i]) : : "memory");
}

template <>
struct sse2<double> : generic<sse2<double>, double, 2> {
  using reg = __m128d;
  using half = narrow_half<sse2<double>, 2>;
  static constexpr bool fused = false;
  TK_SIMD reg zero() { return _mm_setzero_pd(); }
  TK_SIMD reg set1(double x) { return _mm_set1_pd(x); }
  TK_SIMD reg broadcast(const double* p) { return _mm_set1_pd(*p); }
  TK_SIMD reg load(const double* p) { return _mm_load_pd(p); }
  TK_SIMD reg loadu(const double* p) { return _mm_loadu_pd(p); }
  TK_SIMD void store(double* p, reg v) { _mm_store_pd(p, v); }
  TK_SIMD void storeu(double* p, reg v) { _mm_storeu_pd(p, v); }
  // p[0] in lane 0, +0.0 in lane 1.
  TK_SIMD reg load_first(const double* p, int n) {
    return n >= 2 ? _mm_loadu_pd(p) : n == 1 ? _mm_load_sd(p) : _mm_setzero_pd();
  }
  TK_SIMD reg loads(const double* p, i64 inc) { return _mm_set_pd(p[inc], p[0]); }
  TK_SIMD reg broadcast_pair(const double* p) { return _mm_loadu_pd(p); }
  TK_SIMD reg add(reg a, reg b) { return _mm_add_pd(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm_sub_pd(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm_mul_pd(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm_div_pd(a, b); }
  TK_SIMD reg min(reg a, reg b) { return _mm_min_pd(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm_max_pd(a, b); }
  TK_SIMD reg and_(reg a, reg b) { return _mm_and_pd(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm_or_pd(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm_xor_pd(a, b); }
  TK_SIMD reg andnot(reg a, reg b) { return _mm_andnot_pd(a, b); }
  TK_SIMD reg abs(reg v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
  TK_SIMD reg neg(reg v) { return _mm_xor_pd(_mm_set1_pd(-0.0), v); }
  TK_SIMD unsigned eq_bits(reg a, reg b) {
    return unsigned(_mm_movemask_pd(_mm_cmpeq_pd(a, b)));
  }
  TK_SIMD double first(reg v) { return _mm_cvtsd_f64(v); }
  TK_SIMD reg swap_pairs(reg v) { return _mm_shuffle_pd(v, v, 1); }
  TK_SIMD reg swap_halves(reg v) { return _mm_shuffle_pd(v, v, 1); }
  TK_SIMD reg dup_even(reg v) { return _mm_unpacklo_pd(v, v); }
  TK_SIMD reg dup_odd(reg v) { return _mm_unpackhi_pd(v, v); }
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm_unpacklo_pd(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm_unpackhi_pd(a, b); }
  // l0 + l1.
  TK_SIMD double hsum_fold(reg v) {
    return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
  }
  TK_SIMD double hsum_tree(reg v) { return hsum_fold(v); }
  // f(l1, l0).
  template <bool Max> TK_SIMD double hext_fold(reg v) {
    const reg h = _mm_unpackhi_pd(v, v);
    return _mm_cvtsd_f64(Max ? _mm_max_pd(h, v) : _mm_min_pd(h, v));
  }
  // The halves (narrow registers of the same type): lane 0, lane 1 in lane
  // 0, their sum, and the pair (l, h).
  TK_SIMD reg lo(reg v) { return v; }
  TK_SIMD reg hi(reg v) { return _mm_unpackhi_pd(v, v); }
  TK_SIMD reg fold(reg v) { return _mm_add_sd(v, hi(v)); }
  TK_SIMD reg combine(reg l, reg h) { return _mm_unpacklo_pd(l, h); }
  TK_SIMD void transpose(reg (&r)[2]) {
    const reg t = _mm_unpacklo_pd(r[0], r[1]);
    r[1] = _mm_unpackhi_pd(r[0], r[1]);
    r[0] = t;
  }
};

template <>
struct sse2<float> : generic<sse2<float>, float, 4> {
  using reg = __m128;
  using half = narrow_half<sse2<float>, 4>;
  static constexpr bool fused = false;
  TK_SIMD reg zero() { return _mm_setzero_ps(); }
  TK_SIMD reg set1(float x) { return _mm_set1_ps(x); }
  TK_SIMD reg broadcast(const float* p) { return _mm_set1_ps(*p); }
  TK_SIMD reg load(const float* p) { return _mm_load_ps(p); }
  TK_SIMD reg loadu(const float* p) { return _mm_loadu_ps(p); }
  TK_SIMD void store(float* p, reg v) { _mm_store_ps(p, v); }
  TK_SIMD void storeu(float* p, reg v) { _mm_storeu_ps(p, v); }
  TK_SIMD reg broadcast_pair(const float* p) {
    return _mm_castpd_ps(_mm_load1_pd(reinterpret_cast<const double*>(p)));
  }
  TK_SIMD reg add(reg a, reg b) { return _mm_add_ps(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm_sub_ps(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm_mul_ps(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm_div_ps(a, b); }
  TK_SIMD reg min(reg a, reg b) { return _mm_min_ps(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm_max_ps(a, b); }
  TK_SIMD reg and_(reg a, reg b) { return _mm_and_ps(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm_or_ps(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm_xor_ps(a, b); }
  TK_SIMD reg andnot(reg a, reg b) { return _mm_andnot_ps(a, b); }
  TK_SIMD reg abs(reg v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
  TK_SIMD reg neg(reg v) { return _mm_xor_ps(_mm_set1_ps(-0.0f), v); }
  TK_SIMD unsigned eq_bits(reg a, reg b) {
    return unsigned(_mm_movemask_ps(_mm_cmpeq_ps(a, b)));
  }
  TK_SIMD float first(reg v) { return _mm_cvtss_f32(v); }
  TK_SIMD reg swap_pairs(reg v) { return _mm_shuffle_ps(v, v, 0xB1); }
  TK_SIMD reg swap_halves(reg v) { return _mm_shuffle_ps(v, v, 0x4E); }
  TK_SIMD reg dup_even(reg v) { return _mm_shuffle_ps(v, v, 0xA0); }
  TK_SIMD reg dup_odd(reg v) { return _mm_shuffle_ps(v, v, 0xF5); }
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm_unpacklo_ps(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm_unpackhi_ps(a, b); }
  // The 4 x 4 block by the shuffles of _MM_TRANSPOSE4_PS (generic's goes
  // through memory).
  using generic<sse2<float>, float, 4>::transpose;
  TK_SIMD void transpose(reg (&r)[4]) { _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]); }
  template <unsigned M> TK_SIMD reg shuffle(reg a, reg b) { return _mm_shuffle_ps(a, b, M); }
  // (l0 + l2) + (l1 + l3).
  TK_SIMD float hsum_fold(reg v) {
    const reg h = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
  }
  // Lanes 0-1, lanes 2-3 (in lanes 0-1), their sum, and the four (l, h).
  TK_SIMD reg lo(reg v) { return v; }
  TK_SIMD reg hi(reg v) { return _mm_movehl_ps(v, v); }
  TK_SIMD reg fold(reg v) { return _mm_add_ps(v, hi(v)); }
  TK_SIMD reg combine(reg l, reg h) { return _mm_movelh_ps(l, h); }
};

#if defined(__SSE3__)
// SSE3: addsub, the horizontal adds and the duplicating moves as single
// instructions (the same lane results as sse2's forms).
template <>
struct sse3<double> : sse2<double> {
  using half = narrow_half<sse3<double>, 2>;
  TK_SIMD reg addsub(reg a, reg b) { return _mm_addsub_pd(a, b); }
  TK_SIMD reg hadd(reg a, reg b) { return _mm_hadd_pd(a, b); }
  TK_SIMD reg dup_even(reg v) { return _mm_movedup_pd(v); }
};
template <>
struct sse3<float> : sse2<float> {
  using half = narrow_half<sse3<float>, 4>;
  TK_SIMD reg addsub(reg a, reg b) { return _mm_addsub_ps(a, b); }
  TK_SIMD reg hadd(reg a, reg b) { return _mm_hadd_ps(a, b); }
  TK_SIMD reg dup_even(reg v) { return _mm_moveldup_ps(v); }
  TK_SIMD reg dup_odd(reg v) { return _mm_movehdup_ps(v); }
};
template <class T> using sse = sse3<T>;
#endif

#if defined(__FMA__)
// The 128-bit registers with FMA3: one rounding per fused operation.
template <>
struct fma3_128<double> : sse3<double> {
  using half = narrow_half<fma3_128<double>, 2>;
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_fmadd_pd(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_fmsub_pd(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_fnmadd_pd(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_fmaddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_fmsubadd_pd(a, b, c); }
};
template <>
struct fma3_128<float> : sse3<float> {
  using half = narrow_half<fma3_128<float>, 4>;
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_fmadd_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_fmsub_ps(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_fnmadd_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_fmaddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_fmsubadd_ps(a, b, c); }
};
#endif

// The lower W lanes of the 128-bit backend B (W = 1 for double, 1 or 2 for
// float): loads and stores touch W elements, the other lanes of the
// register are +0.0 after a load and never reach memory or a result; the
// arithmetic is B's own instruction on the whole register, so a lane gives
// B's result. The half of narrow<B, 2> is narrow<B, 1>, of narrow<B, 1> void.
template <class B, int W>
struct narrow : generic<narrow<B, W>, typename B::elem, W> {
  using T = typename B::elem;
  using reg = typename B::reg;
  using half = std::conditional_t<W == 1, void, narrow<B, W / 2>>;
  static constexpr bool fused = B::fused;
  static_assert(W >= 1 && W * int(sizeof(T)) < 16);

  TK_SIMD reg zero() { return B::zero(); }
  TK_SIMD reg set1(T x) { return B::set1(x); }
  TK_SIMD reg broadcast(const T* p) { return B::set1(*p); }
  TK_SIMD reg loadu(const T* p) {
    if constexpr (sizeof(T) == 8)
      return _mm_load_sd(p);
    else if constexpr (W == 1)
      return _mm_load_ss(p);
    else
      return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
  }
  TK_SIMD reg load(const T* p) { return loadu(p); }
  TK_SIMD reg broadcast_pair(const T* p) requires(W == 2) { return loadu(p); }
  TK_SIMD void storeu(T* p, reg v) {
    if constexpr (sizeof(T) == 8)
      _mm_store_sd(p, v);
    else if constexpr (W == 1)
      _mm_store_ss(p, v);
    else
      _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
  }
  TK_SIMD void store(T* p, reg v) { storeu(p, v); }
  TK_SIMD reg add(reg a, reg b) { return B::add(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return B::sub(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return B::mul(a, b); }
  TK_SIMD reg div(reg a, reg b) { return B::div(a, b); }
  TK_SIMD reg min(reg a, reg b) { return B::min(a, b); }
  TK_SIMD reg max(reg a, reg b) { return B::max(a, b); }
  TK_SIMD reg and_(reg a, reg b) { return B::and_(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return B::or_(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return B::xor_(a, b); }
  TK_SIMD reg andnot(reg a, reg b) { return B::andnot(a, b); }
  TK_SIMD reg abs(reg v) { return B::abs(v); }
  TK_SIMD reg neg(reg v) { return B::neg(v); }
  TK_SIMD reg addsub(reg a, reg b) { return B::addsub(a, b); }
  TK_SIMD reg fma(reg a, reg b, reg c) requires B::fused { return B::fma(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) requires B::fused { return B::fms(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) requires B::fused { return B::fnma(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) requires B::fused { return B::fmaddsub(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) requires B::fused { return B::fmsubadd(a, b, c); }
  TK_SIMD unsigned eq_bits(reg a, reg b) { return B::eq_bits(a, b) & ((1u << W) - 1); }
  TK_SIMD T first(reg v) { return B::first(v); }
  TK_SIMD T lane(reg v, int l) { return B::lane(v, l); }
  // Pairs (two floats) only.
  TK_SIMD reg swap_pairs(reg v) requires(W == 2) { return B::swap_pairs(v); }
  TK_SIMD reg dup_even(reg v) requires(W == 2) { return B::dup_even(v); }
  TK_SIMD reg dup_odd(reg v) requires(W == 2) { return B::dup_odd(v); }
  TK_SIMD reg swap_halves(reg v) {
    if constexpr (W == 2)
      return B::swap_pairs(v);
    else
      return v;
  }
  TK_SIMD reg unpacklo(reg a, reg b) {
    if constexpr (W == 2)
      return B::unpacklo(a, b);
    else
      return a;
  }
  TK_SIMD reg unpackhi(reg a, reg b) {
    if constexpr (W == 2) {
      const reg t = _mm_unpacklo_ps(a, b);
      return _mm_movehl_ps(t, t);
    } else {
      return a;
    }
  }
  TK_SIMD reg hadd(reg a, reg b) requires(W == 2) {
    return _mm_unpacklo_ps(_mm_add_ss(a, _mm_shuffle_ps(a, a, 1)),
                           _mm_add_ss(b, _mm_shuffle_ps(b, b, 1)));
  }
  TK_SIMD T hsum_fold(reg v) {
    if constexpr (W == 2)
      return _mm_cvtss_f32(_mm_add_ss(v, _mm_shuffle_ps(v, v, 1)));
    else
      return B::first(v);
  }
  TK_SIMD T hsum_tree(reg v) { return hsum_fold(v); }
  template <bool Max> TK_SIMD T hext_fold(reg v) {
    if constexpr (W == 2) {
      const reg h = _mm_shuffle_ps(v, v, 1);
      return _mm_cvtss_f32(Max ? _mm_max_ss(h, v) : _mm_min_ss(h, v));
    } else {
      return B::first(v);
    }
  }
  template <unsigned M> TK_SIMD reg blend(reg a, reg b) {
    if constexpr (W == 1)
      return (M & 1) ? b : a;
    else
      return generic<narrow<B, W>, T, W>::template blend<M>(a, b);
  }
  // Lanes 0 and 1 as two one-lane registers, and back (two floats).
  TK_SIMD reg lo(reg v) requires(W == 2) { return v; }
  TK_SIMD reg hi(reg v) requires(W == 2) { return _mm_shuffle_ps(v, v, 1); }
  TK_SIMD reg fold(reg v) requires(W == 2) { return _mm_add_ss(v, hi(v)); }
  TK_SIMD reg combine(reg l, reg h) requires(W == 2) { return _mm_unpacklo_ps(l, h); }
  TK_SIMD void transpose(reg (&r)[W]) {
    if constexpr (W == 2) {
      const reg t = _mm_unpacklo_ps(r[0], r[1]);
      r[1] = _mm_movehl_ps(t, t);
      r[0] = t;
    }
  }
};

}  // namespace simd
}  // namespace TESMIRA_KNS
