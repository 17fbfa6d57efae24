// The single Level-1 templates that the SSE and unfused AVX sets bind, bit
// for bit against scalar models of their orders (compiled without
// contraction, so every product is rounded before it is added, as the
// kernels do without fused operations), one row per table that binds each:
// - axpy element by element (update::axpy_kv: NEHALEM, PRESCOTT, CORE2,
//   BARCELONA on 128-bit vectors, SANDYBRIDGE on 256-bit ones) and axpby
//   (update::axpby_t: NEHALEM, PRESCOTT, CORE2);
// - the plain sum on 4-lane sums (reduce::sum_v on 128-bit vectors) and
//   the float dot without fused operations (sl1::dot_compute_v: NEHALEM's
//   4-lane blocks, SANDYBRIDGE's 8-lane ones), against support/l1_models.h;
// - the rotation and scaling of the shared 128-bit family (update::rot_k,
//   scal_kv: SANDYBRIDGE, NEHALEM, BARCELONA).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/l1_models.h"
#include "unit/kernel_l1_rows.h"
#include "unit/kernel_twins_sse_single.h"

using tesmira_test::fbits;

namespace {

using l1rows::l1_row;
using l1rows::L1Rows;
using l1rows::row_name;
using l1rows::rows_of;
using nehalem_single_code::randoms;
using nehalem_single_code::rng;
using nehalem_single_code::same;
using nehalem_single_code::same_vec;

using i64 = std::int64_t;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using SAxpy = L1Rows;
INSTANTIATE_TEST_SUITE_P(
    Tables, SAxpy,
    ::testing::ValuesIn(rows_of({"NEHALEM", "PRESCOTT", "CORE2", "BARCELONA", "SANDYBRIDGE"})),
    row_name);
using SAxpby = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SAxpby,
                         ::testing::ValuesIn(rows_of({"NEHALEM", "PRESCOTT", "CORE2"})), row_name);
using SSum4 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SSum4,
                         ::testing::ValuesIn(rows_of({"NEHALEM", "PRESCOTT", "CORE2", "SANDYBRIDGE"})),
                         row_name);
using SUpdateSse = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SUpdateSse,
                         ::testing::ValuesIn(rows_of({"SANDYBRIDGE", "NEHALEM", "BARCELONA"})),
                         row_name);

// The unfused float dot: a table and the lanes of its accumulators.
struct sdot_row {
  const char* name;
  const tesmira::target_table* t;
  int lanes;
};
void PrintTo(const sdot_row& r, std::ostream* os) { *os << r.name; }
class SDotUnfused : public l1rows::row_test<sdot_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, SDotUnfused,
                         ::testing::Values(sdot_row{"NEHALEM", &kolvane_NEHALEM, 4},
                                           sdot_row{"SANDYBRIDGE", &kolvane_SANDYBRIDGE, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// axpy: y := alpha * x + y element by element in increasing i, every
// product rounded, at every placement of x and y on 4-byte steps from a
// 16-byte boundary and every length of the short path, the leading
// elements and the tails; zero increments in their sequential meaning;
// nothing outside y written.
TEST_P(SAxpy, IsElementByElementAtEveryPlacement) {
  const tesmira::target_table& t = table();
  int failures = 0;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 100})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -3}, {0, 1}, {1, 0}, {0, 0}})
      for (int ox = 0; ox < 4; ++ox)
        for (int oy = 0; oy < 4; ++oy) {
          if ((ix != 1 || iy != 1) && (ox > 1 || oy > 1)) continue;
          const i64 sx = n > 0 ? (n - 1) * (ix < 0 ? -ix : ix) + 1 : 1;
          const i64 sy = n > 0 ? (n - 1) * (iy < 0 ? -iy : iy) + 1 : 1;
          alignas(16) static float xs[2048], ys[2048], want[2048];
          for (i64 i = 0; i < 2048; ++i) {
            xs[i] = float(std::ldexp(double((i * 37) % 101) - 50.0, -int(i % 5)));
            ys[i] = want[i] = float((i * 53) % 97) / 7.0f - 6.0f;
          }
          float* x = xs + 8 + ox + (ix < 0 ? sx - 1 : 0);
          float* y = ys + 8 + oy + (iy < 0 ? sy - 1 : 0);
          float* w = want + 8 + oy + (iy < 0 ? sy - 1 : 0);
          const float alpha = 1.0f / 3.0f;
          for (i64 i = 0; i < n; ++i) w[i * iy] = alpha * x[i * ix] + w[i * iy];
          t.saxpy_k(n, 0, 0, alpha, x, ix, y, iy, nullptr, 0, nullptr);
          bool ok = true;
          for (i64 i = 0; i < 2048; ++i) ok &= same(ys[i], want[i]);
          if (!ok && ++failures <= 10)
            ADD_FAILURE() << "n " << n << " incs " << ix << "," << iy << " offsets " << ox << oy;
        }
  EXPECT_EQ(failures, 0);
}

