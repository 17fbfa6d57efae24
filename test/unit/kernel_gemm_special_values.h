// The special values of the double GEMM-family auxiliary kernel tests (the
// small-matrix kernels, the matrix copies and geadd, the row interchanges):
// alphas and inputs with 0, -0, 1, NaN and infinity among them, a canary,
// and equality of bits with NaN equal to NaN.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/float_bits.h"

namespace gemm_special {

using i64 = std::int64_t;
using tesmira_test::bits;
using tesmira_test::from_bits;

constexpr double kNaN = __builtin_nan("");
constexpr double kInf = __builtin_inf();
constexpr std::uint64_t kSentinel = 0x5a5a5a5a5a5a5a5aull;
inline const double kAlphas[] = {0.0, -0.0, 1.0, 2.5, kNaN, kInf};
// Special values, then ordinary ones, cycled through the inputs.
inline const double kValues[] = {0.0, -0.0, 1.0, kNaN, kInf, -kInf, -3.5, 0.75, 7.0};
inline double value(i64 x) { return kValues[x % 9]; }

// Same bits, or both NaN (the payload of a NaN that arithmetic makes is not
// part of any rule here).
inline ::testing::AssertionResult same(double got, double want) {
  if (bits(got) == bits(want) || (std::isnan(got) && std::isnan(want)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " (0x" << std::hex << bits(got) << ") where "
                                       << want << " (0x" << bits(want) << ") was due";
}

}  // namespace gemm_special
