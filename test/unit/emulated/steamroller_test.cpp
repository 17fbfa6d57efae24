// The STEAMROLLER set's own single gemv (kernel/STEAMROLLER/sl2.h, which
// EXCAVATOR builds again for its class): the fused four-lane helpers of
// kernel/shared/sl2_fused_4lane.h under the frames of kernel/shared/sl2.h in
// row blocks of 2048, where BULLDOZER and PILEDRIVER bind the frames' 4096,
// against the model of that order (fma4_l12_models.h). The set's other
// kernels are shared code: their family tests are kernel_fma4_*_test.cpp,
// and kernel_twins_steamroller_test.cpp and kernel_twins_steamroller_cplx_test.cpp
// hold the slots that are other sets' code.
// The kernels use FMA4: the tests run where the processor has FMA4, and on
// the emulation build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/emulated/fma4_l12_models.h"
#include "unit/emulated/fma4_single_values.h"
#include "unit/emulated/fma4_table.h"

namespace {

using i64 = std::int64_t;
using fma4_single::same_all;
using fma4_single::values;

// The single gemv: the helpers' order (fma4_l12_models.h) in row blocks
// of 2048, at shapes where that differs from BULLDOZER's 4096 (a 4-row head
// after the first block, gemv_t's partial sums of three blocks).
class SteamrollerSgemv : public ::testing::TestWithParam<fma4_test::table_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, SteamrollerSgemv,
                         ::testing::ValuesIn(fma4_test::rows({"STEAMROLLER", "EXCAVATOR"})),
                         fma4_test::row_name);

TEST_P(SteamrollerSgemv, FollowsTheHelpersOrderInBlocksOf2048) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& sr = *GetParam().t;
  const float alpha = -0.625f;
  bool block_shows = false;
  for (auto [m, n] : {std::pair<i64, i64>{2052, 15}, {4100, 5}, {2049, 9}, {37, 13}})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}}) {
      SCOPED_TRACE(::testing::Message() << m << " x " << n << " incs " << ix << "," << iy);
      const i64 lda = m + 3;
      const auto a = values(lda * n, 1);
      std::vector<float> buffer(2 * 2048 + 64);
      {
        const auto x = values(n * ix, 2);
        auto ys = values(m * iy, 3);
        std::vector<float> y0(m), got(m);
        for (i64 i = 0; i < m; ++i) y0[i] = ys[i * iy];
        const auto want =
            fma4_l12::gemv_n_model(m, n, alpha, a, lda, x.data(), ix, y0, iy == 1, 2048);
        block_shows |= !bool(same_all(
            want, fma4_l12::gemv_n_model(m, n, alpha, a, lda, x.data(), ix, y0, iy == 1, 4096)));
        sr.sgemv_n(m, n, 0, alpha, a.data(), lda, x.data(), ix, ys.data(), iy, buffer.data());
        for (i64 i = 0; i < m; ++i) got[i] = ys[i * iy];
        EXPECT_TRUE(same_all(got, want)) << "gemv_n";
      }
      {
        const auto x = values(m * ix, 4);
        auto y = values(n * iy, 5);
        const auto want =
            fma4_l12::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 2048);
        block_shows |= !bool(same_all(
            want, fma4_l12::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 4096)));
        sr.sgemv_t(m, n, 0, alpha, a.data(), lda, x.data(), ix, y.data(), iy, buffer.data());
        EXPECT_TRUE(same_all(y, want)) << "gemv_t";
      }
    }
  EXPECT_TRUE(block_shows);
}

}  // namespace
