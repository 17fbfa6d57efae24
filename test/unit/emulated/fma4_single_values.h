// Single-precision operands of the FMA4 sets' kernel tests and their
// comparison bit for bit (NaN equal to NaN).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "unit/emulated/real_twin_runners.h"
#include "unit/emulated/sse_single_checks.h"

namespace fma4_single {

using i64 = std::int64_t;
using cplx_twins::randoms;

using sse_single::same;

inline ::testing::AssertionResult same_all(const std::vector<float>& got,
                                           const std::vector<float>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

// Values in (-2, 2) with fine significands, so that sums round.
inline std::vector<float> values(i64 n, unsigned seed) {
  auto v = randoms<float>(n, seed);
  for (float& x : v)
    if (!std::isfinite(x) || x == 0.0f) x = 0.375f;
  return v;
}

}  // namespace fma4_single
