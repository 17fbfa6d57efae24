// ZEN's own dgemm_beta (a zero or NaN beta is stored itself, C unread;
// any other beta multiplies) and dgemm_oncopy (the 8-wide outer panel
// layout), on tables of special values and block shapes, with canaries
// around everything the calls may not write.
#include <cstdint>
#include <vector>

#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const double kPayloadNaN = from_bits(0x7ff8000000012345ULL);
const double kNegNaN = from_bits(0xfff8000000000042ULL);

}  // namespace

TEST(ZenDgemmBeta, SpecialBetasAndShapes) {
  struct shape {
    i64 m, n, ldc;
  };
  const shape shapes[] = {{13, 3, 16}, {8, 2, 8}, {7, 1, 9}, {1, 1, 1}, {17, 4, 17}, {24, 2, 30}};
  const double betas[] = {0.0, -0.0, kPayloadNaN, kNegNaN, 2.0, 1.0, -0.5, kInf};
  rng r(3);
  for (const shape& s : shapes)
    for (double beta : betas) {
      SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << " ldc " << s.ldc << " beta "
                                      << beta << " (0x" << std::hex << bits(beta) << ")");
      std::vector<double> c(s.ldc * s.n + 8, kCanary);
      for (i64 j = 0; j < s.n; ++j)
        for (i64 i = 0; i < s.m; ++i) c[i + j * s.ldc] = r.value();
      c[0] = kNaN;  // NaN and infinity in C vanish under a filling beta
      c[s.m - 1 + (s.n - 1) * s.ldc] = -kInf;
      std::vector<double> want = c;
      const bool fill = beta == 0.0 || beta != beta;
      for (i64 j = 0; j < s.n; ++j)
        for (i64 i = 0; i < s.m; ++i) {
          double& w = want[i + j * s.ldc];
          w = fill ? beta : w * beta;
        }
      EXPECT_EQ(kolvane_ZEN.dgemm_beta(s.m, s.n, 0, beta, nullptr, 0, nullptr, 0, c.data(),
                                       s.ldc),
                0);
      // Bit for bit: a filling beta is stored with its sign and payload.
      for (std::size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ(bits(c[i]), bits(want[i])) << "element " << i;
    }
}

TEST(ZenDgemmBeta, EmptyBlockTouchesNothing) {
  // C is null: any access would crash.
  for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {-1, 3}, {3, -2}})
    for (double beta : {0.0, 2.0})
      EXPECT_EQ(kolvane_ZEN.dgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, nullptr, 4), 0);
}

TEST(ZenDgemmOncopy, OuterPanelLayout) {
  struct shape {
    i64 k, width, lda;
  };
  // Full panels, 8 x 8 steps with and without a row remainder, every tail
  // combination of 4, 2 and 1 columns, and empty extents.
  const shape shapes[] = {{3, 15, 3},  {9, 8, 9},   {9, 8, 12}, {16, 16, 16}, {17, 23, 20},
                          {1, 7, 1},   {8, 1, 8},   {5, 6, 7},  {2, 3, 5},    {64, 9, 70},
                          {0, 5, 1},   {5, 0, 5},   {0, 0, 1}};
  rng r(9);
  for (const shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << "k " << s.k << " width " << s.width << " lda " << s.lda);
    std::vector<double> a(s.lda * s.width + 1);
    // Arbitrary bit patterns, signalling NaNs included: a copy moves bits.
    for (double& v : a) v = from_bits(r.next());
    std::vector<double> want(s.k * s.width + 16, kCanary);
    // Panels of 8 columns, then one of 4, 2 and 1 for the bits of the rest;
    // a panel of w columns starting at column j0 holds, for each depth step
    // in turn, its w values side by side.
    i64 j0 = 0;
    for (i64 w = 8; w >= 1; w /= 2) {
      const i64 panels = w == 8 ? s.width / 8 : ((s.width & w) ? 1 : 0);
      for (i64 p = 0; p < panels; ++p, j0 += w)
        for (i64 kk = 0; kk < s.k; ++kk)
          for (i64 j = 0; j < w; ++j)
            want[j0 * s.k + kk * w + j] = a[kk + (j0 + j) * s.lda];
    }
    std::vector<double> got(want.size(), kCanary);
    EXPECT_EQ(kolvane_ZEN.dgemm_oncopy(s.k, s.width, a.data(), s.lda, got.data()), 0);
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(bits(got[i]), bits(want[i])) << "element " << i;
  }
}
