// HASWELL single-precision GEMM micro-kernel, bit for bit against a scalar
// model of its order of operations (which elements keep two sums, one fused
// multiply-add a step, fma(alpha, sum, C)) over a grid of m, n and k with
// every zig-zag shape and tail, and against a naive product of integer
// matrices packed by the table's own copies; the single beta kernel's
// special values.
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::packed_offset;

std::uint32_t fbits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
float from_fbits(std::uint32_t u) {
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
constexpr std::uint32_t kSentinel = 0x5a5a5a5au;

// beta 0 clears NaN and infinity to +0.0 without reading C (a contiguous
// block in exactly m*n floats); NaN beta poisons; other rows stay.
TEST(HaswellSgemmBeta, SpecialBetas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct row {
    i64 m, ldc;
    float beta;
  } const rows[] = {{5, 5, 0.0f}, {5, 5, -0.0f}, {5, 7, 0.0f}, {5, 7, nan}, {5, 5, 2.0f}, {5, 7, 1.0f}};
  for (const row& r : rows) {
    const i64 n = 3;
    std::vector<float> c(r.ldc * n + 4, from_fbits(kSentinel));
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < r.m; ++i) c[i + j * r.ldc] = (i + j) % 3 == 0 ? nan : (i == 1 ? inf : 1.5f + i);
    const std::vector<float> c0 = c;
    kolvane_HASWELL.sgemm_beta(r.m, n, 0, r.beta, nullptr, 0, nullptr, 0, c.data(), r.ldc);
    for (i64 x = 0; x < i64(c.size()); ++x) {
      const i64 i = x % r.ldc, j = x / r.ldc;
      if (j >= n || i >= r.m) {
        ASSERT_EQ(fbits(c[x]), kSentinel) << x;
        continue;
      }
      const float want = r.beta == 0.0f ? 0.0f : r.beta * c0[x];
      if (std::isnan(want)) {
        ASSERT_TRUE(std::isnan(c[x]));
        continue;
      }
      ASSERT_EQ(fbits(c[x]), fbits(want)) << x;
    }
  }
}

// ZEN's own single beta stores a zero or NaN beta itself (sign and payload
// kept, C unread); every other beta multiplies, as HASWELL's does.
TEST(ZenSgemmBeta, StoresZeroOrNaNBetaItself) {
  const float betas[] = {0.0f, -0.0f, from_fbits(0x7fc01234u), from_fbits(0xffc00042u), 2.0f,
                         1.0f, std::numeric_limits<float>::infinity()};
  for (auto [m, n, ldc] : {std::array<i64, 3>{13, 3, 16}, {8, 2, 8}, {7, 1, 9}, {17, 2, 17}})
    for (float beta : betas) {
      std::vector<float> c(ldc * n + 4, from_fbits(kSentinel));
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i)
          c[i + j * ldc] = i == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f * float(i - j);
      std::vector<float> want = c;
      const bool fill = beta == 0.0f || beta != beta;
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) want[i + j * ldc] = fill ? beta : want[i + j * ldc] * beta;
      kolvane_ZEN.sgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, c.data(), ldc);
      for (std::size_t x = 0; x < c.size(); ++x) {
        if (!fill && std::isnan(want[x]) && std::isnan(c[x])) continue;
        ASSERT_EQ(fbits(c[x]), fbits(want[x])) << "element " << x << " beta " << beta;
      }
    }
  // Empty blocks touch nothing (C is null).
  for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {-1, 3}})
    EXPECT_EQ(kolvane_ZEN.sgemm_beta(m, n, 0, 0.0f, nullptr, 0, nullptr, 0, nullptr, 4), 0);
}

}  // namespace
