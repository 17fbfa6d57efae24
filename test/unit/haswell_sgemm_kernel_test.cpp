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

// Whether element (i, j) of an m x n call keeps two sums: in a 12-column
// block with m >= 16, rows 0-7 of columns 0-5 and the last 8 rows of the
// zig-zag (8*floor(m/8) rows) in the half that is behind (columns 0-5 when
// the zig-zag has an even number of 8-row panels, else 6-11); in the
// 4-column block that follows the 12-column blocks, its 8-row panels.
bool two_sums(i64 i, i64 j, i64 m, i64 n) {
  const i64 n12 = n / 12 * 12, z = m / 8 * 8;
  if (j < n12) {
    if (m < 16) return false;
    const bool left = j % 12 < 6;
    if (left && i < 8) return true;
    return i >= z - 8 && i < z && left == ((z / 8) % 2 == 0);
  }
  const i64 rest = n - n12;
  return rest >= 4 && rest < 8 && j < n12 + 4 && i < z;
}

float model_element(i64 i, i64 j, i64 m, i64 n, i64 k, float alpha, const float* pa,
                    const float* pb, float c) {
  auto A = [&](i64 kk) { return pa[packed_offset(i, kk, m, k, 8)]; };
  auto B = [&](i64 kk) { return pb[packed_offset(j, kk, n, k, 4)]; };
  float s;
  if (two_sums(i, j, m, n)) {
    const i64 k8 = k / 8 * 8;
    float s0 = 0.0f, s1 = 0.0f;
    for (i64 kk = 0; kk < k; ++kk) {
      float& acc = (kk < k8 && kk % 2 == 1) ? s1 : s0;
      acc = std::fma(A(kk), B(kk), acc);
    }
    s = s1 + s0;
  } else {
    s = 0.0f;
    for (i64 kk = 0; kk < k; ++kk) s = std::fma(A(kk), B(kk), s);
  }
  return std::fma(alpha, s, c);
}

struct lcg {
  std::uint64_t s;
  float next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return float(std::int64_t(s >> 40) - (std::int64_t(1) << 23)) * 0x1p-23f;
  }
};

enum class data { random, signed_zeros, nan_in_a };

// Runs the kernel on an m x n block of C inside an (m+3) x (n+2) array and
// checks every element: the block against the model, the rest untouched.
void check(i64 m, i64 n, i64 k, float alpha, data kind) {
  lcg g{std::uint64_t(m * 1000003 + n * 1009 + k)};
  std::vector<float> pa(m * k), pb(k * n);
  const i64 ldc = m + 3;
  std::vector<float> c(ldc * (n + 2));
  for (float& v : pa) v = kind == data::signed_zeros ? -0.0f : g.next();
  for (float& v : pb) v = kind == data::signed_zeros ? 0.0f : g.next();
  if (kind == data::nan_in_a && m * k > 0) pa[(m * k) / 2] = std::numeric_limits<float>::quiet_NaN();
  for (i64 j = 0; j < n + 2; ++j)
    for (i64 i = 0; i < ldc; ++i)
      c[i + j * ldc] = (i < m && j < n) ? (kind == data::signed_zeros ? -0.0f : g.next())
                                        : from_fbits(kSentinel);
  const std::vector<float> c0 = c;

  kolvane_HASWELL.sgemm_kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);

  for (i64 j = 0; j < n + 2; ++j)
    for (i64 i = 0; i < ldc; ++i) {
      const float got = c[i + j * ldc];
      if (i >= m || j >= n || alpha == 0.0f || k == 0) {
        ASSERT_EQ(fbits(got), fbits(c0[i + j * ldc])) << "touched at " << i << ',' << j;
        continue;
      }
      const float want =
          model_element(i, j, m, n, k, alpha, pa.data(), pb.data(), c0[i + j * ldc]);
      if (std::isnan(want) && std::isnan(got)) continue;
      ASSERT_EQ(fbits(got), fbits(want)) << "C(" << i << ',' << j << ") of m " << m << " n "
                                         << n << " k " << k << ": " << got << " vs " << want;
    }
}

