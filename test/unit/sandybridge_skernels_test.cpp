// The SANDYBRIDGE single kernels: those with an order of their own bit for
// bit against scalar models of it (compiled without contraction, so every
// product is rounded before it is added, as on AVX without FMA); those that
// are the HASWELL or ZEN set's code against those tables' slots. Its TRMM
// kernels are rows of kernel_tri_sse_test.cpp, its inner and negating copies
// of kernel_gemm_sse_test.cpp, the micro-kernel of the GEMM engine's model
// table (kernel_model_test.cpp).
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
const tesmira::target_table& hw = kolvane_HASWELL;
const tesmira::target_table& zen = kolvane_ZEN;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kCanary = tesmira_test::from_fbits(0x7fa0c0deu);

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

// The slots that are other sets' code give their bits: the searches and the
// norm HASWELL's, the sum of absolute values ZEN's, the beta ZEN's, the
// outer copies (width 4) HASWELL's.
TEST(SandybridgeSingle, SlotsOfOtherSetsGiveTheirBits) {
  rng r(6);
  const std::pair<tesmira::tf_reduce<float>*, tesmira::tf_reduce<float>*> reduces[] = {
      {sb.samax_k, hw.samax_k}, {sb.samin_k, hw.samin_k}, {sb.smax_k, hw.smax_k},
      {sb.smin_k, hw.smin_k},   {sb.snrm2_k, hw.snrm2_k}, {sb.sasum_k, zen.sasum_k}};
  const std::pair<tesmira::tf_ireduce<float>*, tesmira::tf_ireduce<float>*> ireduces[] = {
      {sb.isamax_k, hw.isamax_k}, {sb.isamin_k, hw.isamin_k},
      {sb.ismax_k, hw.ismax_k},   {sb.ismin_k, hw.ismin_k}};
  for (i64 n : {0, 1, 3, 8, 9, 37, 100})
    for (i64 inc : {1, 2, 0, -1})
      for (int shift : {0, 1, 2, 3}) {
        std::vector<float> v = randoms(n * (inc < 0 ? -inc : inc) + 8, r);
        if (n > 5) v[shift + 4] = kNaN;
        if (n > 7) v[shift + 6] = -0.0f;
        const float* x = v.data() + shift + (inc < 0 ? (n - 1) * -inc : 0);
        for (auto [s, h] : reduces)
          EXPECT_TRUE(same(s(n, x, inc), h(n, x, inc))) << "n " << n << " inc " << inc;
        for (auto [s, h] : ireduces) EXPECT_EQ(s(n, x, inc), h(n, x, inc)) << "n " << n;
      }
  for (auto [m, n] : {std::pair<i64, i64>{7, 3}, {16, 5}, {0, 2}})
    for (float beta : {0.0f, -0.0f, 2.5f, kNaN}) {
      std::vector<float> c1 = randoms((m + 2) * n + 1, r);
      if (c1.size() > 1) c1[1] = kNaN;
      std::vector<float> c2 = c1;
      sb.sgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, c1.data(), m + 2);
      zen.sgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, c2.data(), m + 2);
      EXPECT_TRUE(same_vec(c1, c2)) << "sgemm_beta " << beta;
    }
  using gcopy = tesmira::tf_gcopy<float>;
  using tcopy = tesmira::tf_trsm_copy<float>;
  using pcopy = tesmira::tf_pcopy<float>;
  const std::pair<gcopy*, gcopy*> gcopies[] = {{sb.sgemm_oncopy, hw.sgemm_oncopy},
                                               {sb.sgemm_otcopy, hw.sgemm_otcopy}};
  const std::vector<float> a = randoms(70 * 64, r);
  for (auto [k, w] : {std::pair<i64, i64>{5, 7}, {16, 4}, {3, 13}, {0, 3}}) {
    for (auto [s, h] : gcopies) {
      std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
      s(k, w, a.data(), 70, b1.data());
      h(k, w, a.data(), 70, b2.data());
      EXPECT_TRUE(same_vec(b1, b2)) << "gemm copy " << k << "x" << w;
    }
#define SB_O(op) {sb.strsm_##op, hw.strsm_##op}
    const std::pair<tcopy*, tcopy*> tcopies[] = {
        SB_O(ounucopy), SB_O(ounncopy), SB_O(outucopy), SB_O(outncopy),
        SB_O(olnucopy), SB_O(olnncopy), SB_O(oltucopy), SB_O(oltncopy)};
#undef SB_O
    for (auto [s, h] : tcopies)
      for (i64 off : {0, 4, 8}) {
        std::vector<float> b1((k + off) * w + 8, kCanary), b2 = b1;
        s(k + off, w, a.data(), 70, off, b1.data());
        h(k + off, w, a.data(), 70, off, b2.data());
        EXPECT_TRUE(same_vec(b1, b2)) << "trsm copy " << k << "x" << w << " offset " << off;
      }
#define SB_O(op) {sb.strmm_##op, hw.strmm_##op}
    const std::pair<pcopy*, pcopy*> pcopies[] = {
        SB_O(ounucopy), SB_O(ounncopy), SB_O(outucopy), SB_O(outncopy),
        SB_O(olnucopy), SB_O(olnncopy), SB_O(oltucopy), SB_O(oltncopy),
        {sb.ssymm_outcopy, hw.ssymm_outcopy}, {sb.ssymm_oltcopy, hw.ssymm_oltcopy}};
#undef SB_O
    for (auto [s, h] : pcopies)
      for (auto [p1, p2] : {std::pair<i64, i64>{0, 0}, {8, 0}, {0, 8}, {20, 24}}) {
        std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
        s(k, w, a.data(), 70, p1, p2, b1.data());
        h(k, w, a.data(), 70, p1, p2, b2.data());
        EXPECT_TRUE(same_vec(b1, b2)) << "pcopy " << k << "x" << w << " at " << p1 << "," << p2;
      }
  }
}

}  // namespace
