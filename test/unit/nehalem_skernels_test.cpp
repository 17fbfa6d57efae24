// The NEHALEM single table: every slot filled, and the Level-1 kernels of
// the set's code (the dot product, the plain sum, axpy and axpby) bit for
// bit against scalar models of their orders (compiled without contraction,
// so every product is rounded before it is added, as the kernels do on SSE
// and SSE3), one row per table that holds that code. Its GEMM and TRMM
// micro-kernels and packing copies are rows of kernel_gemm_sse_test.cpp and
// kernel_tri_sse_test.cpp, its gemv and symmetric products of
// kernel_l2_sse_test.cpp, the slots that are other sets' code of
// kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/l1_models.h"
#include "support/unfused_tile_model.h"
#include "unit/kernel_twins_sse_single.h"

using tesmira_test::fbits;

namespace {

using i64 = std::int64_t;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using namespace nehalem_single_code;

class NehalemSingleCode : public ::testing::TestWithParam<single_code> {};
INSTANTIATE_TEST_SUITE_P(Tables, NehalemSingleCode, ::testing::ValuesIn(tables()), row_name);

TEST(NehalemSingle, EverySingleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(NH_BOUND)
#undef NH_BOUND
}

// sdot and ssum against the models of support/l1_models.h: the float dot
// product on 4-lane float sums without fused operations, the plain sum on
// 4-lane ones (16-element blocks in four sums, (S0 + S1) + (S2 + S3), the
// following groups of four, (V0 + V1) + (V2 + V3), the rest singly; other
// strides in order, an increment of 0 or less +0.0).
TEST_P(NehalemSingleCode, DotAndSumFollowTheirOrders) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(3);
  for (i64 n : {0, 1, 3, 17, 20, 31, 32, 33, 64, 100, 250})
    for (i64 inc : {1, 2}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      const float want = tesmira_test::sdot_model(false, 4, n, x.data(), inc, y.data(), inc);
      if (!GetParam().own_l1)
        EXPECT_TRUE(same(nh.sdot_k(n, x.data(), inc, y.data(), inc), want)) << "sdot " << n << " inc " << inc;
      const float s = tesmira_test::sum_model(4, n, x.data(), inc);
      EXPECT_TRUE(same(nh.ssum_k(n, x.data(), inc), s)) << "ssum " << n << " inc " << inc;
      if (n > 0) {
        EXPECT_EQ(fbits(nh.ssum_k(n, x.data(), 0)), 0u);
        EXPECT_EQ(fbits(nh.ssum_k(n, x.data() + n - 1, -1)), 0u);
      }
    }
}

// axpy: every product rounded, then added, element by element in order (so
// that with incy 0 y[0] takes all n products in order); an alpha of zero
// still multiplies. axpby: by the zero tests of beta, then alpha, reading
// only what the formula needs.
TEST_P(NehalemSingleCode, AxpyAndAxpbyRoundEveryProduct) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(4);
  for (i64 n : {0, 1, 31, 32, 47, 70})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {1, 2}, {3, 1}, {2, 0}, {-1, 2}}) {
      const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
      std::vector<float> x = randoms(n * ax + 1, r), y = randoms(n * ay + 1, r);
      if (n > 2) x[ax] = kInf;
      float* x0 = x.data() + (incx < 0 && n > 0 ? (n - 1) * ax : 0);
      for (float a : {1.375f, 0.0f}) {
        std::vector<float> yy = y, want = y;
        for (i64 i = 0; i < n; ++i) want[i * incy] = a * x0[i * incx] + want[i * incy];
        nh.saxpy_k(n, 0, 0, a, x0, incx, yy.data(), incy, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(yy, want)) << "saxpy " << n << " incs " << incx << "," << incy;
      }
    }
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
        nh.saxpby_k(n, a, x.data(), 2, b, y.data(), 3);
        EXPECT_TRUE(same_vec(y, want)) << "saxpby " << n << " alpha " << a << " beta " << b;
      }
}

}  // namespace
