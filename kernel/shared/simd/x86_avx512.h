// The 512-bit AVX-512 backend (F, DQ, VL): 8 doubles or 16 floats, masks
// of one bit a lane, 64-bit (double) or 32-bit (float) index vectors.
// avx512_emu in emulated.h gives the same result for every operation.
#pragma once
#include <immintrin.h>

#include "kernel/shared/simd/x86_avx.h"

namespace TESMIRA_KNS {
namespace simd {

// Wraps AVX-512 intrinsics behind one set of operation names for 8 doubles or 16 floats, so that a
// kernel written against a backend type compiles to 512-bit code. Each specialization passes
// itself to the generic base and names avx2 of the same element as its half: lo, hi and fold step
// down to it, combine steps back up, and hsum_fold ends there. Short or conditional work goes
// through masks, where bit l governs lane l, from first_mask or a comparison into the masked
// loads, stores and arithmetic. Strided access builds an index vector once with index_stride and
// hands it to gather or scatter.
template <class T> struct avx512_native;

// Lanes are numbered from the lowest address, and the 128-bit blocks that several shuffles work in
// hold two lanes each.
template <>
struct avx512_native<double> : generic<avx512_native<double>, double, 8> {
  using reg = __m512d;
  using half = avx2<double>;
  using mask = __mmask8;
  using index = __m512i;
  // Tells code that takes the backend as a parameter that fma and its relatives round once, so a *
  // b enters the sum exactly.
  static constexpr bool fused = true;
  TK_SIMD reg zero() { return _mm512_setzero_pd(); }
  TK_SIMD reg set1(double x) { return _mm512_set1_pd(x); }
  TK_SIMD reg broadcast(const double* p) { return _mm512_set1_pd(*p); }
  TK_SIMD reg broadcast_pair(const double* p) { return _mm512_broadcast_f64x2(_mm_loadu_pd(p)); }
  // The address must be a multiple of 64 bytes, or the load faults; loadu takes any address.
  TK_SIMD reg load(const double* p) { return _mm512_load_pd(p); }
  TK_SIMD reg loadu(const double* p) { return _mm512_loadu_pd(p); }
  TK_SIMD void store(double* p, reg v) { _mm512_store_pd(p, v); }
  TK_SIMD void storeu(double* p, reg v) { _mm512_storeu_pd(p, v); }
  TK_SIMD reg add(reg a, reg b) { return _mm512_add_pd(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm512_sub_pd(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm512_mul_pd(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm512_div_pd(a, b); }
  // Operand order matters: when either lane is NaN, or both are zeros, the result is b. So
  // min(NaN, 1) is 1 but min(1, NaN) is NaN. max follows the same rule.
  TK_SIMD reg min(reg a, reg b) { return _mm512_min_pd(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm512_max_pd(a, b); }
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm512_fmadd_pd(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm512_fmsub_pd(a, b, c); }
  // Computes c - a * b with one rounding, the usual step of an elimination or a residual update.
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm512_fnmadd_pd(a, b, c); }
  // Even lanes get a * b - c and odd lanes a * b + c, the sign pattern of a complex product held
  // as (re, im) pairs; fmsubadd swaps the two signs.
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm512_fmaddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm512_fmsubadd_pd(a, b, c); }
  TK_SIMD reg and_(reg a, reg b) { return _mm512_and_pd(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm512_or_pd(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm512_xor_pd(a, b); }
  // The complement falls on the first operand: (~a) & b. Swapping the arguments changes the
  // result.
  TK_SIMD reg andnot(reg a, reg b) { return _mm512_andnot_pd(a, b); }
  // -0.0 has just the sign bit set, so clearing that bit leaves the magnitude, also for -0.0,
  // infinities and NaNs.
  TK_SIMD reg abs(reg v) { return _mm512_andnot_pd(_mm512_set1_pd(-0.0), v); }
  // Flipping the sign bit turns +0.0 into -0.0, which the subtraction 0 - v would not do under the
  // default rounding.
  TK_SIMD reg neg(reg v) { return _mm512_xor_pd(_mm512_set1_pd(-0.0), v); }
  // Bit l is set when lane l compares equal. The comparison is ordered, so a NaN lane gives 0,
  // while +0.0 and -0.0 count as equal.
  TK_SIMD unsigned eq_bits(reg a, reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  TK_SIMD double first(reg v) { return _mm512_cvtsd_f64(v); }
  TK_SIMD half::reg lo(reg v) { return _mm512_castpd512_pd256(v); }
  TK_SIMD half::reg hi(reg v) { return _mm512_extractf64x4_pd(v, 1); }
  // Lane l of the result is v[l] + v[l + 4]. This pairing fixes the rounding of hsum_fold, so
  // another pairing could change the last bit of a sum.
  TK_SIMD half::reg fold(reg v) { return _mm256_add_pd(lo(v), hi(v)); }
  TK_SIMD reg combine(half::reg l, half::reg h) {
    // The cast leaves the upper 256 bits undefined; the insert then fills them with h, so no
    // undefined lane survives.
    return _mm512_insertf64x4(_mm512_castpd256_pd512(l), h, 1);
  }
  TK_SIMD double hsum_fold(reg v) { return half::hsum_fold(fold(v)); }
  // One selector bit a lane: 0x55 sets the even ones, so lane 0 reads lane 1 and lane 1 reads lane
  // 0, giving the order 1, 0, 3, 2, 5, 4, 7, 6.
  TK_SIMD reg swap_pairs(reg v) { return _mm512_permute_pd(v, 0x55); }
  // 0x4E holds the block numbers 2, 3, 0, 1 from its low bits up, so lanes 4 to 7 come first and
  // lanes 0 to 3 after them.
  TK_SIMD reg swap_halves(reg v) { return _mm512_shuffle_f64x2(v, v, 0x4E); }
  TK_SIMD reg dup_even(reg v) { return _mm512_movedup_pd(v); }
  TK_SIMD reg dup_odd(reg v) { return _mm512_permute_pd(v, 0xFF); }
  template <int I> TK_SIMD reg dup_pair(reg v) { return _mm512_shuffle_f64x2(v, v, I * 0x55); }
  // Interleaves within each 128-bit block, not across the register: a0, b0, a2, b2, a4, b4, a6,
  // b6. unpackhi gives the odd lanes likewise.
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm512_unpacklo_pd(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm512_unpackhi_pd(a, b); }
  template <unsigned M> TK_SIMD reg blend(reg a, reg b) {
    // A set bit of M takes the lane from b, a clear one from a.
    return _mm512_mask_blend_pd(mask(M), a, b);
  }
  TK_SIMD reg addsub(reg a, reg b) {
    // The sum is formed in all lanes, then the even lanes, the set bits of 0x55, are replaced by a
    // - b: a0 - b0, a1 + b1, a2 - b2 and so on.
    return _mm512_mask_sub_pd(_mm512_add_pd(a, b), mask(0x55), a, b);
  }
  // An 8 x 8 block, register i holding row i, becomes its transpose:
  // pairs of rows interleaved, then 128-bit lanes gathered twice.
  TK_SIMD void transpose(reg (&r)[8]) {
    // Two stages of temporaries are needed because r is both input and output; r is first written
    // once u holds the whole block.
    reg t[8], u[8];
    for (int k = 0; k < 4; ++k) {
      // t[0] is r0[0], r1[0], r0[2], r1[2], up to r0[6], r1[6]: the even columns of two rows. The
      // unpackhi below takes the odd columns.
      t[2 * k] = _mm512_unpacklo_pd(r[2 * k], r[2 * k + 1]);
      t[2 * k + 1] = _mm512_unpackhi_pd(r[2 * k], r[2 * k + 1]);
    }
    // u[4h + e]: elements (e = 0: 0 and 4, 1: 2 and 6, 2: 1 and 5, 3: 3 and 7)
    // of rows 4h .. 4h + 3.
    for (int h = 0; h < 2; ++h) {
      // 0x88 picks blocks 0 and 2 of each operand and 0xDD blocks 1 and 3. So u[0] holds column 0
      // of rows 0 and 1, column 4 of the same rows, then both again for rows 2 and 3.
      u[4 * h] = _mm512_shuffle_f64x2(t[4 * h], t[4 * h + 2], 0x88);
      u[4 * h + 1] = _mm512_shuffle_f64x2(t[4 * h], t[4 * h + 2], 0xDD);
      u[4 * h + 2] = _mm512_shuffle_f64x2(t[4 * h + 1], t[4 * h + 3], 0x88);
      u[4 * h + 3] = _mm512_shuffle_f64x2(t[4 * h + 1], t[4 * h + 3], 0xDD);
    }
    // Joins rows 0 to 3 from u[0] with rows 4 to 7 from u[4]. The outputs go in the order 0, 4, 2,
    // 6, 1, 5, 3, 7 because each u pair carries two columns four apart.
    r[0] = _mm512_shuffle_f64x2(u[0], u[4], 0x88);
    r[4] = _mm512_shuffle_f64x2(u[0], u[4], 0xDD);
    r[2] = _mm512_shuffle_f64x2(u[1], u[5], 0x88);
    r[6] = _mm512_shuffle_f64x2(u[1], u[5], 0xDD);
    r[1] = _mm512_shuffle_f64x2(u[2], u[6], 0x88);
    r[5] = _mm512_shuffle_f64x2(u[2], u[6], 0xDD);
    r[3] = _mm512_shuffle_f64x2(u[3], u[7], 0x88);
    r[7] = _mm512_shuffle_f64x2(u[3], u[7], 0xDD);
  }

  // n = 3 gives binary 111 and n = 0 an empty mask. The test for n >= 8 also keeps large counts
  // away from a shift by 32 or more, which is undefined; n must not be negative.
  TK_SIMD mask first_mask(int n) { return mask(n >= 8 ? 0xFF : (1u << n) - 1); }
  // Lanes with a clear bit keep src, and their memory is not accessed, so p may run past the end
  // of an array there.
  TK_SIMD reg mask_loadu(reg src, mask m, const double* p) { return _mm512_mask_loadu_pd(src, m, p); }
  TK_SIMD reg maskz_loadu(mask m, const double* p) { return _mm512_maskz_loadu_pd(m, p); }
  TK_SIMD void mask_storeu(double* p, mask m, reg v) { _mm512_mask_storeu_pd(p, m, v); }
  // Reads n elements and sets the remaining lanes to +0.0; with n = 0 nothing is read.
  TK_SIMD reg load_first(const double* p, int n) { return maskz_loadu(first_mask(n), p); }
  // Elements from p[n] on keep their contents, so a tail can be written without first reading what
  // follows it.
  TK_SIMD void store_first(double* p, reg v, int n) { mask_storeu(p, first_mask(n), v); }
  TK_SIMD reg mask_mov(reg src, mask m, reg v) { return _mm512_mask_mov_pd(src, m, v); }
  // Computes a * b + c where the bit is set; the other lanes keep a, not c. An accumulator passed
  // as c is therefore lost in the masked-off lanes.
  TK_SIMD reg mask_fma(reg a, mask m, reg b, reg c) { return _mm512_mask_fmadd_pd(a, m, b, c); }
  TK_SIMD reg maskz_fma(mask m, reg a, reg b, reg c) { return _mm512_maskz_fmadd_pd(m, a, b, c); }
  TK_SIMD reg mask_add(reg src, mask m, reg a, reg b) { return _mm512_mask_add_pd(src, m, a, b); }
  TK_SIMD reg mask_mul(reg src, mask m, reg a, reg b) { return _mm512_mask_mul_pd(src, m, a, b); }
  // Ordered comparison: a NaN on either side gives a 0 bit, so the complement of this mask is not
  // the same as a >= b.
  TK_SIMD mask cmp_lt(reg a, reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  TK_SIMD mask cmp_le(reg a, reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  TK_SIMD mask cmp_eq(reg a, reg b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  TK_SIMD index index_stride(i64 inc) {
    // Lane l holds l * inc, counted in elements: inc = -2 gives 0, -2, -4 down to -14, walking
    // downward from p.
    return _mm512_mullo_epi64(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_epi64(inc));
  }
  // The scale 8 turns element indexes into byte offsets, so idx must not be scaled beforehand.
  TK_SIMD reg gather(const double* p, index idx) { return _mm512_i64gather_pd(idx, p, 8); }
  TK_SIMD reg mask_gather(reg src, mask m, const double* p, index idx) {
    return _mm512_mask_i64gather_pd(src, m, idx, p, 8);
  }
  // Where indexes repeat, the highest lane's value is the one left in memory, as with inc = 0.
  TK_SIMD void scatter(double* p, index idx, reg v) { _mm512_i64scatter_pd(p, idx, v, 8); }
  TK_SIMD void mask_scatter(double* p, mask m, index idx, reg v) {
    _mm512_mask_i64scatter_pd(p, m, idx, v, 8);
  }
};

// Float lanes take 32-bit indexes: an index_stride beyond the int range
// needs a 64-bit path of the kernel's own.
template <>
struct avx512_native<float> : generic<avx512_native<float>, float, 16> {
  using reg = __m512;
  using half = avx2<float>;
  using mask = __mmask16;
  using index = __m512i;
  static constexpr bool fused = true;
  TK_SIMD reg zero() { return _mm512_setzero_ps(); }
  TK_SIMD reg set1(float x) { return _mm512_set1_ps(x); }
  TK_SIMD reg broadcast(const float* p) { return _mm512_set1_ps(*p); }
  TK_SIMD reg broadcast_pair(const float* p) {
    double v;
    // Copies the eight bytes of two floats with no demand on alignment or type. The double merely
    // carries the bits, since no arithmetic touches it, and is then repeated in all eight pairs.
    __builtin_memcpy(&v, p, sizeof v);
    return _mm512_castpd_ps(_mm512_set1_pd(v));
  }
  TK_SIMD reg load(const float* p) { return _mm512_load_ps(p); }
  TK_SIMD reg loadu(const float* p) { return _mm512_loadu_ps(p); }
  TK_SIMD void store(float* p, reg v) { _mm512_store_ps(p, v); }
  TK_SIMD void storeu(float* p, reg v) { _mm512_storeu_ps(p, v); }
  TK_SIMD reg add(reg a, reg b) { return _mm512_add_ps(a, b); }
  TK_SIMD reg sub(reg a, reg b) { return _mm512_sub_ps(a, b); }
  TK_SIMD reg mul(reg a, reg b) { return _mm512_mul_ps(a, b); }
  TK_SIMD reg div(reg a, reg b) { return _mm512_div_ps(a, b); }
  TK_SIMD reg min(reg a, reg b) { return _mm512_min_ps(a, b); }
  TK_SIMD reg max(reg a, reg b) { return _mm512_max_ps(a, b); }
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm512_fmadd_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm512_fmsub_ps(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm512_fnmadd_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm512_fmaddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm512_fmsubadd_ps(a, b, c); }
  TK_SIMD reg and_(reg a, reg b) { return _mm512_and_ps(a, b); }
  TK_SIMD reg or_(reg a, reg b) { return _mm512_or_ps(a, b); }
  TK_SIMD reg xor_(reg a, reg b) { return _mm512_xor_ps(a, b); }
  TK_SIMD reg andnot(reg a, reg b) { return _mm512_andnot_ps(a, b); }
  TK_SIMD reg abs(reg v) { return _mm512_andnot_ps(_mm512_set1_ps(-0.0f), v); }
  TK_SIMD reg neg(reg v) { return _mm512_xor_ps(_mm512_set1_ps(-0.0f), v); }
  TK_SIMD unsigned eq_bits(reg a, reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
  TK_SIMD float first(reg v) { return _mm512_cvtss_f32(v); }
  TK_SIMD half::reg lo(reg v) { return _mm512_castps512_ps256(v); }
  TK_SIMD half::reg hi(reg v) { return _mm512_extractf32x8_ps(v, 1); }
  TK_SIMD half::reg fold(reg v) { return _mm256_add_ps(lo(v), hi(v)); }
  TK_SIMD reg combine(half::reg l, half::reg h) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(l), h, 1);
  }
  TK_SIMD float hsum_fold(reg v) { return half::hsum_fold(fold(v)); }
  // 0xB1 encodes the order 1, 0, 3, 2, applied within each block of four lanes.
  TK_SIMD reg swap_pairs(reg v) { return _mm512_permute_ps(v, 0xB1); }
  TK_SIMD reg swap_halves(reg v) { return _mm512_shuffle_f32x4(v, v, 0x4E); }
  TK_SIMD reg dup_even(reg v) { return _mm512_moveldup_ps(v); }
  TK_SIMD reg dup_odd(reg v) { return _mm512_movehdup_ps(v); }
  template <int I> TK_SIMD reg dup_pair(reg v) {
    return _mm512_castpd_ps(_mm512_permutexvar_pd(_mm512_set1_epi64(I), _mm512_castps_pd(v)));
  }
  TK_SIMD reg unpacklo(reg a, reg b) { return _mm512_unpacklo_ps(a, b); }
  TK_SIMD reg unpackhi(reg a, reg b) { return _mm512_unpackhi_ps(a, b); }
  template <unsigned M> TK_SIMD reg blend(reg a, reg b) {
    return _mm512_mask_blend_ps(mask(M), a, b);
  }
  TK_SIMD reg addsub(reg a, reg b) {
    return _mm512_mask_sub_ps(_mm512_add_ps(a, b), mask(0x5555), a, b);
  }

  // For n = 5 the mask is 0x1F; the upper test bounds the shift as in the double version.
  TK_SIMD mask first_mask(int n) { return mask(n >= 16 ? 0xFFFF : (1u << n) - 1); }
  TK_SIMD reg mask_loadu(reg src, mask m, const float* p) { return _mm512_mask_loadu_ps(src, m, p); }
  TK_SIMD reg maskz_loadu(mask m, const float* p) { return _mm512_maskz_loadu_ps(m, p); }
  TK_SIMD void mask_storeu(float* p, mask m, reg v) { _mm512_mask_storeu_ps(p, m, v); }
  TK_SIMD reg load_first(const float* p, int n) { return maskz_loadu(first_mask(n), p); }
  TK_SIMD void store_first(float* p, reg v, int n) { mask_storeu(p, first_mask(n), v); }
  TK_SIMD reg mask_mov(reg src, mask m, reg v) { return _mm512_mask_mov_ps(src, m, v); }
  TK_SIMD reg mask_fma(reg a, mask m, reg b, reg c) { return _mm512_mask_fmadd_ps(a, m, b, c); }
  TK_SIMD reg maskz_fma(mask m, reg a, reg b, reg c) { return _mm512_maskz_fmadd_ps(m, a, b, c); }
  TK_SIMD reg mask_add(reg src, mask m, reg a, reg b) { return _mm512_mask_add_ps(src, m, a, b); }
  TK_SIMD reg mask_mul(reg src, mask m, reg a, reg b) { return _mm512_mask_mul_ps(src, m, a, b); }
  TK_SIMD mask cmp_lt(reg a, reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
  TK_SIMD mask cmp_le(reg a, reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
  TK_SIMD mask cmp_eq(reg a, reg b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
  TK_SIMD index index_stride(i64 inc) {
    // The products keep their low 32 bits, and the largest is 15 * inc. At inc = 143165576 it is
    // 2147483640 and still fits; one more would wrap to a negative index.
    return _mm512_mullo_epi32(
        _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi32(int(inc)));
  }
  // Indexes are sign-extended before the scale of 4 bytes is applied, so negative strides work.
  TK_SIMD reg gather(const float* p, index idx) { return _mm512_i32gather_ps(idx, p, 4); }
  TK_SIMD reg mask_gather(reg src, mask m, const float* p, index idx) {
    return _mm512_mask_i32gather_ps(src, m, idx, p, 4);
  }
  TK_SIMD void scatter(float* p, index idx, reg v) { _mm512_i32scatter_ps(p, idx, v, 4); }
  TK_SIMD void mask_scatter(float* p, mask m, index idx, reg v) {
    _mm512_mask_i32scatter_ps(p, m, idx, v, 4);
  }
};

}  // namespace simd
}  // namespace TESMIRA_KNS
