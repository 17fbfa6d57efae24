// HASWELL double-precision GEMM micro-kernel, bit for bit against a scalar
// model of its order of operations, over a grid of m, n and k with every
// row and column tail, and against a naive product of integer matrices
// packed by the table's own copies.
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/shared/dgemm_kernel_depth.h"
#include "runtime/target_table.h"
#include "support/packed_panel_model.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;

using tesmira_test::bits;
using tesmira_test::from_bits;
constexpr std::uint64_t kSentinel = 0x5a5a5a5a5a5a5a5aull;

// Width of the column block that column j of an n-column call belongs to:
// 12 inside the 24-column groups, else the width of its outer panel.
int column_block_width(i64 j, i64 n) {
  const i64 grouped = n / 24 * 24;
  if (j < grouped) return 12;
  return int(panel_of(j - grouped, n - grouped, 8).width);
}

// The kernel's order of operations for one element of C.
double model_element(i64 i, i64 j, i64 m, i64 n, i64 k, double alpha,
                     const double* pa, const double* pb, double c) {
  auto A = [&](i64 kk) { return pa[packed_offset(i, kk, m, k, 4)]; };
  auto B = [&](i64 kk) { return pb[packed_offset(j, kk, n, k, 8)]; };
  const int h = int(panel_of(i, m, 4).width);
  const int w = column_block_width(j, n);
  double sum;
  if (h == 4 && w == 1) {
    double p[4] = {0.0, 0.0, 0.0, 0.0};
    i64 kk = 0;
    for (; kk + 8 <= k; kk += 8)
      for (int t = 0; t < 8; ++t) p[t % 4] = __builtin_fma(A(kk + t), B(kk + t), p[t % 4]);
    for (; kk < k; ++kk) p[0] = __builtin_fma(A(kk), B(kk), p[0]);
    sum = (p[0] + p[1]) + (p[2] + p[3]);
  } else {
    i64 kk = 0;
    if (h == 4 && w >= 4 && k >= 8) {
      sum = A(0) * B(0);
      kk = 1;
    } else {
      sum = 0.0;
    }
    for (; kk < k; ++kk) sum = __builtin_fma(A(kk), B(kk), sum);
  }
  const double prod = alpha * sum;
  return c + prod;
}

// Reproducible values with full mantissas, so any change of rounding shows.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(std::int64_t(s >> 11) - (std::int64_t(1) << 52)) * 0x1p-52;
  }
};

enum class data { random, signed_zeros, inf_in_a };

// Runs the kernel on an m x n block of C inside an (m+3) x (n+2) array and
// checks every element: the block against the model, the rest untouched.
void check(i64 m, i64 n, i64 k, double alpha, data kind) {
  lcg g{std::uint64_t(m * 1000003 + n * 1009 + k)};
  std::vector<double> pa(m * k), pb(k * n);
  const i64 ldc = m + 3;
  std::vector<double> c(ldc * (n + 2));
  for (double& v : pa) v = kind == data::signed_zeros ? -0.0 : g.next();
  for (double& v : pb) v = kind == data::signed_zeros ? 0.0 : g.next();
  if (kind == data::inf_in_a && m * k > 0) pa[(m * k) / 2] = 1.0 / 0.0;
  for (i64 j = 0; j < n + 2; ++j)
    for (i64 i = 0; i < ldc; ++i)
      c[i + j * ldc] = (i < m && j < n)
                           ? (kind == data::signed_zeros ? -0.0 : g.next())
                           : from_bits(kSentinel);
  const std::vector<double> c0 = c;

  kolvane_HASWELL.dgemm_kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);

  for (i64 j = 0; j < n + 2; ++j) {
    for (i64 i = 0; i < ldc; ++i) {
      const double got = c[i + j * ldc];
      if (i >= m || j >= n) {
        ASSERT_EQ(bits(got), kSentinel) << "touched outside the block at " << i << ',' << j;
        continue;
      }
      const double want =
          model_element(i, j, m, n, k, alpha, pa.data(), pb.data(), c0[i + j * ldc]);
      if (std::isnan(want) && std::isnan(got)) continue;  // payload is not fixed
      ASSERT_EQ(bits(got), bits(want))
          << "C(" << i << ',' << j << ") of m " << m << " n " << n << " k " << k
          << ": " << got << " vs " << want;
    }
  }
}

