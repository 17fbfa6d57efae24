// The BULLDOZER double kernels of the set's own orders against scalar
// models of those orders, bit for bit: the TRMM tiles over their windows
// and the four TRSM kernels (bulldozer_l3_models.h), the dot
// product, dsdot, gemv_n and gemv_t, the symmetric products, and the
// row-interchange copy. The kernels use FMA4: the tests run where the
// processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/l1_models.h"
#include "support/packed_panel_model.h"
#include "unit/emulated/bulldozer_support.h"
#include "unit/emulated/bulldozer_l12_models.h"
#include "unit/emulated/bulldozer_l3_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;

namespace {

using bd_test::bd;
using bd_test::installed;

::testing::AssertionResult same_all(const std::vector<double>& got,
                                    const std::vector<double>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (bits(got[i]) != bits(want[i]) && !(std::isnan(got[i]) && std::isnan(want[i])))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i]
                                           << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(std::max<i64>(n, 0));
  for (double& x : v) x = r.value();
  return v;
}

// ---- TRMM and TRSM ------------------------------------------------------------

TEST(BulldozerDouble, TrmmKernelsSumEachTileOverItsWindow) {
  SKIP_WITHOUT_TABLE();
  bd3::check_trmm<double>(
      {bd().dtrmm_kernel_LN, bd().dtrmm_kernel_LT, bd().dtrmm_kernel_RN, bd().dtrmm_kernel_RT}, 8);
}

// LN and RT through the table's GEMM slot, LT and RN on their own with the
// right-hand sides from the packed panel.
TEST(BulldozerDouble, TrsmKernelsFollowTheirOrders) {
  SKIP_WITHOUT_TABLE();
  installed on;
  bd3::check_trsm<double>(
      {bd().dtrsm_kernel_LN, bd().dtrsm_kernel_LT, bd().dtrsm_kernel_RN, bd().dtrsm_kernel_RT}, 8,
      true);
}

// ---- Level 1 -----------------------------------------------------------------

// Lane l of P_q as the kernel keeps them (see kernel/shared/dl12_fused_2lane.h).
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  double p[4][2] = {};
  if (incx == 1 && incy == 1) {
    if (reinterpret_cast<std::uintptr_t>(y) % 16 != 0) {
      p[0][0] = x[0] * y[0];
      ++x, ++y, --n;
    }
    const i64 nb = n / 16 * 16;
    i64 i = 0;
    for (; i < nb; ++i) p[(i / 2) % 4][i % 2] = std::fma(x[i], y[i], p[(i / 2) % 4][i % 2]);
    const i64 r = n - nb;
    auto pairs = [&](int count) {
      for (int q = 0; q < count; ++q, i += 2)
        for (int l = 0; l < 2; ++l) p[q][l] = std::fma(x[i + l], y[i + l], p[q][l]);
    };
    if (r & 8) pairs(4);
    if (r & 4) pairs(2);
    if (r & 2) pairs(1);
    if (r & 1) p[0][0] = std::fma(x[i], y[i], p[0][0]);
  } else {
    for (i64 i = 0; i < n; ++i) {
      const int q = i < (n & ~i64(7)) ? int(i % 4) : 0;
      p[q][0] = std::fma(x[i * incx], y[i * incy], p[q][0]);
    }
  }
  double t[2];
  for (int l = 0; l < 2; ++l) t[l] = (p[0][l] + p[1][l]) + (p[2][l] + p[3][l]);
  return t[0] + t[1];
}

TEST(BulldozerDouble, DotFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(4);
  for (i64 n : {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1001})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}, {3, 2}, {0, 1}})
      for (int off : {0, 1}) {
        strided x(n, ix == 0 ? 1 : ix, off), y(n, iy, 1 - off);
        fill_random(x, r);
        fill_random(y, r);
        const double got = bd().ddot_k(n, x.ptr(), ix, y.ptr(), iy);
        const double want = dot_model(n, x.ptr(), ix, y.ptr(), iy);
        EXPECT_TRUE(same(got, want)) << "n " << n << " incs " << ix << "," << iy << " offset "
                                     << off << ": " << got << " vs " << want;
      }
  const double a[] = {1, 2, 3}, b[] = {4, 5, 6};
  EXPECT_EQ(bd().ddot_k(3, a, 1, b, 1), 32.0);
  EXPECT_EQ(bd().ddot_k(-1, a, 1, b, 1), 0.0);
}

