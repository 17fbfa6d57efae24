// The real Level-1 and Level-2 kernels of the FMA4 sets' shared code bit
// for bit against scalar models of their orders, one row per table that
// binds each (the single gemv and the fused four-lane single symmetric
// products: kernel_level2_fma4_test.cpp):
//   the double dot product and gemv of kernel/shared/dl12_fused_2lane.h
//   (gemv_n summing each row's columns in order, gemv_t in two lanes);
//   the two-lane double dot product on FMA3 (kernel/shared/l1_dot_2lane.h),
//   serial and split among threads;
//   dsdot in 128-bit double lanes, the single dot product's four fused
//   four-lane sums;
//   the double symmetric products over the two-lane fused helpers
//   (symv::symv_U_v / symv_L_v), and those over the copy of alpha * x
//   (kernel/shared/symv_xcopy.h, which BARCELONA builds again for its SSE
//   class);
//   the rotation and scaling with x on its 16-byte boundaries
//   (kernel/shared/rot_aligned.h, scal_aligned.h);
//   axpy with fused blocks (every unit-stride element one fused
//   multiply-add);
//   the row-interchange copy that takes rows in pairs.
// The FMA4 rows run where the processor has FMA4, and on the emulation
// build; BARCELONA's where the build runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/target_table.h"
#include "support/l1_models.h"
#include "support/l2_order_models.h"
#include "unit/emulated/fma4_l12_models.h"
#include "unit/emulated/fma4_table.h"
#include "unit/emulated/sse_single_checks.h"
#include "unit/emulated/symv_xcopy_model.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

using fma4_test::table_row;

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

class Fma4Rows : public ::testing::TestWithParam<table_row> {
 protected:
  const tesmira::target_table& t() const { return *GetParam().t; }
};
class Dl12DotFused2Lane : public Fma4Rows {};
class Dl12GemvFused2Lane : public Fma4Rows {};
class L1Dot2Lane : public Fma4Rows {};
class DsdotSse2 : public Fma4Rows {};
class SdotFused4Lane : public Fma4Rows {};
class SymvFused2Lane : public Fma4Rows {};
class SymvXcopy : public Fma4Rows {};
class RotScalAligned : public Fma4Rows {};
class AxpyFusedBlocks : public Fma4Rows {};
class LaswpPairs : public Fma4Rows {};

// The double dot product split among four threads.
class L1Dot2LaneThreaded : public threads_fixture,
                           public ::testing::WithParamInterface<table_row> {
 protected:
  const tesmira::target_table& t() const { return *GetParam().t; }
};

const auto kFma4 = fma4_test::rows({"BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"});
const auto kFma3Level1 = fma4_test::rows({"PILEDRIVER", "STEAMROLLER", "EXCAVATOR"});
#define FMA4_ROWS(suite, rows) \
  INSTANTIATE_TEST_SUITE_P(Tables, suite, ::testing::ValuesIn(rows), fma4_test::row_name)
FMA4_ROWS(Dl12DotFused2Lane, fma4_test::rows({"BULLDOZER"}));
FMA4_ROWS(Dl12GemvFused2Lane, fma4_test::rows({"BULLDOZER", "PILEDRIVER"}));
FMA4_ROWS(L1Dot2Lane, kFma3Level1);
FMA4_ROWS(L1Dot2LaneThreaded, kFma3Level1);
FMA4_ROWS(DsdotSse2, kFma4);
FMA4_ROWS(SdotFused4Lane, kFma4);
FMA4_ROWS(SymvFused2Lane, fma4_test::rows({"BULLDOZER", "STEAMROLLER", "EXCAVATOR"}));
FMA4_ROWS(SymvXcopy, fma4_test::rows({"PILEDRIVER", "BARCELONA"}));
FMA4_ROWS(RotScalAligned, kFma3Level1);
FMA4_ROWS(AxpyFusedBlocks, kFma3Level1);
FMA4_ROWS(LaswpPairs, kFma4);
#undef FMA4_ROWS

// ---- dot products ----------------------------------------------------------------

