// Checks of complex GEMM kernels against the models of their orders, bit
// for bit (support/cgemm_engine_model.h), shared by the tests of the FMA4
// tables: the complex engine's four letters and the 3M kernel.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/cgemm_engine_model.h"
#include "unit/cplx_twin_runners.h"

namespace cplx_checks {

using namespace cplx_twins;

// Finite values in (-2, 2).
template <class T> std::vector<T> values(i64 n, unsigned seed) {
  auto v = randoms<T>(n, seed);
  for (T& x : v)
    if (!std::isfinite(x) || x == T(0)) x = T(0.375);
  return v;
}

template <class T>
::testing::AssertionResult same_bytes(const std::vector<T>& got, const std::vector<T>& want) {
  bytes g, w;
  append(g, got.data(), i64(got.size()));
  append(w, want.data(), i64(want.size()));
  if (g == w) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the results differ";
}

// The complex engine's four letters, with alpha (0.75, -1.25) and (0, 0)
// and a zero depth too, as the rule z says.
template <class T, class F>
void check_engine(const F (&kernel)[4], int mr, int nr,
                  tesmira_test::zero_calls z) {
  for (int letter = 0; letter < 4; ++letter)
    for (i64 m : {1, 2, 3, 4, 5, 7, 9})
      for (i64 n : {1, 2, 3, 5, 6, 7})
        for (i64 k : {0, 1, 2, 7, 18})
          for (const T ar : {T(0.75), T(0)}) {
            const T ai = ar == T(0) ? T(0) : T(-1.25);
            const i64 ldc = m + 2;
            const auto a = values<T>(2 * m * k, unsigned(m * 131 + k)),
                       b = values<T>(2 * n * k, unsigned(n * 17 + k + 5));
            std::vector<T> want = values<T>(2 * ldc * n, unsigned(letter + 3)), got = want;
            kernel[letter](m, n, k, ar, ai, a.data(), b.data(), got.data(), ldc);
            tesmira_test::complex_engine_model<T>(true, letter, mr, nr, m, n, k, ar, ai, a.data(),
                                                  b.data(), want.data(), ldc, z);
            ASSERT_TRUE(same_bytes(got, want)) << "letter " << letter << " m " << m << " n " << n
                                               << " k " << k << " alpha " << ar << "," << ai;
          }
}

// The 3M kernel over real panels mr and nr wide, fused or not, a zero depth
// updating C or not.
template <class T, class F>
void check_3m(F kernel, int mr, int nr, bool fused, bool zero_depth_update) {
  for (i64 m : {i64(1), i64(3), i64(mr), i64(mr) + 1, 2 * i64(mr) + 1})
    for (i64 n : {1, 3, 4, 5, 9})
      for (i64 k : {0, 1, 9}) {
        const i64 ldc = m + 1;
        const auto a = values<T>(m * k, unsigned(m * 101 + k)), b = values<T>(n * k, unsigned(n + 7));
        std::vector<T> want = values<T>(2 * ldc * n, 11), got = want;
        tesmira_test::gemm3m_model<T>(fused, mr, nr, m, n, k, T(0.75), T(-1.25), a.data(), b.data(),
                                      want.data(), ldc, zero_depth_update);
        kernel(m, n, k, T(0.75), T(-1.25), a.data(), b.data(), got.data(), ldc);
        ASSERT_TRUE(same_bytes(got, want)) << "m " << m << " n " << n << " k " << k;
      }
}

}  // namespace cplx_checks
