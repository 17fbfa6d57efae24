// The 16 x 4 single GEMM micro-kernel of the AVX-512 tables on the exact
// AVX-512 emulation (built with the emulation's flags), for comparison with
// the scalar model of its order.
#pragma once
#include <cstdint>

namespace simd_test {
int gemm16x4_emulated(std::int64_t m, std::int64_t n, std::int64_t k, float alpha,
                      const float* pa, const float* pb, float* c, std::int64_t ldc);
}  // namespace simd_test