TEST_P(Dl12DotFused2Lane, DotFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(4);
  for (i64 n : {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1001})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}, {3, 2}, {0, 1}})
      for (int off : {0, 1}) {
        strided x(n, ix == 0 ? 1 : ix, off), y(n, iy, 1 - off);
        fill_random(x, r);
        fill_random(y, r);
        const double got = t().ddot_k(n, x.ptr(), ix, y.ptr(), iy);
        const double want = fma4_l12::dot_model(n, x.ptr(), ix, y.ptr(), iy);
        EXPECT_TRUE(same(got, want)) << "n " << n << " incs " << ix << "," << iy << " offset "
                                     << off << ": " << got << " vs " << want;
      }
  const double a[] = {1, 2, 3}, b[] = {4, 5, 6};
  EXPECT_EQ(t().ddot_k(3, a, 1, b, 1), 32.0);
  EXPECT_EQ(t().ddot_k(-1, a, 1, b, 1), 0.0);
}

// The two-lane order, fused (support/l1_models.h).
double dot_2lane(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return tesmira_test::ddot_2lane_model(true, n, x, incx, y, incy);
}

TEST_P(L1Dot2Lane, DotFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(32);
  for (i64 n : {0, 1, 5, 7, 15, 16, 17, 31, 32, 47, 1407, 1408, 2047, 2048, 2049, 10000})
    for (auto [ix, iy] :
         {std::pair<i64, i64>{1, 1}, {2, 1}, {2, 3}, {1, -1}, {-3, 2}, {0, 1}})
      for (int off : {0, 1}) {
        strided x(n, ix == 0 ? 1 : ix, off), y(n, iy, 1 - off);
        fill_random(x, r);
        fill_random(y, r);
        const double got = t().ddot_k(n, x.ptr(), ix, y.ptr(), iy);
        const double want = dot_2lane(n, x.ptr(), ix, y.ptr(), iy);
        EXPECT_TRUE(same(got, want)) << "n " << n << " incs " << ix << "," << iy << " offset "
                                     << off << ": " << got << " vs " << want;
      }
}

// Beyond 10000 elements with four threads: four consecutive parts of 2501,
// 2500, 2500 and 2500 elements in the serial order, added from 0.0 in part
// order; a zero increment keeps the call serial.
TEST_P(L1Dot2LaneThreaded, DotAddsItsPartsInOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  pelk_set_num_threads(4);
  ASSERT_EQ(blas_cpu_number, 4);
  rng r(36);
  for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 2}, {0, 1}}) {
    const i64 n = 10001;
    strided x(n, ix == 0 ? 1 : ix, 1), y(n, iy, 0);
    fill_random(x, r);
    fill_random(y, r);
    double want = 0.0;
    if (ix == 0) {
      want = dot_2lane(n, x.ptr(), ix, y.ptr(), iy);
    } else {
      i64 start = 0;
      for (i64 w : {2501, 2500, 2500, 2500}) {
        want = want + dot_2lane(w, &x[start], ix, &y[start], iy);
        start += w;
      }
    }
    EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&t(), n, x.ptr(), ix, y.ptr(), iy),
                     want))
        << "incs " << ix << "," << iy;
  }
}