// dsdot: every product exact in double, in two double lanes
// (support/l1_models.h).
TEST(BulldozerDouble, DsdotFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(5);
  for (i64 n : {1, 7, 8, 9, 31, 32, 33, 64, 100})
    for (i64 inc : {1, 2}) {
      std::vector<float> x(n * inc), y(n * inc);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(bd().dsdot_k(n, x.data(), inc, y.data(), inc),
                       tesmira_test::dsdot_model(2, n, x.data(), inc, y.data(), inc)))
          << n;
    }
  // 1 + 2^-11 + 2^-24 needs 25 bits: kept whole, in a block too.
  std::vector<float> x(32, 0.0f);
  x[0] = 1.0f + 0x1p-12f;
  EXPECT_EQ(bd().dsdot_k(31, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11 + 0x1p-24);
  EXPECT_EQ(bd().dsdot_k(32, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11 + 0x1p-24);
}

// ---- Level 2 -----------------------------------------------------------------

// gemv_n: w_i from y_i (y contiguous on a 16-byte boundary) or from 0.0,
// w_i := fma(A(i, j), alpha*x_j, w_i) in column order, then y_i + w_i.
// gemv_t: per column s = lane 0 + lane 1 of its accumulators (one for the
// columns of the 8- and 4-column blocks, two for the 2- and 1-column ones,
// row pair p into the second when p is odd), y_j + alpha * s.
TEST(BulldozerDouble, GemvSumsFollowTheirOrders) {
  SKIP_WITHOUT_TABLE();
  rng r(9);
  for (auto [m, n] : {std::pair<i64, i64>{15, 15}, {1, 1}, {16, 8}, {33, 7}, {2, 13}, {9, 22}})
    for (auto [ix, iy, off] :
         {std::tuple<i64, i64, int>{1, 1, 0}, {1, 1, 1}, {2, -1, 0}, {-3, 2, 1}}) {
      const i64 lda = m + 1;
      const std::vector<double> a = randoms(lda * n, r);
      const double alpha = -0.625;
      std::vector<double> buffer(16 * ((std::max(m, n) + 16) / 16) + 16);
      {  // gemv_n
        strided x(n, ix, 1), y(m, iy, off);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want(m);
        const bool direct = iy == 1 && reinterpret_cast<std::uintptr_t>(y.ptr()) % 16 == 0;
        for (i64 i = 0; i < m; ++i) {
          double w = direct ? y[i] : 0.0;
          for (i64 j = 0; j < n; ++j) w = std::fma(a[i + j * lda], alpha * x[j], w);
          want[i] = direct ? w : y[i] + w;
        }
        bd().dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), m)) << "gemv_n " << m << "x" << n;
        EXPECT_TRUE(y.canaries_intact());
      }
      {  // gemv_t
        strided x(m, ix, 1), y(n, iy, off);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want(n);
        for (i64 j = 0; j < n; ++j) {
          const bool one = j < n / 8 * 8 || (j < n / 4 * 4 && (n & 4));
          double acc[2][2] = {};
          for (i64 i = 0; i < m; ++i) {
            const bool last = (m & 1) && i == m - 1;  // a single row: lane 0 of the first
            const int v = one || last ? 0 : int((i / 2) & 1);
            const int lane = last ? 0 : int(i & 1);
            acc[v][lane] = std::fma(x[i], a[i + j * lda], acc[v][lane]);
          }
          double s0 = acc[0][0], s1 = acc[0][1];
          if (!one) s0 = s0 + acc[1][0], s1 = s1 + acc[1][1];
          want[j] = y[j] + alpha * (s0 + s1);
        }
        bd().dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n)) << "gemv_t " << m << "x" << n;
        EXPECT_TRUE(y.canaries_intact());
      }
    }
}

