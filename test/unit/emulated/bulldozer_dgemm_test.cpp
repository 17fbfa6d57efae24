// The BULLDOZER double GEMM micro-kernel (kolvane_BULLDOZER.dgemm_kernel)
// against the scalar model of its order, bit for bit: for every element one
// fused multiply-add a depth step from +0.0 in increasing k, then
// C := fma(sum, alpha, C), whatever tile, group, pair or single column
// covers the element. The kernel uses FMA4: it runs where the processor has
// FMA4, and on the emulation build (TESMIRA_TEST_EMULATED_TABLES).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/target_table.h"
#include "unit/emulated/bulldozer_support.h"

namespace {

using i64 = std::int64_t;

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}

// Full significands, signed values; now and then a signed zero.
struct values {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    if ((s >> 60) == 3) return (s >> 59 & 1) ? -0.0 : 0.0;
    return double(std::int64_t(s >> 11)) * 0x1p-52 / 3.0;
  }
};

// The packed panels of an m x k A (8-row panels, then 4, 2 and 1 rows as the
// bits of m give) and of a k x n B (2-column panels, then 1 column).
std::vector<double> pack_rows(const std::vector<double>& a, i64 m, i64 k) {
  std::vector<double> p;
  for (i64 i = 0; i < m;) {
    const i64 h = m - i >= 8 ? 8 : m - i >= 4 ? 4 : m - i >= 2 ? 2 : 1;
    for (i64 kk = 0; kk < k; ++kk)
      for (i64 r = 0; r < h; ++r) p.push_back(a[(i + r) + kk * m]);
    i += h;
  }
  return p;
}
std::vector<double> pack_cols(const std::vector<double>& b, i64 k, i64 n) {
  std::vector<double> p;
  for (i64 j = 0; j < n;) {
    const i64 w = n - j >= 2 ? 2 : 1;
    for (i64 kk = 0; kk < k; ++kk)
      for (i64 c = 0; c < w; ++c) p.push_back(b[kk + (j + c) * k]);
    j += w;
  }
  return p;
}

TEST(BulldozerDgemm, KernelFollowsItsOrderBitForBit) {
  SKIP_WITHOUT_TABLE();
  auto kernel = kolvane_BULLDOZER.dgemm_kernel;
  ASSERT_NE(kernel, nullptr);
  values v{12345};
  const i64 ms[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 19};
  const i64 ns[] = {1, 2, 3, 5, 6, 7, 8, 11, 12, 13};
  const i64 ks[] = {1, 3, 7, 8, 9, 16, 17, 168, 170, 171, 200};
  const double alphas[] = {1.0, -1.0, 0.7};
  int cases = 0;
  for (i64 m : ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        if ((m * n * k) % 3 != 0 && k > 17 && m > 8) continue;  // fewer deep cases
        const double alpha = alphas[cases++ % 3];
        SCOPED_TRACE(testing::Message() << "m " << m << " n " << n << " k " << k);
        std::vector<double> a(m * k), b(k * n);
        for (double& x : a) x = v.next();
        for (double& x : b) x = v.next();
        const i64 ldc = m + 3;  // odd rows apart, C one element off 16 bytes
        std::vector<double> c(ldc * n + 1), want;
        for (double& x : c) x = v.next();
        want = c;
        double* c0 = c.data() + 1;
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            double s = 0.0;
            for (i64 kk = 0; kk < k; ++kk) s = std::fma(a[i + kk * m], b[kk + j * k], s);
            want[1 + i + j * ldc] = std::fma(s, alpha, want[1 + i + j * ldc]);
          }
        const std::vector<double> pa = pack_rows(a, m, k), pb = pack_cols(b, k, n);
        kernel(m, n, k, alpha, pa.data(), pb.data(), c0, ldc);
        for (i64 e = 0; e < i64(c.size()); ++e)
          ASSERT_EQ(bits(c[e]), bits(want[e])) << "element " << e << ": " << c[e] << " vs "
                                               << want[e];
      }
}

// Zero extents leave C unread; an infinity meets alpha = 0 as NaN.
TEST(BulldozerDgemm, EdgesOfTheContract) {
  SKIP_WITHOUT_TABLE();
  auto kernel = kolvane_BULLDOZER.dgemm_kernel;
  const double nan = std::nan("");
  std::vector<double> a(8 * 4, 1.0), b(4 * 2, 1.0), c(8 * 2, nan);
  kernel(0, 2, 4, 1.0, a.data(), b.data(), c.data(), 8);
  kernel(8, 0, 4, 1.0, a.data(), b.data(), c.data(), 8);
  kernel(8, 2, 0, 1.0, a.data(), b.data(), c.data(), 8);
  for (double x : c) EXPECT_TRUE(std::isnan(x));
  std::fill(c.begin(), c.end(), 2.0);
  a[3] = INFINITY;
  kernel(8, 2, 4, 0.0, a.data(), b.data(), c.data(), 8);
  for (int e = 0; e < 16; ++e) EXPECT_EQ(std::isnan(c[e]), e % 8 == 3) << e;
}

}  // namespace
