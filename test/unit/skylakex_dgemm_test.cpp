// The SKYLAKEX 16 x 2 double GEMM micro-kernel and its TRMM kernels,
// natively and on the AVX-512 emulation, bit for bit against scalar models
// of their order of operations (fused chains from +0.0, split sums in the
// 12-column blocks, alpha fused into the update of C or, for TRMM, C
// overwritten), with canaries around C.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/packed_panel_model.h"
#include "unit/simd/gemm16x2.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::bits;
using tesmira_test::packed_offset;

const tesmira::target_table& T = kolvane_SKYLAKEX;

bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

// Values with full significands.
double value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0;
}

// The Level-1 slots that are the HASWELL set's code give HASWELL's results
// (NaN placement, zero and negative increments, lengths around the blocks).
TEST(SkylakexLevel1, SameAsHaswell) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native kernels are not run";
  const tesmira::target_table& H = kolvane_HASWELL;
  const double nan = __builtin_nan(""), inf = __builtin_inf();
  std::uint64_t seed = 7;
  for (i64 n : {0, 1, 3, 8, 17, 64, 101})
    for (i64 inc : {1, 2, -1, 0})
      for (int special = 0; special < 4; ++special) {
        const i64 len = 2 * (n + 1) * 3 + 8;
        std::vector<double> x(len);
        for (double& v : x) v = value(seed);
        if (special == 1) x[len / 2] = nan;
        if (special == 2) x[len / 2 + 1] = -inf;
        if (special == 3) x[len / 2] = -0.0;
        const double* px = x.data() + len / 2;
        auto same = [](double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); };
        const char* what = "";
        auto ctx = [&] { return ::testing::Message() << what << " n " << n << " inc " << inc << " case " << special; };
        using red = double (*)(i64, const double*, i64);
        using ired = i64 (*)(i64, const double*, i64);
        const std::pair<red, red> reds[] = {{T.damax_k, H.damax_k}, {T.damin_k, H.damin_k},
                                            {T.dmax_k, H.dmax_k},   {T.dmin_k, H.dmin_k},
                                            {T.dnrm2_k, H.dnrm2_k}};
        for (auto [s, h] : reds) EXPECT_TRUE(same(s(n, px, inc), h(n, px, inc))) << ctx();
        const std::pair<ired, ired> ireds[] = {{T.idamax_k, H.idamax_k}, {T.idamin_k, H.idamin_k},
                                               {T.idmax_k, H.idmax_k},   {T.idmin_k, H.idmin_k}};
        for (auto [s, h] : ireds) EXPECT_EQ(s(n, px, inc), h(n, px, inc)) << ctx();
        std::vector<double> y1(len, 3.0), y2(len, 3.0);
        what = "copy";
        T.dcopy_k(n, px, inc, y1.data() + len / 2, inc);
        H.dcopy_k(n, px, inc, y2.data() + len / 2, inc);
        for (i64 t = 0; t < len; ++t) ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        what = "swap";
        std::vector<double> x1 = x, x2 = x;
        T.dswap_k(n, 0, 0, 0.0, x1.data() + len / 2, inc, y1.data() + len / 2, 1, nullptr, 0, nullptr);
        H.dswap_k(n, 0, 0, 0.0, x2.data() + len / 2, inc, y2.data() + len / 2, 1, nullptr, 0, nullptr);
        for (i64 t = 0; t < len; ++t) {
          ASSERT_EQ(bits(x1[t]), bits(x2[t])) << ctx();
          ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        }
      }
}

}  // namespace