// The symmetric products on integer-valued data (every sum exact): y +
// alpha * A * x over the columns the call names, through every path of the
// routines (strided, short, long with the helpers).
TEST(BulldozerDouble, SymmetricProductsAddTheirShares) {
  SKIP_WITHOUT_TABLE();
  rng r(11);
  for (i64 m : {1, 5, 12, 13, 16, 20, 37, 64})
    for (i64 offset : {m, m / 2, i64(1)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          if (offset < 1) continue;
          const i64 lda = m + 1;
          std::vector<double> a(lda * m);
          for (double& v : a) v = double(r.below(9) - 4);
          std::vector<double> x(m * inc), y(m * inc), want;
          for (double& v : x) v = double(r.below(7) - 3);
          for (double& v : y) v = double(r.below(7) - 3);
          want = y;
          const i64 j0 = upper ? m - offset : 0, j1 = upper ? m : offset;
          for (i64 j = j0; j < j1; ++j)
            for (i64 i = 0; i < m; ++i) {
              const bool stored = upper ? i <= j : i >= j;
              if (!stored) continue;
              const double v = a[i + j * lda];
              want[i * inc] += 2.0 * v * x[j * inc];
              if (i != j) want[j * inc] += 2.0 * v * x[i * inc];
            }
          (upper ? bd().dsymv_U : bd().dsymv_L)(m, offset, 2.0, a.data(), lda, x.data(), inc,
                                                y.data(), inc, nullptr);
          EXPECT_EQ(y, want) << (upper ? "U" : "L") << " m " << m << " offset " << offset
                             << " inc " << inc;
        }
}

TEST(BulldozerDouble, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(12);
  for (i64 m : {4, 12, 13, 15, 16, 17, 20, 33, 64})
    for (i64 offset : {m, m - 1, m / 2, i64(16)})
      for (bool upper : {true, false}) {
        if (offset < 1 || offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<double> a = randoms(lda * m, r), x = randoms(m, r);
        std::vector<double> y = randoms(m, r), want = y;
        const double alpha = 1.25;
        bd_models::symv_model<double, 2> md{m, alpha, a.data(), lda, x.data(), want.data()};
        if (upper)
          md.upper(offset);
        else
          md.lower(offset);
        (upper ? bd().dsymv_U : bd().dsymv_L)(m, offset, alpha, a.data(), lda, x.data(), 1,
                                              y.data(), 1, nullptr);
        EXPECT_TRUE(same_all(y, want)) << (upper ? "U" : "L") << " m " << m << " offset "
                                       << offset;
      }
}

// ---- Row interchanges ----------------------------------------------------------

// The cases of the pair table: the packed rows and the rows written into
// the matrix.
TEST(BulldozerDouble, LaswpCopyTakesRowsInPairs) {
  SKIP_WITHOUT_TABLE();
  const i64 lda = 6;
  auto run = [&](i64 n, i64 k1, i64 k2, std::vector<int> ipiv, std::vector<double>& a) {
    ipiv.resize(lda, 1);
    std::vector<double> buf((k2 - k1 + 1) * n + 4, kCanary);
    bd().dlaswp_ncopy(n, k1, k2, a.data(), lda, ipiv.data(), buf.data());
    return buf;
  };
  auto matrix = [&](i64 n) {
    std::vector<double> a(lda * n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < lda; ++i) a[i + j * lda] = double(10 * (i + 1) + j);  // A(r, c) = 10r + c
    return a;
  };
  {
    auto a = matrix(2);
    const auto before = a;
    auto buf = run(2, 1, 2, {2, 2}, a);
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.begin() + 4),
              (std::vector<double>{20, 21, 10, 11}));
    EXPECT_EQ(a, before);
  }
  {
    auto a = matrix(1);
    auto buf = run(1, 1, 2, {5, 5}, a);
    EXPECT_EQ(buf[0], 50);
    EXPECT_EQ(buf[1], 10);
    EXPECT_EQ(a[4], 20);  // A(5) := old A(2)
  }
  {
    auto a = matrix(1);
    auto buf = run(1, 1, 3, {3, 2, 3}, a);
    EXPECT_EQ(buf[0], 30);
    EXPECT_EQ(buf[1], 20);
    EXPECT_EQ(buf[2], 10);  // the single row packs what is now in A(3)
  }
  {
    auto a = matrix(3);
    auto buf = run(3, 2, 4, {1, 2, 3, 4}, a);
    // One pair panel of 2 x 3 values, then the third column's 3 values.
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.begin() + 9),
              (std::vector<double>{20, 21, 30, 31, 40, 41, 22, 32, 42}));
    EXPECT_EQ(bits(buf[9]), bits(kCanary));
  }
  {
    auto a = matrix(2);
    const auto before = a;
    auto buf = run(2, 3, 2, {1, 2, 3}, a);
    EXPECT_EQ(bits(buf[0]), bits(kCanary));
    EXPECT_EQ(a, before);
    run(0, 1, 2, {2, 2}, a);
    EXPECT_EQ(a, before);
  }
}

}  // namespace