// dsdot: every product exact in double, in two double lanes
// (support/l1_models.h); partial sums that a float would round.
TEST_P(DsdotSse2, DsdotFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(5);
  for (i64 n : {1, 7, 8, 9, 31, 32, 33, 64, 100})
    for (i64 inc : {1, 2}) {
      std::vector<float> x(n * inc), y(n * inc);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(t().dsdot_k(n, x.data(), inc, y.data(), inc),
                       tesmira_test::dsdot_model(2, n, x.data(), inc, y.data(), inc)))
          << n;
    }
  // 1 + 2^-11 + 2^-24 needs 25 bits: kept whole, in a block too.
  std::vector<float> x(32, 0.0f);
  x[0] = 1.0f + 0x1p-12f;
  EXPECT_EQ(t().dsdot_k(31, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11 + 0x1p-24);
  EXPECT_EQ(t().dsdot_k(32, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11 + 0x1p-24);
  // 2^24 + 1 and + 2 in the blocks and in the rest.
  std::vector<float> u(33, 0.0f), v(33, 1.0f);
  u[0] = 0x1p24f, u[1] = 1.0f;
  EXPECT_EQ(t().dsdot_k(32, u.data(), 1, v.data(), 1), 0x1p24 + 1.0);
  u[32] = 1.0f;
  EXPECT_EQ(t().dsdot_k(33, u.data(), 1, v.data(), 1), 0x1p24 + 2.0);
}

// The four fused four-lane sums (support/l1_models.h), with unit
// increments at both places of x and y in their 16-byte lines, and the
// strided order on the logical elements.
TEST_P(SdotFused4Lane, DotFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  using sse_single::fvec;
  for (i64 n : {0, 1, 15, 31, 32, 33, 64, 95, 100, 1001, 4096, 4127})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {2, 3}, {-1, 2}, {3, -2},
                          {1, 2}})
      for (int off : {0, 1}) {
        fvec x(n, ix, off), y(n, iy, 1 - off);
        sse_single::fill(x, unsigned(n + 4));
        sse_single::fill(y, unsigned(n + 5));
        // The logical elements, at increments 2 where the call's are not 1.
        const i64 step = ix == 1 && iy == 1 ? 1 : 2;
        std::vector<float> xs(std::max<i64>(n * step, 1)), ys(xs.size());
        for (i64 i = 0; i < n; ++i) xs[i * step] = x[i], ys[i * step] = y[i];
        const float want = tesmira_test::sdot_model(true, 4, n, xs.data(), step, ys.data(), step);
        EXPECT_TRUE(sse_single::same(t().sdot_k(n, x.ptr(), ix, y.ptr(), iy), want))
            << "n " << n << " incs " << ix << "," << iy << " offset " << off;
      }
  // Elements 0 and 16 share a partial sum, the second product fused into
  // it: 2^-24, where a rounded product would give 0.
  std::vector<float> x(32, 0.0f), y(32, 0.0f);
  x[0] = -(1.0f + 0x1p-11f), y[0] = 1.0f;
  x[16] = y[16] = 1.0f + 0x1p-12f;
  EXPECT_EQ(t().sdot_k(32, x.data(), 1, y.data(), 1), 0x1p-24f);
  // Elements 8 and 12 meet in lane 0 of the third and fourth sums before
  // they meet 2^24: a single running float sum would give 2^24.
  std::vector<float> u(32, 0.0f), v(32, 1.0f);
  u[0] = 0x1p24f, u[8] = u[12] = 1.0f;
  EXPECT_EQ(t().sdot_k(32, u.data(), 1, v.data(), 1), 0x1p24f + 2.0f);
}

// ---- gemv ------------------------------------------------------------------------

// gemv_n: w_i from y_i (y contiguous on a 16-byte boundary) or from 0.0,
// w_i := fma(A(i, j), alpha*x_j, w_i) in column order, then y_i + w_i.
// gemv_t: per column s = lane 0 + lane 1 of its accumulators (one for the
// columns of the 8- and 4-column blocks, two for the 2- and 1-column ones,
// row pair p into the second when p is odd), y_j + alpha * s.
TEST_P(Dl12GemvFused2Lane, GemvSumsFollowTheirOrders) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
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
        t().dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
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
        t().dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n)) << "gemv_t " << m << "x" << n;
        EXPECT_TRUE(y.canaries_intact());
      }
    }
}

// ---- symmetric products ----------------------------------------------------------

// On integer-valued data (every sum exact): y + alpha * A * x over the
// columns the call names, through every path of the routines (strided,
// short, long with the helpers).
TEST_P(SymvFused2Lane, SymmetricProductsAddTheirShares) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(11);
  for (i64 m : {1, 5, 12, 13, 16, 20, 37, 64})
    for (i64 offset : {m, m / 2, i64(1)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          if (offset < 1) continue;
          const i64 lda = m + 1;
          std::vector<double> a(lda * m);
          for (double& v : a) v = double(r.below(9) - 4);
          std::vector<double> x(m * inc), y(m * inc);
          for (double& v : x) v = double(r.below(7) - 3);
          for (double& v : y) v = double(r.below(7) - 3);
          const std::vector<double> want =
              tesmira_test::symv_share_exact(upper, m, offset, 2.0, a.data(), lda, x.data(), y, inc);
          (upper ? t().dsymv_U : t().dsymv_L)(m, offset, 2.0, a.data(), lda, x.data(), inc,
                                              y.data(), inc, nullptr);
          EXPECT_EQ(y, want) << (upper ? "U" : "L") << " m " << m << " offset " << offset
                             << " inc " << inc;
        }
}

