// FMA4 backends: the SSE (128-bit) and AVX (256-bit) registers with the
// four-operand fused multiply-adds, one rounding each. Code that uses them
// runs only on processors with FMA4; fma4_emu_* in emulated.h gives the
// same results elsewhere.
#pragma once
#include <x86intrin.h>

#include "kernel/shared/simd/x86_avx.h"

namespace TESMIRA_KNS {
namespace simd {

// Adds fused multiply-adds to the existing 128-bit and 256-bit backends: each specialization
// inherits loads, stores, shuffles and plain arithmetic from sse3 or avx and replaces the fused
// operations and the flag that announces them. The halves form a chain, from 256 bits to the
// 128-bit FMA4 type and then to narrow over it, so code that steps down to fewer lanes keeps
// fusing.
template <class T> struct fma4_native_128;
template <class T> struct fma4_native_256;

template <>
struct fma4_native_128<double> : sse3<double> {
  using half = narrow_half<fma4_native_128<double>, 2>;
  // Hides the false inherited from sse2. narrow copies this flag from its backend and offers its
  // own fma family under that condition, so the one-lane half depends on it.
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_macc_pd(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_msub_pd(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_nmacc_pd(a, b, c); }
  // Even lanes get a * b - c and odd lanes a * b + c, matching _mm_fmaddsub_pd of FMA3; the next
  // method reverses the signs.
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_maddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_msubadd_pd(a, b, c); }
};
template <>
struct fma4_native_128<float> : sse3<float> {
  using half = narrow_half<fma4_native_128<float>, 4>;
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm_macc_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm_msub_ps(a, b, c); }
  // The product is negated, not the whole result: c - a * b.
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm_nmacc_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm_maddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm_msubadd_ps(a, b, c); }
};
template <>
struct fma4_native_256<double> : avx<double> {
  using half = fma4_native_128<double>;
  // A kernel that folds to half lands on a type whose flag is also true, so its tail rounds the
  // same way as its main loop.
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm256_macc_pd(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm256_msub_pd(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm256_nmacc_pd(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm256_maddsub_pd(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm256_msubadd_pd(a, b, c); }
};
template <>
struct fma4_native_256<float> : avx<float> {
  using half = fma4_native_128<float>;
  static constexpr bool fused = true;
  TK_SIMD reg fma(reg a, reg b, reg c) { return _mm256_macc_ps(a, b, c); }
  TK_SIMD reg fms(reg a, reg b, reg c) { return _mm256_msub_ps(a, b, c); }
  TK_SIMD reg fnma(reg a, reg b, reg c) { return _mm256_nmacc_ps(a, b, c); }
  TK_SIMD reg fmaddsub(reg a, reg b, reg c) { return _mm256_maddsub_ps(a, b, c); }
  TK_SIMD reg fmsubadd(reg a, reg b, reg c) { return _mm256_msubadd_ps(a, b, c); }
};

}  // namespace simd
}  // namespace TESMIRA_KNS
