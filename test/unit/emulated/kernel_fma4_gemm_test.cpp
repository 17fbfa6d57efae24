// The real Level-3 kernels of the FMA4 sets' shared code bit for bit
// against the models of their orders (fma4_l3_models.h), one row per table
// that binds them:
//   the x2 GEMM engine (kernel/shared/gemm_engine_x2.h: 8 x 2 double, 16 x 2
//   single, 8 x 3 and 16 x 3 tiles over six-column groups copied to the
//   stack while k <= 170 / 341), and its 8 x 3 first-product policy
//   (kernel/shared/gemm_engine_8x3_first.h: the double kernel of PILEDRIVER,
//   STEAMROLLER and EXCAVATOR);
//   the x2 TRMM tiles over their windows;
//   the TRSM kernels: double LN and RT through the table's GEMM slot, LT
//   and RN on their own with the right-hand sides from the packed panel
//   (kernel/shared/trsm_x2_panel.h); single all four through the GEMM slot,
//   the full 16 x 2 blocks solved with fused updates.
// The kernels use FMA4: the rows run where the processor has FMA4, and on
// the emulation build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "unit/emulated/fma4_l3_models.h"
#include "unit/emulated/fma4_table.h"

namespace {

using i64 = std::int64_t;
using fma4_test::installed;
using fma4_test::table_row;

// A table and the GEMM policy its double kernel binds.
struct gemm_row {
  table_row row;
  bool first_product;
};
void PrintTo(const gemm_row& g, std::ostream* os) { *os << g.row.name; }
std::string gemm_row_name(const ::testing::TestParamInfo<gemm_row>& info) {
  return std::string(info.param.row.name) + (info.param.first_product ? "_8x3_first" : "_x2");
}

std::vector<gemm_row> gemm_rows(std::initializer_list<const char*> names, bool first_product) {
  std::vector<gemm_row> out;
  for (const table_row& r : fma4_test::rows(names)) out.push_back({r, first_product});
  return out;
}
std::vector<gemm_row> double_gemm_rows() {
  std::vector<gemm_row> out = gemm_rows({"BULLDOZER"}, false);
  for (const gemm_row& r : gemm_rows({"PILEDRIVER", "STEAMROLLER", "EXCAVATOR"}, true))
    out.push_back(r);
  return out;
}

class GemmX2Double : public ::testing::TestWithParam<gemm_row> {};
class GemmX2Single : public ::testing::TestWithParam<table_row> {};
class Gemm8x3First : public ::testing::TestWithParam<table_row> {};
class TriX2 : public ::testing::TestWithParam<table_row> {};

INSTANTIATE_TEST_SUITE_P(Tables, GemmX2Double, ::testing::ValuesIn(double_gemm_rows()),
                         gemm_row_name);
INSTANTIATE_TEST_SUITE_P(Tables, GemmX2Single,
                         ::testing::ValuesIn(fma4_test::rows(
                             {"BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"})),
                         fma4_test::row_name);
INSTANTIATE_TEST_SUITE_P(Tables, Gemm8x3First,
                         ::testing::ValuesIn(fma4_test::rows(
                             {"PILEDRIVER", "STEAMROLLER", "EXCAVATOR"})),
                         fma4_test::row_name);
INSTANTIATE_TEST_SUITE_P(Tables, TriX2,
                         ::testing::ValuesIn(fma4_test::rows(
                             {"BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"})),
                         fma4_test::row_name);

// ---- GEMM ----------------------------------------------------------------------

TEST_P(GemmX2Double, KernelFollowsItsOrder) {
  const gemm_row& g = GetParam();
  SKIP_UNLESS_ROW_RUNS(g.row);
  fma4_l3::check_gemm<double>(g.row.t->dgemm_kernel, 8, g.first_product,
                              {1, 2, 3, 4, 5, 7, 8, 13, 15, 16, 17, 19},
                              {1, 3, 7, 8, 9, 16, 17, 23, 24, 25, 168, 170, 171, 200});
}

TEST_P(GemmX2Single, KernelFollowsItsOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  fma4_l3::check_gemm<float>(GetParam().t->sgemm_kernel, 16, false,
                             {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33},
                             {1, 3, 7, 8, 9, 16, 17, 168, 192, 341, 342, 400});
}

// The first-product rule seen on zero sums alone (A +0.0, B -0.0, C -0.0):
// -0.0 where the sum starts from the product, +0.0 where it starts from
// +0.0.
TEST_P(Gemm8x3First, FullTilesStartFromTheFirstProduct) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  struct row {
    i64 m, n, k;
    i64 i, j;
    bool negative;
  };
  const row rows[] = {{8, 6, 8, 0, 0, true},   {8, 6, 7, 0, 0, false}, {8, 6, 8, 0, 5, true},
                      {16, 7, 9, 15, 6, false}, {12, 6, 8, 9, 2, false}, {8, 4, 8, 3, 3, false},
                      {9, 12, 24, 7, 11, true}, {9, 12, 24, 8, 0, false}};
  for (const row& w : rows) {
    std::vector<double> pa(w.m * w.k, 0.0), pb(w.n * w.k, -0.0), c(w.m * w.n, -0.0);
    GetParam().t->dgemm_kernel(w.m, w.n, w.k, 1.0, pa.data(), pb.data(), c.data(), w.m);
    EXPECT_EQ(std::signbit(c[w.i + w.j * w.m]), w.negative)
        << w.m << "x" << w.n << "x" << w.k << " at " << w.i << "," << w.j;
  }
}

// ---- TRMM and TRSM -------------------------------------------------------------

TEST_P(TriX2, DoubleTrmmTilesSumOverTheirWindows) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  fma4_l3::check_trmm<double>(
      {t.dtrmm_kernel_LN, t.dtrmm_kernel_LT, t.dtrmm_kernel_RN, t.dtrmm_kernel_RT}, 8);
}

TEST_P(TriX2, SingleTrmmTilesSumOverTheirWindows) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  fma4_l3::check_trmm<float>(
      {t.strmm_kernel_LN, t.strmm_kernel_LT, t.strmm_kernel_RN, t.strmm_kernel_RT}, 16);
}

// LN and RT through the table's GEMM slot, LT and RN on their own with the
// right-hand sides from the packed panel.
TEST_P(TriX2, DoubleTrsmKernelsFollowTheirOrders) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  installed on(t);
  fma4_l3::check_trsm<double>(
      GetParam().name,
      {t.dtrsm_kernel_LN, t.dtrsm_kernel_LT, t.dtrsm_kernel_RN, t.dtrsm_kernel_RT}, 8, true);
}

TEST_P(TriX2, SingleTrsmKernelsFollowTheirOrders) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  installed on(t);
  fma4_l3::check_trsm<float>(
      GetParam().name,
      {t.strsm_kernel_LN, t.strsm_kernel_LT, t.strsm_kernel_RN, t.strsm_kernel_RT}, 16, false);
}

}  // namespace