TEST(HaswellDgemmKernel, MatchesOrderModelOverGrid) {
  const i64 depths[] = {1, 7, 8, 9, 16, 17, 64, tesmira::dgemm_4x8_expand_depth};
  std::vector<i64> widths;
  for (i64 n = 1; n <= 26; ++n) widths.push_back(n);
  for (i64 n : {47, 48, 49, 71}) widths.push_back(n);
  for (i64 k : depths)
    for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13})
      for (i64 n : widths) check(m, n, k, 0.75, data::random);
}

TEST(HaswellDgemmKernel, SpecialData) {
  struct special {
    i64 m, n, k;
    double alpha;
    data kind;
  } const cases[] = {
      // Products of -0.0 and +0.0 summed into C = -0.0: the result's sign
      // shows whether a tile's sum started from the first product or +0.0.
      {8, 47, 9, 1.0, data::signed_zeros},
      {7, 25, 7, 1.0, data::signed_zeros},
      {5, 13, 16, 2.0, data::signed_zeros},
      // alpha 0 is not a shortcut: an infinity in A makes its row NaN.
      {6, 30, 10, 0.0, data::inf_in_a},
      // alpha 0 with finite panels leaves C's values.
      {9, 27, 12, 0.0, data::random},
      {4, 24, 1, -1.0, data::random},
  };
  for (const special& s : cases) check(s.m, s.n, s.k, s.alpha, s.kind);
}

TEST(HaswellDgemmKernel, EmptyExtentsTouchNothing) {
  std::vector<double> pa(64, 1.0), pb(64, 1.0), c(64, 3.0);
  for (auto [m, n, k] : {std::array<i64, 3>{0, 5, 4}, {5, 0, 4}, {5, 5, 0}}) {
    kolvane_HASWELL.dgemm_kernel(m, n, k, 2.0, pa.data(), pb.data(), c.data(), 8);
    for (double v : c) ASSERT_EQ(v, 3.0);
  }
}

#ifdef NDEBUG
// A depth beyond the stack copy of B (no caller passes one; debug builds
// assert) is computed in place with the same order of operations.
TEST(HaswellDgemmKernel, DeeperThanStackCopyStaysExact) {
  const i64 deep = tesmira::dgemm_4x8_expand_depth;
  for (i64 k : {deep + 1, deep + 70})
    for (auto [m, n] : {std::array<i64, 2>{7, 49}, {4, 24}, {3, 23}}) check(m, n, k, -1.5, data::random);
}
#endif

// Integer matrices packed by the table's copies: the kernel's result equals
// the naive product exactly, whatever its blocking, for each way the drivers
// pack op(A) and op(B).
TEST(HaswellDgemmKernel, PackedIntegerProductEqualsNaive) {
  const tesmira::target_table& t = kolvane_HASWELL;
  for (auto [m, n, k] : {std::array<i64, 3>{13, 50, 31}, {4, 24, 256}, {31, 7, 9}}) {
    for (int ta = 0; ta < 2; ++ta) {
      for (int tb = 0; tb < 2; ++tb) {
        lcg g{std::uint64_t(m + 7 * n + 31 * k + ta * 2 + tb)};
        auto small_int = [&] { return std::round(g.next() * 8.0); };
        // op(A) is m x k: A stored m x k (not transposed) or k x m.
        const i64 lda = ta ? k + 2 : m + 1, ldb = tb ? n + 3 : k + 1;
        std::vector<double> a(lda * (ta ? m : k)), b(ldb * (tb ? k : n));
        for (double& v : a) v = small_int();
        for (double& v : b) v = small_int();
        auto opA = [&](i64 i, i64 l) { return ta ? a[l + i * lda] : a[i + l * lda]; };
        auto opB = [&](i64 l, i64 j) { return tb ? b[j + l * ldb] : b[l + j * ldb]; };
        std::vector<double> pa(m * k), pb(k * n);
        (ta ? t.dgemm_incopy : t.dgemm_itcopy)(k, m, a.data(), lda, pa.data());
        (tb ? t.dgemm_otcopy : t.dgemm_oncopy)(k, n, b.data(), ldb, pb.data());
        std::vector<double> c(m * n), want(m * n);
        for (i64 x = 0; x < m * n; ++x) want[x] = c[x] = small_int();
        t.dgemm_kernel(m, n, k, 2.0, pa.data(), pb.data(), c.data(), m);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            double s = 0;
            for (i64 l = 0; l < k; ++l) s += opA(i, l) * opB(l, j);
            want[i + j * m] += 2.0 * s;
          }
        ASSERT_EQ(c, want) << "m " << m << " n " << n << " k " << k << " ta " << ta
                           << " tb " << tb;
      }
    }
  }
}

}  // namespace