TEST_P(SymvFused2Lane, SymmetricProductsFollowTheirOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(12);
  for (i64 m : {4, 12, 13, 15, 16, 17, 20, 33, 64})
    for (i64 offset : {m, m - 1, m / 2, i64(16)})
      for (bool upper : {true, false}) {
        if (offset < 1 || offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<double> a = randoms(lda * m, r), x = randoms(m, r);
        std::vector<double> y = randoms(m, r), want = y;
        const double alpha = 1.25;
        fma4_l12::symv_model<double, 2> md{m, alpha, a.data(), lda, x.data(), want.data()};
        if (upper)
          md.upper(offset);
        else
          md.lower(offset);
        (upper ? t().dsymv_U : t().dsymv_L)(m, offset, alpha, a.data(), lda, x.data(), 1,
                                            y.data(), 1, nullptr);
        EXPECT_TRUE(same_all(y, want)) << (upper ? "U" : "L") << " m " << m << " offset "
                                       << offset;
      }
}

// Random values bit for bit against the model at two lanes (double) and
// four (single), every path of both routines (symv_xcopy_model.h).
TEST_P(SymvXcopy, SymmetricProductsFollowTheirOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  expect_dsymv_order(t().dsymv_U, t().dsymv_L, 34);
  sse_single::check_ssymv_order(t());
}

// On integer values every sum is exact (symv_xcopy_model.h).
TEST_P(SymvXcopy, SymmetricProductsAddTheirShares) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  expect_symv_shares(t().dsymv_U, t().dsymv_L);
  expect_symv_shares(t().ssymv_U, t().ssymv_L);
}

// ---- rotation and scaling ----------------------------------------------------------

// x' = (c x) + (s y), y' = (c y) - (s x), every product rounded, on every
// path; x and y at each place in their 16-byte lines; nothing else written.
TEST_P(RotScalAligned, DoubleRotationIsElementwiseOnEveryPath) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(33);
  const double c = r.value(), s = r.value();
  for (i64 n : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 100})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 2}, {3, -2}, {1, 2}})
      for (int ox : {0, 1})
        for (int oy : {0, 1}) {
          strided x(n, ix, ox), y(n, iy, oy);
          fill_random(x, r);
          fill_random(y, r);
          std::vector<double> wx = x.values(), wy = y.values();
          for (i64 i = 0; i < n; ++i) {
            const double xv = wx[i], yv = wy[i];
            wx[i] = c * xv + s * yv;
            wy[i] = c * yv - s * xv;
          }
          t().drot_k(n, x.ptr(), ix, y.ptr(), iy, c, s);
          const std::string at = "n " + std::to_string(n) + " incs " + std::to_string(ix) + "," +
                                 std::to_string(iy) + " offsets " + std::to_string(ox) +
                                 std::to_string(oy);
          EXPECT_TRUE(same_vec(x.values().data(), wx.data(), n)) << at;
          EXPECT_TRUE(same_vec(y.values().data(), wy.data(), n)) << at;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact()) << at;
        }
  // A zero increment rotates x[0] against each y in turn.
  double x0 = 0.5, y3[3] = {1.0, -2.0, 0.25}, w = x0;
  for (double yv : y3) w = c * w + s * yv;
  t().drot_k(3, &x0, 0, y3, 1, c, s);
  EXPECT_TRUE(same(x0, w));
  // c = 1, s = 0 still multiplies: an infinite y turns x into NaN.
  double xi[2] = {1.0, 2.0}, yi[2] = {kInf, 3.0};
  t().drot_k(2, xi, 1, yi, 1, 1.0, 0.0);
  EXPECT_TRUE(std::isnan(xi[0]));
  EXPECT_EQ(xi[1], 2.0);
}

// The single rotation element by element on every path, the scaling
// storing zeros or multiplying as the flag and alpha say
// (sse_single_checks.h).
TEST_P(RotScalAligned, SingleRotationAndScalingAreElementwise) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  sse_single::check_srot_elementwise(t());
  sse_single::check_sscal_zero_or_multiply(t());
}

// ---- axpy ----------------------------------------------------------------------------

