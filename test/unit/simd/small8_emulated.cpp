/*
 * Instantiates the shared small-matrix kernel template on the emulated AVX-512 vector type and
 * selects one of its eight instances at run time.
 */
#include "unit/simd/small8.h"

#include "kernel/shared/gemm_small_lanes.h"

int simd_test::small8_emulated(int form, bool with_beta, std::int64_t m, std::int64_t n,
                               std::int64_t k, const double* a, std::int64_t lda, double alpha,
                               const double* b, std::int64_t ldb, double beta, double* c,
                               std::int64_t ldc) {
  using namespace TESMIRA_KNS::small_lanes;
  using V = TESMIRA_KNS::simd::avx512_emu<double>;
  using fn = int (*)(i64, i64, i64, const double*, i64, double, const double*, i64, double,
                     double*, i64);
  // The index is 2 * (A transposed) + (B transposed), so form 2, tn, takes the entry with true,
  // false.
  const fn with[4] = {&run<V, true, false, false>, &run<V, true, false, true>,
                      &run<V, true, true, false>, &run<V, true, true, true>};
  const fn without[4] = {&run<V, false, false, false>, &run<V, false, false, true>,
                         &run<V, false, true, false>, &run<V, false, true, true>};
  // form is not range-checked and must be 0 to 3.
  return (with_beta ? with : without)[form](m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
}
