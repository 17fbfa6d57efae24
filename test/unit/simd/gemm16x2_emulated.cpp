#include "unit/simd/gemm16x2.h"

#include "kernel/shared/gemm_engine_16x2.h"

int simd_test::gemm16x2_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                                 const double* pa, const double* pb, double* c,
                                 std::int64_t ldc) {
  using namespace TESMIRA_KNS;
  return gemm_engine::gemm_16x2<simd::avx512_emu<double>>(m, n, k, alpha, pa, pb, c, ldc);
}
