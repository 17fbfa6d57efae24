// The real single Level-2 kernels of the FMA4 sets bit for bit against
// scalar models of their orders (fma4_l12_models.h): gemv_n and gemv_t of
// the sl2 frames over the fused four-lane helpers (sl2_4lane; BULLDOZER,
// PILEDRIVER), and the symmetric products of symv::symv_U_v / symv_L_v over
// the fused four-lane helpers with (l0 + l1) + (l2 + l3) lane sums
// (BULLDOZER, STEAMROLLER and EXCAVATOR, which builds STEAMROLLER's code).
// One row per table that binds them (fma4_table.h); the kernels use FMA4:
// the rows run where the processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/fma4_l12_models.h"
#include "unit/emulated/fma4_single_values.h"
#include "unit/emulated/fma4_table.h"

namespace {

using i64 = std::int64_t;
using fma4_single::same_all;
using fma4_single::values;

using table_rows::table_row;

class Fma4Level2 : public ::testing::TestWithParam<table_row> {
 protected:
  const tesmira::target_table& table() const { return *GetParam().t; }
};
class Sl2Fma4Gemv : public Fma4Level2 {};
class SymvFma4TreeSum : public Fma4Level2 {};

INSTANTIATE_TEST_SUITE_P(Tables, Sl2Fma4Gemv,
                         ::testing::ValuesIn(fma4_test::rows({"BULLDOZER", "PILEDRIVER"})),
                         fma4_test::row_name);
INSTANTIATE_TEST_SUITE_P(Tables, SymvFma4TreeSum,
                         ::testing::ValuesIn(fma4_test::rows({"BULLDOZER", "STEAMROLLER",
                                                              "EXCAVATOR"})),
                         fma4_test::row_name);

// ---- gemv ----------------------------------------------------------------------

TEST_P(Sl2Fma4Gemv, GemvFollowsItsOrders) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const float alpha = -0.625f;
  for (auto [m, n] : {std::pair<i64, i64>{3, 5}, {4, 8}, {12, 8}, {16, 8}, {28, 15}, {20, 4},
                      {37, 13}, {8, 22}, {4100, 5}, {9, 1}})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 2}, {3, 3}}) {
      SCOPED_TRACE(::testing::Message() << m << " x " << n << " incs " << ix << "," << iy);
      const i64 lda = m + 3;
      const std::vector<float> a = values(lda * n, 1);
      std::vector<float> buffer(2 * 4096 + 64);
      {
        const std::vector<float> x = values(n * ix, 2);
        std::vector<float> ys = values(m * iy, 3), y0(m);
        for (i64 i = 0; i < m; ++i) y0[i] = ys[i * iy];
        const std::vector<float> want =
            fma4_l12::gemv_n_model(m, n, alpha, a, lda, x.data(), ix, y0, iy == 1, 4096);
        table().sgemv_n(m, n, 0, alpha, a.data(), lda, x.data(), ix, ys.data(), iy, buffer.data());
        std::vector<float> got(m);
        for (i64 i = 0; i < m; ++i) got[i] = ys[i * iy];
        EXPECT_TRUE(same_all(got, want)) << "gemv_n";
      }
      {
        const std::vector<float> x = values(m * ix, 4);
        std::vector<float> y = values(n * iy, 5);
        const std::vector<float> want =
            fma4_l12::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 4096);
        table().sgemv_t(m, n, 0, alpha, a.data(), lda, x.data(), ix, y.data(), iy, buffer.data());
        EXPECT_TRUE(same_all(y, want)) << "gemv_t";
      }
    }
}

TEST_P(SymvFma4TreeSum, SymmetricProductsFollowTheirOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  for (i64 m : {4, 12, 13, 15, 16, 17, 20, 33, 64})
    for (i64 offset : {m, m - 1, m / 2, i64(16)})
      for (bool upper : {true, false}) {
        if (offset < 1 || offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<float> a = values(lda * m, 6), x = values(m, 7);
        std::vector<float> y = values(m, 8), want = y;
        const float alpha = 1.25f;
        fma4_l12::symv_model<float, 4> md{m, alpha, a.data(), lda, x.data(), want.data()};
        if (upper)
          md.upper(offset);
        else
          md.lower(offset);
        (upper ? table().ssymv_U : table().ssymv_L)(m, offset, alpha, a.data(), lda, x.data(), 1,
                                                    y.data(), 1, nullptr);
        EXPECT_TRUE(same_all(y, want)) << (upper ? "U" : "L") << " m " << m << " offset "
                                       << offset;
      }
}

}  // namespace