TEST(HaswellSgemmKernel, MatchesOrderModelOverGrid) {
  std::vector<i64> widths;
  for (i64 n = 1; n <= 25; ++n) widths.push_back(n);
  for (i64 n : {35, 36, 40, 43}) widths.push_back(n);
  for (i64 k : {1, 7, 8, 9, 16, 23, 130})
    for (i64 m : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 40, 47})
      for (i64 n : widths) check(m, n, k, 0.75f, data::random);
}

TEST(HaswellSgemmKernel, SpecialValuesAndEmptyExtents) {
  struct special {
    i64 m, n, k;
    float alpha;
    data kind;
  } const cases[] = {
      // Sums start at +0.0: -0 products added into C = -0.0 give +0.0 * alpha + -0.
      {16, 12, 9, 1.0f, data::signed_zeros},
      {8, 4, 7, 2.0f, data::signed_zeros},
      // alpha +-0 returns at once even with NaN in A; a NaN alpha poisons C.
      {24, 23, 10, 0.0f, data::nan_in_a},
      {24, 23, 10, -0.0f, data::nan_in_a},
      {9, 7, 5, std::numeric_limits<float>::quiet_NaN(), data::random},
      // Empty extents touch nothing.
      {0, 5, 4, 1.0f, data::random},
      {5, 0, 4, 1.0f, data::random},
      {5, 5, 0, 1.0f, data::random},
  };
  for (const special& s : cases) check(s.m, s.n, s.k, s.alpha, s.kind);
}

// Integer matrices packed by the table's copies: the kernel's result equals
// the naive product exactly for each way the drivers pack op(A) and op(B).
TEST(HaswellSgemmKernel, PackedIntegerProductEqualsNaive) {
  const tesmira::target_table& t = kolvane_HASWELL;
  for (auto [m, n, k] : {std::array<i64, 3>{13, 50, 31}, {31, 23, 64}, {40, 7, 9}}) {
    for (int ta = 0; ta < 2; ++ta)
      for (int tb = 0; tb < 2; ++tb) {
        lcg g{std::uint64_t(m + 7 * n + 31 * k + ta * 2 + tb)};
        auto small_int = [&] { return std::round(g.next() * 8.0f); };
        const i64 lda = ta ? k + 2 : m + 1, ldb = tb ? n + 3 : k + 1;
        std::vector<float> a(lda * (ta ? m : k)), b(ldb * (tb ? k : n));
        for (float& v : a) v = small_int();
        for (float& v : b) v = small_int();
        auto opA = [&](i64 i, i64 l) { return ta ? a[l + i * lda] : a[i + l * lda]; };
        auto opB = [&](i64 l, i64 j) { return tb ? b[j + l * ldb] : b[l + j * ldb]; };
        std::vector<float> pa(m * k + 1, from_fbits(kSentinel)), pb(k * n + 1, from_fbits(kSentinel));
        (ta ? t.sgemm_incopy : t.sgemm_itcopy)(k, m, a.data(), lda, pa.data());
        (tb ? t.sgemm_otcopy : t.sgemm_oncopy)(k, n, b.data(), ldb, pb.data());
        ASSERT_EQ(fbits(pa[m * k]), kSentinel);
        ASSERT_EQ(fbits(pb[k * n]), kSentinel);
        std::vector<float> c(m * n), want(m * n);
        for (i64 x = 0; x < m * n; ++x) want[x] = c[x] = small_int();
        t.sgemm_kernel(m, n, k, 2.0f, pa.data(), pb.data(), c.data(), m);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            float s = 0;
            for (i64 l = 0; l < k; ++l) s += opA(i, l) * opB(l, j);
            want[i + j * m] += 2.0f * s;
          }
        ASSERT_EQ(c, want) << "m " << m << " n " << n << " k " << k << " ta " << ta << " tb " << tb;
      }
  }
}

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