// Double: with both increments 1, y := fma(x, alpha, y) for every element
// (the whole blocks of 16 on the vectors, the rest one at a time fused too,
// so that an element's bits do not depend on where it falls in a call);
// otherwise the rounded product and sum for every element, in order (with
// incy = 0 every update goes into y0).
TEST_P(AxpyFusedBlocks, DoubleAxpyFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(43);
  const i64 incs[][2] = {{1, 1}, {2, 3}, {1, 2}, {3, 1}, {1, 0}};
  for (i64 n : {0, 1, 15, 16, 17, 33, 2047, 2048, 2049})
    for (auto& inc : incs)
      for (double alpha : {1.75, 0.0, kNaN}) {
        strided x(n, inc[0], 1), y(inc[1] == 0 ? 1 : n, inc[1], 1);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        for (i64 i = 0; i < n; ++i) {
          double& yi = want[inc[1] == 0 ? 0 : i];
          yi = inc[0] == 1 && inc[1] == 1 ? std::fma(x[i], alpha, yi) : alpha * x[i] + yi;
        }
        EXPECT_EQ(t().daxpy_k(n, 0, 0, alpha, x.ptr(), inc[0], y.ptr(), inc[1], nullptr, 0,
                              nullptr),
                  0);
        EXPECT_TRUE(y.canaries_intact());
        EXPECT_TRUE(same_all(y.values(), want))
            << "n " << n << " incs " << inc[0] << "," << inc[1] << " alpha " << alpha;
      }
}

// Single: the same order in floats (the blocks of 32 on the vectors), on
// plain arrays whose elements between and after the strided ones stay as
// they were; a zero alpha is not special.
TEST_P(AxpyFusedBlocks, SingleAxpyFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  rng r(45);
  const i64 incs[][2] = {{1, 1}, {2, 3}, {1, 0}};
  for (i64 n : {0, 1, 31, 32, 33, 65, 1030})
    for (auto& inc : incs)
      for (float alpha : {1.75f, 0.0f}) {
        std::vector<float> x(n * inc[0] + 1), y(std::max<i64>(n * inc[1], 1) + 3);
        for (float& v : x) v = float(r.value());
        for (float& v : y) v = float(r.value());
        std::vector<float> want = y;
        for (i64 i = 0; i < n; ++i) {
          float& yi = want[i * inc[1]];
          yi = inc[0] == 1 && inc[1] == 1 ? std::fma(x[i], alpha, yi)
                                          : alpha * x[i * inc[0]] + yi;
        }
        t().saxpy_k(n, 0, 0, alpha, x.data(), inc[0], y.data(), inc[1], nullptr, 0, nullptr);
        EXPECT_EQ(std::memcmp(y.data(), want.data(), y.size() * sizeof(float)), 0)
            << "n " << n << " incs " << inc[0] << "," << inc[1] << " alpha " << alpha;
      }
  // One rounding an element on the unit-stride path, two on the others.
  const float e = 1.0f + 0x1p-12f;
  for (i64 inc : {1, 2}) {
    std::vector<float> x(33 * inc, e), y(33 * inc, -1.0f);
    t().saxpy_k(33, 0, 0, e, x.data(), inc, y.data(), inc, nullptr, 0, nullptr);
    for (i64 i = 0; i < 33; ++i)
      EXPECT_EQ(y[i * inc], inc == 1 ? 0x1p-11f + 0x1p-24f : 0x1p-11f) << i << " inc " << inc;
  }
  // An infinite x meets a zero alpha as NaN.
  float xi[32], yi[32];
  for (int i = 0; i < 32; ++i) xi[i] = i == 5 ? sse_single::kInff : 1.0f, yi[i] = 2.0f;
  t().saxpy_k(32, 0, 0, 0.0f, xi, 1, yi, 1, nullptr, 0, nullptr);
  EXPECT_TRUE(std::isnan(yi[5]));
  EXPECT_EQ(yi[4], 2.0f);
}

// ---- row interchanges ------------------------------------------------------------------

// The cases of the pair table: the packed rows and the rows written into
// the matrix.
TEST_P(LaswpPairs, CopyTakesRowsInPairs) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const i64 lda = 6;
  auto run = [&](i64 n, i64 k1, i64 k2, std::vector<int> ipiv, std::vector<double>& a) {
    ipiv.resize(lda, 1);
    std::vector<double> buf((k2 - k1 + 1) * n + 4, kCanary);
    t().dlaswp_ncopy(n, k1, k2, a.data(), lda, ipiv.data(), buf.data());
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
