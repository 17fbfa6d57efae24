// 128-bit backends: sse<T> (SSE2/SSE3, products and sums rounded apart) and
// fma3_128<T> (the same registers with FMA3 fused multiply-adds). Compiled
// with AVX flags these are the VEX-encoded 128-bit forms.
#pragma once
#include <immintrin.h>

#include "kernel/shared/simd/generic.h"

namespace TESMIRA_KNS {
namespace simd {

template <class T> struct sse;
template <class T> struct fma3_128;

template <>
struct sse<double> : generic<sse<double>, double, 2> {
  using reg = __m128d;
  using half = void;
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
  TK_SIMD reg addsub(reg a, reg b) {
#if defined(__SSE3__)
    return _mm_addsub_pd(a, b);
#else
    return generic::addsub(a, b);
#endif
  }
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
  TK_SIMD void transpose(reg (&r)[2]) {
    const reg t = _mm_unpacklo_pd(r[0], r[1]);
    r[1] = _mm_unpackhi_pd(r[0], r[1]);
    r[0] = t;
  }
};

template <>
struct sse<float> : generic<sse<float>, float, 4> {
  using reg = __m128;
  using half = void;
  static constexpr bool fused = false;
  TK_SIMD reg zero() { return _mm_setzero_ps(); }
  TK_SIMD reg set1(float x) { return _mm_set1_ps(x); }
  TK_SIMD reg broadcast(const float* p) { return _mm_set1_ps(*p); }
  TK_SIMD reg load(const float* p) { return _mm_load_ps(p); }
  TK_SIMD reg loadu(const float* p) { return _mm_loadu_ps(p); }
  TK_SIMD void store(float* p, reg v) { _mm_store_ps(p, v); }
  TK_SIMD void storeu(float* p, reg v) { _mm_storeu_ps(p, v); }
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
  TK_SIMD reg addsub(reg a, reg b) {
#if defined(__SSE3__)
    return _mm_addsub_ps(a, b);
#else
    return generic::addsub(a, b);
#endif
  }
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
  // (l0 + l2) + (l1 + l3).
  TK_SIMD float hsum_fold(reg v) {
    const reg h = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
  }
};

#if defined(__FMA__)
// The 128-bit registers with FMA3: one rounding per fused operation.
template <>
struct fma3_128<double> : sse<double> {
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_fmadd_pd(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_fmsub_pd(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_fnmadd_pd(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_fmaddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_fmsubadd_pd(a, b, c); }
};
template <>
struct fma3_128<float> : sse<float> {
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_fmadd_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_fmsub_ps(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_fnmadd_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_fmaddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_fmsubadd_ps(a, b, c); }
};
#endif

}  // namespace simd
}  // namespace TESMIRA_KNS
