/*
 * Instantiates the 16 x 2 double GEMM and TRMM templates on the emulation and wraps them in
 * ordinary functions that pass their arguments through unchanged and return the template's result.
 */
#include "unit/simd/gemm16x2.h"

#include "kernel/shared/gemm_engine_16x2.h"

using emu = TESMIRA_KNS::simd::avx512_emu<double>;

int simd_test::gemm16x2_emulated(std::int64_t m, std::int64_t n, std::int64_t k, double alpha,
                                 const double* pa, const double* pb, double* c,
                                 std::int64_t ldc) {
  return TESMIRA_KNS::gemm_engine::gemm_16x2<emu>(m, n, k, alpha, pa, pb, c, ldc);
}

// Pastes x into the function name, so x must be one of the suffixes declared in the header; left
// and upper become template arguments.
#define TRMM_EMULATED(x, left, upper)                                                       \
  int simd_test::trmm16x2_##x##_emulated(std::int64_t m, std::int64_t n, std::int64_t k,    \
                                         double alpha, double* pa, double* pb, double* c,   \
                                         std::int64_t ldc, std::int64_t d) {                \
    return TESMIRA_KNS::gemm_engine::trmm_16x2<emu, left, upper>(m, n, k, alpha, pa, pb, c, \
                                                                  ldc, d);                  \
  }
// The first flag follows the first letter (L is true), the second follows the second letter (N is
// true) on either side.
TRMM_EMULATED(LN, true, true)
TRMM_EMULATED(LT, true, false)
TRMM_EMULATED(RN, false, true)
TRMM_EMULATED(RT, false, false)