// axpy: every product rounded, then added, element by element in order (so
// that with incy 0 y[0] takes all n products in order); an alpha of zero
// still multiplies (an infinite x gives NaN).
TEST_P(SAxpy, RoundsEveryProduct) {
  const tesmira::target_table& t = table();
  rng r(4);
  for (i64 n : {0, 1, 31, 32, 33, 47, 70})
    for (auto [incx, incy] :
         {std::pair<i64, i64>{1, 1}, {1, 2}, {3, 1}, {3, 3}, {2, 0}, {-1, 2}}) {
      const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
      std::vector<float> x = randoms(n * ax + 1, r), y = randoms(n * ay + 1, r);
      if (n > 2) x[ax] = kInf;
      float* x0 = x.data() + (incx < 0 && n > 0 ? (n - 1) * ax : 0);
      for (float a : {1.375f, 0.0f}) {
        std::vector<float> yy = y, want = y;
        for (i64 i = 0; i < n; ++i) want[i * incy] = a * x0[i * incx] + want[i * incy];
        t.saxpy_k(n, 0, 0, a, x0, incx, yy.data(), incy, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(yy, want)) << "saxpy " << n << " incs " << incx << "," << incy
                                        << " alpha " << a;
      }
    }
}

// axpby: by the zero tests of beta, then alpha, reading only what the
// formula needs.
TEST_P(SAxpby, ReadsOnlyWhatTheFormulaNeeds) {
  const tesmira::target_table& t = table();
  rng r(4);
  for (i64 n : {-1, 0, 1, 9})
    for (float a : {0.0f, -0.0f, 1.5f, kNaN})
      for (float b : {0.0f, -0.0f, -2.25f}) {
        std::vector<float> x = randoms(2 * 9 + 1, r), y = randoms(3 * 9 + 1, r);
        y[0] = kNaN;
        x[2] = kNaN;
        std::vector<float> want = y;
        for (i64 i = 0; i < n; ++i) {
          float& w = want[3 * i];
          w = b == 0.0f ? (a == 0.0f ? 0.0f : a * x[2 * i]) : (a == 0.0f ? b * w : a * x[2 * i] + b * w);
        }
        t.saxpby_k(n, a, x.data(), 2, b, y.data(), 3);
        EXPECT_TRUE(same_vec(y, want)) << "saxpby " << n << " alpha " << a << " beta " << b;
      }
}

// ssum: 16-element blocks in four 4-lane sums, (S0 + S1) + (S2 + S3), the
// following groups of four, (V0 + V1) + (V2 + V3), the rest singly; other
// strides in order, an increment of 0 or less +0.0.
TEST_P(SSum4, FollowsItsOrder) {
  const tesmira::target_table& t = table();
  rng r(3);
  for (i64 n : {0, 1, 3, 17, 20, 31, 32, 33, 64, 100, 250})
    for (i64 inc : {1, 2}) {
      std::vector<float> x = randoms(n * inc + 1, r);
      EXPECT_TRUE(same(t.ssum_k(n, x.data(), inc), tesmira_test::sum_model(4, n, x.data(), inc)))
          << "ssum " << n << " inc " << inc;
      if (n > 0) {
        EXPECT_EQ(fbits(t.ssum_k(n, x.data(), 0)), 0u);
        EXPECT_EQ(fbits(t.ssum_k(n, x.data() + n - 1, -1)), 0u);
      }
    }
}

// sdot on W-lane float sums without fused operations (support/l1_models.h).
TEST_P(SDotUnfused, FollowsItsOrder) {
  const tesmira::target_table& t = *GetParam().t;
  rng r(3);
  for (i64 n : {0, 1, 3, 17, 20, 31, 32, 33, 64, 100, 250})
    for (i64 inc : {1, 2}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      const float want = tesmira_test::sdot_model(false, GetParam().lanes, n, x.data(), inc, y.data(), inc);
      EXPECT_TRUE(same(t.sdot_k(n, x.data(), inc, y.data(), inc), want)) << "sdot " << n << " inc " << inc;
    }
}

// The rotation (x, y) := (c*x + s*y, c*y - s*x) and the scaling x := alpha*x
// (+0.0 for a zero alpha without flag 1) element by element, every product
// rounded.
TEST_P(SUpdateSse, RotationAndScalingRoundEveryProduct) {
  const tesmira::target_table& t = table();
  rng r(4);
  for (i64 n : {0, 1, 31, 32, 33, 70})
    for (i64 inc : {1, 3}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      if (n > 2) x[inc] = kInf;
      {
        const float c = 0.8125f, s = -0.59375f;
        std::vector<float> xx = x, yy = y, wx = x, wy = y;
        for (i64 i = 0; i < n; ++i) {
          wx[i * inc] = c * x[i * inc] + s * y[i * inc];
          wy[i * inc] = c * y[i * inc] - s * x[i * inc];
        }
        t.srot_k(n, xx.data(), inc, yy.data(), inc, c, s);
        EXPECT_TRUE(same_vec(xx, wx) && same_vec(yy, wy)) << "srot " << n << " inc " << inc;
      }
      for (float a : {1.375f, 0.0f, kNaN})
        for (i64 flag : {0, 1}) {
          std::vector<float> xx = x, want = x;
          for (i64 i = 0; i < n; ++i)
            want[i * inc] = a == 0.0f && flag != 1 ? 0.0f : a * want[i * inc];
          t.sscal_k(n, 0, 0, a, xx.data(), inc, nullptr, 0, nullptr, flag, nullptr);
          EXPECT_TRUE(same_vec(xx, want)) << "sscal " << n << " alpha " << a << " flag " << flag;
        }
    }
}

}  // namespace
