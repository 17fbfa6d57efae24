/*
 * Instantiates the 16 x 4 single GEMM template on the AVX-512 emulation behind one ordinary
 * function for tests.
 */
#include "unit/simd/gemm16x4.h"

#include "kernel/shared/gemm_engine_16x4.h"

int simd_test::gemm16x4_emulated(std::int64_t m, std::int64_t n, std::int64_t k, float alpha,
                                 const float* pa, const float* pb, float* c, std::int64_t ldc) {
  return TESMIRA_KNS::gemm_engine::gemm_16x4_fma<TESMIRA_KNS::simd::avx512_emu<float>>(
      m, n, k, alpha, pa, pb, c, ldc);
}
