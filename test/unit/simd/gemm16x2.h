// The 16 x 2 double GEMM micro-kernel engine instance and its TRMM kernels
// on the exact AVX-512 emulation (built with the emulation's flags), for
// comparison with the native kernels and the scalar models.
#pragma once
#include <cstdint>

namespace simd_test {
int gemm16x2_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                      const double* pa, const double* pb, double* c, std::int64_t ldc);
// The TRMM kernels LN, LT, RN, RT.
int trmm16x2_LN_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                         double* pa, double* pb, double* c, std::int64_t ldc, std::int64_t d);
int trmm16x2_LT_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                         double* pa, double* pb, double* c, std::int64_t ldc, std::int64_t d);
int trmm16x2_RN_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                         double* pa, double* pb, double* c, std::int64_t ldc, std::int64_t d);
int trmm16x2_RT_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                         double* pa, double* pb, double* c, std::int64_t ldc, std::int64_t d);
}  // namespace simd_test
