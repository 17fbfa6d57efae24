// The SANDYBRIDGE single table: every slot filled, and the Level-1 kernels
// with an order of their own bit for bit against scalar models of it
// (compiled without contraction, so every product is rounded before it is
// added, as on AVX without FMA). Its TRMM kernels are rows of
// kernel_tri_sse_test.cpp, its inner and negating copies of
// kernel_gemm_sse_test.cpp, the micro-kernel of the GEMM engine's model
// table (kernel_model_test.cpp), the slots that are the HASWELL or ZEN set's
// code of kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/l1_models.h"
#include "support/unfused_tile_model.h"

using tesmira_test::fbits;

namespace {

using i64 = std::int64_t;
const tesmira::target_table& sb = kolvane_SANDYBRIDGE;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }
::testing::AssertionResult same_vec(const std::vector<float>& got, const std::vector<float>& want) {
  return unfused_tile_model::same_bits(got, want);
}

using unfused_tile_model::rng;
std::vector<float> randoms(i64 n, rng& r) { return r.values<float>(n); }

TEST(SandybridgeSingle, EverySingleSlotHoldsAKernel) {
#define SB_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_SANDYBRIDGE, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(SB_BOUND)
#undef SB_BOUND
}

// sdot and ssum against the models of support/l1_models.h: the float dot
// product on 8-lane float sums without fused operations, the plain sum on
// 4-lane ones (16-element blocks in four sums, (S0 + S1) + (S2 + S3), the
// following groups of four, (V0 + V1) + (V2 + V3), the rest singly; other
// strides in order, an increment of 0 or less +0.0).
TEST(SandybridgeSingle, DotAndSumFollowTheirOrders) {
  rng r(3);
  for (i64 n : {0, 1, 3, 17, 31, 32, 33, 64, 100, 250})
    for (i64 inc : {1, 2}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      const float want = tesmira_test::sdot_model(false, 8, n, x.data(), inc, y.data(), inc);
      EXPECT_TRUE(same(sb.sdot_k(n, x.data(), inc, y.data(), inc), want)) << "sdot " << n << " inc " << inc;
      const float s = tesmira_test::sum_model(4, n, x.data(), inc);
      EXPECT_TRUE(same(sb.ssum_k(n, x.data(), inc), s)) << "ssum " << n << " inc " << inc;
    }
}

// axpy, scal and rot are element-wise without fusion.
TEST(SandybridgeSingle, UpdatesRoundEveryProduct) {
  rng r(4);
  for (i64 n : {0, 1, 31, 32, 33, 70})
    for (i64 inc : {1, 3}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      if (n > 2) x[inc] = kInf;
      for (float a : {1.375f, 0.0f}) {
        std::vector<float> yy = y, want = y;
        for (i64 i = 0; i < n; ++i) want[i * inc] = a * x[i * inc] + want[i * inc];
        sb.saxpy_k(n, 0, 0, a, x.data(), inc, yy.data(), inc, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(yy, want)) << "saxpy " << n << " inc " << inc << " alpha " << a;
      }
      {
        const float c = 0.8125f, s = -0.59375f;
        std::vector<float> xx = x, yy = y, wx = x, wy = y;
        for (i64 i = 0; i < n; ++i) {
          wx[i * inc] = c * x[i * inc] + s * y[i * inc];
          wy[i * inc] = c * y[i * inc] - s * x[i * inc];
        }
        sb.srot_k(n, xx.data(), inc, yy.data(), inc, c, s);
        EXPECT_TRUE(same_vec(xx, wx) && same_vec(yy, wy)) << "srot " << n << " inc " << inc;
      }
      for (float a : {1.375f, 0.0f, kNaN})
        for (i64 flag : {0, 1}) {
          std::vector<float> xx = x, want = x;
          for (i64 i = 0; i < n; ++i)
            want[i * inc] = a == 0.0f && flag != 1 ? 0.0f : a * want[i * inc];
          sb.sscal_k(n, 0, 0, a, xx.data(), inc, nullptr, 0, nullptr, flag, nullptr);
          EXPECT_TRUE(same_vec(xx, want)) << "sscal " << n << " alpha " << a << " flag " << flag;
        }
    }
}

// gemv_n, gemv_t and the symmetric products: kernel_sl2_test.cpp runs them
// against the HASWELL frames' models with this set's rules.

}  // namespace
