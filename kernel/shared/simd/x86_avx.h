// 256-bit backends: avx<T> (AVX, products and sums rounded apart) and
// avx2<T> (the same registers with FMA3 fused multiply-adds).
#pragma once
#include <immintrin.h>

#include "kernel/shared/simd/x86_sse.h"

namespace TESMIRA_KNS {
namespace simd {

// Implements the backend operations for four doubles and eight floats in a 256-bit register,
// mostly one AVX instruction each. A backend's functions hide the generic ones of the same name,
// and generic code calls back through V, so it picks up these faster forms; whatever is not
// replaced goes through memory. Reductions narrow the register to its two 128-bit halves, add or
// compare them, and hand the rest to the half backend. The FMA3 variants inherit all of this and
// add only fused operations and a different half. Nothing here holds mutable state.
template <class T> struct avx;
template <class T> struct avx2;

// W lanes of all ones, then W of zeros: the mask of the first n lanes
// starts at bits + W - n.
template <class I, int W> struct lane_masks;
// The primary template has no definition, so a mask for any other element type or width fails to
// compile.
template <> struct lane_masks<long long, 4> {
  static constexpr long long bits[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
};
template <> struct lane_masks<int, 8> {
  static constexpr int bits[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                   0,  0,  0,  0,  0,  0,  0,  0};
};

// Derives from generic with itself as V, so generic's subadd, for one, reaches the addsub and neg
// defined here.
template <>
struct avx<double> : generic<avx<double>, double, 4> {
  using reg = __m256d;
  using half = sse3<double>;
  static constexpr bool fused = false;
  TK_SIMD reg zero() { return _mm256_setzero_pd(); }
  TK_SIMD reg set1(double x) { return _mm256_set1_pd(x); }
  TK_SIMD reg broadcast(const double* p) { return _mm256_broadcast_sd(p); }
  TK_SIMD reg broadcast_pair(const double* p) {
    return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p));
  }
  // p must be 32-byte aligned here and in store, or the access may fault; loadu and storeu take
  // any address.
  TK_SIMD reg load(const double* p) { return _mm256_load_pd(p); }
  TK_SIMD reg loadu(const double* p) { return _mm256_loadu_pd(p); }
  TK_SIMD void store(double* p, reg v) { _mm256_store_pd(p, v); }
  TK_SIMD void storeu(double* p, reg v) { _mm256_storeu_pd(p, v); }
  // vmaskmovpd: masked-off lanes are neither read nor written. Lane l of
  // the mask is all ones when l < n (0 <= n <= 4).
  TK_SIMD __m256i first_lanes(int n) {
    // With n = 3 the window starts at bits + 1 and reads -1, -1, -1, 0; n = 0 gives all zeros and
    // n = 4 all ones. An n outside 0..4 would read beyond the table. The start moves by one
    // element at a time, hence the unaligned load.
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(lane_masks<long long, 4>::bits + 4 - n));
  }
  TK_SIMD reg load_first(const double* p, int n) {
    return _mm256_maskload_pd(p, first_lanes(n));
  }
  TK_SIMD void store_first(double* p, reg v, int n) {
    _mm256_maskstore_pd(p, first_lanes(n), v);
  }
  TK_SIMD reg add(reg a, reg b) { return _mm256_add_pd(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm256_sub_pd(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm256_mul_pd(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm256_div_pd(a, b); }
  TK_SIMD reg min(reg a, reg b) { return _mm256_min_pd(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm256_max_pd(a, b); }
  TK_SIMD reg and_(reg a, reg b) { return _mm256_and_pd(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm256_or_pd(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm256_xor_pd(a, b); }
  // The complement falls on the first operand: ~a & b.
  TK_SIMD reg andnot(reg a, reg b) { return _mm256_andnot_pd(a, b); }
  // -0.0 has only its sign bit set, so it serves as the mask here and in neg. Flipping the bit
  // also turns +0.0 into -0.0, which 0 - v would not do.
  TK_SIMD reg abs(reg v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
  TK_SIMD reg neg(reg v) { return _mm256_xor_pd(_mm256_set1_pd(-0.0), v); }
  TK_SIMD reg addsub(reg a, reg b) { return _mm256_addsub_pd(a, b); }
  // Works per 128-bit block, so the result is a0+a1, b0+b1, a2+a3, b2+b3, with a and b
  // alternating.
  TK_SIMD reg hadd(reg a, reg b) { return _mm256_hadd_pd(a, b); }
  TK_SIMD unsigned eq_bits(reg a, reg b) {
    // The compare is false for NaN: (1, NaN, 3, 4) against (1, NaN, 0, 4) sets bits 0 and 3,
    // giving 9.
    return unsigned(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ)));
  }
  TK_SIMD double first(reg v) { return _mm256_cvtsd_f64(v); }
  TK_SIMD half::reg lo(reg v) { return _mm256_castpd256_pd128(v); }
  TK_SIMD half::reg hi(reg v) { return _mm256_extractf128_pd(v, 1); }
  TK_SIMD half::reg fold(reg v) { return _mm_add_pd(lo(v), hi(v)); }
  TK_SIMD reg combine(half::reg l, half::reg h) {
    // The cast leaves the upper half undefined; the insert then fills it with h, so no undefined
    // lane remains.
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(l), h, 1);
  }
  // (l0 + l2) + (l1 + l3).
  TK_SIMD double hsum_fold(reg v) { return half::hsum_fold(fold(v)); }
  // hsum_fold of four registers at once: (l0 + l2) and (l1 + l3) of all
  // four by two cross-half moves and one add, then the pair sums by hadd.
  TK_SIMD void hsum_fold_n(const reg (&s)[4], double* out) {
    // Selector 0x20 gathers the lower halves of s[0] and s[1], 0x31 their upper halves. The sum
    // holds l0 + l2 and l1 + l3 of s[0], then the same of s[1], which keeps the addition order of
    // hsum_fold and so its rounding.
    const reg p01 = _mm256_add_pd(_mm256_permute2f128_pd(s[0], s[1], 0x20),
                                  _mm256_permute2f128_pd(s[0], s[1], 0x31));
    const reg p23 = _mm256_add_pd(_mm256_permute2f128_pd(s[2], s[3], 0x20),
                                  _mm256_permute2f128_pd(s[2], s[3], 0x31));
    // (s0, s2, s1, s3)
    alignas(32) double r[4];
    _mm256_store_pd(r, _mm256_hadd_pd(p01, p23));
    // hadd alternates its operands by block, so s[2]'s sum lands in r[1] and s[1]'s in r[2]; the
    // middle two are exchanged here.
    out[0] = r[0];
    out[1] = r[2];
    out[2] = r[1];
    out[3] = r[3];
  }
  // Takes every count other than four, for which the non-template overload wins. The overload
  // above hides generic's version, so it has to be forwarded explicitly.
  template <class R, int N> TK_SIMD void hsum_fold_n(const R (&s)[N], double* out) {
    generic::hsum_fold_n(s, out);
  }
  template <bool Max> TK_SIMD double hext_fold(reg v) {
    // The upper half is the first operand because maxpd and minpd return the second when either is
    // NaN or both are zero; the lower lane then wins, as in generic's hext_fold.
    const half::reg h = Max ? _mm_max_pd(hi(v), lo(v)) : _mm_min_pd(hi(v), lo(v));
    return half::hext_fold<Max>(h);
  }
  // Bit l of the immediate picks the odd lane of l's own 128-bit block: 0x5 gives l1, l0, l3, l2,
  // and 0xF in dup_odd takes the odd lane everywhere.
  TK_SIMD reg swap_pairs(reg v) { return _mm256_permute_pd(v, 0x5); }
  TK_SIMD reg swap_halves(reg v) { return _mm256_permute2f128_pd(v, v, 0x01); }
  TK_SIMD reg dup_even(reg v) { return _mm256_movedup_pd(v); }
  TK_SIMD reg dup_odd(reg v) { return _mm256_permute_pd(v, 0xF); }
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm256_unpacklo_pd(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm256_unpackhi_pd(a, b); }
  // (lower halves of a and b), (upper halves of a and b).
  TK_SIMD reg lo_halves(reg a, reg b) { return _mm256_permute2f128_pd(a, b, 0x20); }
  TK_SIMD reg hi_halves(reg a, reg b) { return _mm256_permute2f128_pd(a, b, 0x31); }
  template <unsigned M> TK_SIMD reg blend(reg a, reg b) {
    return _mm256_blend_pd(a, b, M);
  }
  // Lane l from b where the sign bit of lane l of m is set, else from a.
  TK_SIMD reg blendv(reg a, reg b, reg m) { return _mm256_blendv_pd(a, b, m); }
  // Each lane becomes all ones or all zeros, a form blendv can take as m; a NaN on either side
  // compares false and so selects a.
  TK_SIMD reg cmp_ge(reg a, reg b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  TK_SIMD reg cmp_lt(reg a, reg b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  TK_SIMD void transpose(reg (&r)[4]) {
    // t0 holds columns 0 and 2 of rows 0 and 1, one per 128-bit half, and t1 columns 1 and 3; t2
    // and t3 hold the same for rows 2 and 3. All four are formed before r is overwritten.
    const reg t0 = _mm256_unpacklo_pd(r[0], r[1]);
    const reg t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const reg t2 = _mm256_unpacklo_pd(r[2], r[3]);
    const reg t3 = _mm256_unpackhi_pd(r[2], r[3]);
    r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

// Has no hsum_fold_n or hext_fold of its own, so generic's versions serve: a loop over hsum_fold,
// and a fold through memory.
template <>
struct avx<float> : generic<avx<float>, float, 8> {
  using reg = __m256;
  using half = sse3<float>;
  static constexpr bool fused = false;
  TK_SIMD reg zero() { return _mm256_setzero_ps(); }
  TK_SIMD reg set1(float x) { return _mm256_set1_ps(x); }
  TK_SIMD reg broadcast(const float* p) { return _mm256_broadcast_ss(p); }
  TK_SIMD reg broadcast_pair(const float* p) {
    // Moves the two floats as one 64-bit unit; no arithmetic touches them, so their bits arrive
    // unchanged.
    return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(p)));
  }
  TK_SIMD reg load(const float* p) { return _mm256_load_ps(p); }
  TK_SIMD reg loadu(const float* p) { return _mm256_loadu_ps(p); }
  TK_SIMD void store(float* p, reg v) { _mm256_store_ps(p, v); }
  TK_SIMD void storeu(float* p, reg v) { _mm256_storeu_ps(p, v); }
  // Needs 0 <= n <= 8. With n = 5 the window starts at bits + 3: five lanes of ones, then three of
  // zeros.
  TK_SIMD __m256i first_lanes(int n) {
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(lane_masks<int, 8>::bits + 8 - n));
  }
  TK_SIMD reg load_first(const float* p, int n) {
    return _mm256_maskload_ps(p, first_lanes(n));
  }
  TK_SIMD void store_first(float* p, reg v, int n) {
    _mm256_maskstore_ps(p, first_lanes(n), v);
  }
  TK_SIMD reg add(reg a, reg b) { return _mm256_add_ps(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm256_sub_ps(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm256_mul_ps(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm256_div_ps(a, b); }
  TK_SIMD reg min(reg a, reg b) { return _mm256_min_ps(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm256_max_ps(a, b); }
  TK_SIMD reg and_(reg a, reg b) { return _mm256_and_ps(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm256_or_ps(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm256_xor_ps(a, b); }
  TK_SIMD reg andnot(reg a, reg b) { return _mm256_andnot_ps(a, b); }
  TK_SIMD reg abs(reg v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
  TK_SIMD reg neg(reg v) { return _mm256_xor_ps(_mm256_set1_ps(-0.0f), v); }
  TK_SIMD reg addsub(reg a, reg b) { return _mm256_addsub_ps(a, b); }
  TK_SIMD reg hadd(reg a, reg b) { return _mm256_hadd_ps(a, b); }
  TK_SIMD unsigned eq_bits(reg a, reg b) {
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_EQ_OQ)));
  }
  TK_SIMD float first(reg v) { return _mm256_cvtss_f32(v); }
  TK_SIMD half::reg lo(reg v) { return _mm256_castps256_ps128(v); }
  TK_SIMD half::reg hi(reg v) { return _mm256_extractf128_ps(v, 1); }
  TK_SIMD half::reg fold(reg v) { return _mm_add_ps(lo(v), hi(v)); }
  TK_SIMD reg combine(half::reg l, half::reg h) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(l), h, 1);
  }
  // For lanes 1 to 8 the fold gives 6, 8, 10, 12; the half then adds 6 + 10 and 8 + 12, and 16 +
  // 20 = 36.
  TK_SIMD float hsum_fold(reg v) { return half::hsum_fold(fold(v)); }
  // 0xB1 selects lanes 1, 0, 3, 2 within each 128-bit block.
  TK_SIMD reg swap_pairs(reg v) { return _mm256_permute_ps(v, 0xB1); }
  TK_SIMD reg swap_halves(reg v) { return _mm256_permute2f128_ps(v, v, 0x01); }
  TK_SIMD reg dup_even(reg v) { return _mm256_moveldup_ps(v); }
  TK_SIMD reg dup_odd(reg v) { return _mm256_movehdup_ps(v); }
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm256_unpacklo_ps(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm256_unpackhi_ps(a, b); }
  template <unsigned M> TK_SIMD reg shuffle(reg a, reg b) { return _mm256_shuffle_ps(a, b, M); }
  TK_SIMD reg lo_halves(reg a, reg b) { return _mm256_permute2f128_ps(a, b, 0x20); }
  TK_SIMD reg hi_halves(reg a, reg b) { return _mm256_permute2f128_ps(a, b, 0x31); }
  // Pairs of rows interleaved, then 4 x 4 blocks of each 128-bit half
  // gathered, then the halves exchanged.
  TK_SIMD void transpose(reg (&r)[8]) {
    reg t[8], u[8];
    for (int i = 0; i < 4; ++i) {
      // For rows a and b the low interleave is a0 b0 a1 b1 | a4 b4 a5 b5; the high one holds
      // columns 2, 3 and 6, 7.
      t[2 * i] = _mm256_unpacklo_ps(r[2 * i], r[2 * i + 1]);
      t[2 * i + 1] = _mm256_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
      const reg *lo = t + 4 * i;  // rows 4i ... 4i+3
      // 0x44 joins the first pairs of both operands and 0xEE the second pairs, so u[4i + c] holds
      // column c of rows 4i to 4i+3 in its lower half and column c + 4 in its upper half.
      u[4 * i + 0] = _mm256_shuffle_ps(lo[0], lo[2], 0x44);
      u[4 * i + 1] = _mm256_shuffle_ps(lo[0], lo[2], 0xEE);
      u[4 * i + 2] = _mm256_shuffle_ps(lo[1], lo[3], 0x44);
      u[4 * i + 3] = _mm256_shuffle_ps(lo[1], lo[3], 0xEE);
    }
    for (int c = 0; c < 4; ++c) {
      // u[c] brings rows 0 to 3 and u[4 + c] rows 4 to 7; the lower halves together make column c,
      // the upper halves column c + 4.
      r[c] = _mm256_permute2f128_ps(u[c], u[4 + c], 0x20);
      r[c + 4] = _mm256_permute2f128_ps(u[c], u[4 + c], 0x31);
    }
  }
  template <unsigned M> TK_SIMD reg blend(reg a, reg b) {
    return _mm256_blend_ps(a, b, M);
  }
};

#if defined(__FMA__)
// The generic base still has avx<double> as its V, and inherited functions such as hsum_fold still
// use avx's own half; the half named here is seen only by code that goes through avx2.
template <>
struct avx2<double> : avx<double> {
  using half = fma3_128<double>;
  // Hides the inherited false, which makes madd and its relatives choose the fused forms by
  // default.
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm256_fmadd_pd(a, b, c); }
  // One rounding can change the result: with a = b = 1 + 2^-27 and c = 1 + 2^-26 this gives 2^-54,
  // while a rounded product followed by a subtraction gives 0.
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm256_fmsub_pd(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm256_fnmadd_pd(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm256_fmaddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm256_fmsubadd_pd(a, b, c); }
};
// As for double, only the fused operations, the flag and the half differ from avx<float>.
template <>
struct avx2<float> : avx<float> {
  using half = fma3_128<float>;
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm256_fmadd_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm256_fmsub_ps(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm256_fnmadd_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm256_fmaddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm256_fmsubadd_ps(a, b, c); }
};
#endif

}  // namespace simd
}  // namespace TESMIRA_KNS
