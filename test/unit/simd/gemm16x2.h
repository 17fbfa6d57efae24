// The 16 x 2 double GEMM micro-kernel engine instance on the exact AVX-512
// emulation (built with the emulation's flags), for comparison with the
// native kernel and the scalar model.
#pragma once
#include <cstdint>

namespace simd_test {
int gemm16x2_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                      const double* pa, const double* pb, double* c, std::int64_t ldc);
}  // namespace simd_test
