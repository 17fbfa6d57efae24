// The TRMM micro-kernels of the SSE sets (PRESCOTT, CORE2 and BARCELONA on
// the 128-bit tile walk, NEHALEM's own walk) and of the unfused AVX engines
// (SANDYBRIDGE's 8 x 4 and 16 x 4) against the unfused tile model
// (support/unfused_tile_model.h: C := alpha * the sum over each tile's
// window) with each set's sum rule (unit/kernel_gemm_sse_sums.h: the SSE
// sets' split sums in the narrow tiles; the AVX engines sum every tile in
// step order), one row per (table, precision); and the TRSM
// kernels on the tile walk whose solved part follows the CORE2 chains,
// against the TRSM order model (support/trsm_tile_model.h). The other
// tables' TRSM kernels on the walk (PRESCOTT's, BARCELONA's), NEHALEM's in
// its split rules and SANDYBRIDGE's over its GEMM slot are rows of
// kernel_trsm_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "support/trsm_tile_model.h"
#include "support/unfused_tile_model.h"
#include "unit/kernel_gemm_sse_sums.h"

namespace {

using i64 = std::int64_t;
using namespace gemm_sse_sums;

// The four TRMM kernels of a table and precision: LN, LT, RN, RT.
template <class T> std::array<tesmira::tf_tri_kernel<T>*, 4> trmm_kernels(const tesmira::target_table& t) {
  if constexpr (sizeof(T) == 8)
    return {t.dtrmm_kernel_LN, t.dtrmm_kernel_LT, t.dtrmm_kernel_RN, t.dtrmm_kernel_RT};
  else
    return {t.strmm_kernel_LN, t.strmm_kernel_LT, t.strmm_kernel_RN, t.strmm_kernel_RT};
}

// The four kernels (left or right, upper or lower window) swept by
// trmm_rows over shapes crossing every tile and the diagonal shifts given.
template <class T, class Sum>
void trmm_sweep(const tesmira::target_table& t, int MR, int NR,
                std::vector<std::pair<i64, i64>> shapes, std::vector<i64> shifts, Sum sum = {}) {
  using F = tesmira::tf_tri_kernel<T>;
  const auto k = trmm_kernels<T>(t);
  unfused_tile_model::trmm_rows<T, F>({{"LN", k[0], true, true},
                                       {"LT", k[1], true, false},
                                       {"RN", k[2], false, true},
                                       {"RT", k[3], false, false}},
                                      MR, NR, shapes, shifts, sum);
}

// A row: its name, its table's target and the sweep.
struct trmm_row {
  const char* name;
  tesmira::target_id target;
  void (*run)();
};
void PrintTo(const trmm_row& r, std::ostream* os) { *os << r.name; }

using unfused_tile_model::in_order;
const trmm_row kTrmmRows[] = {
    {"PRESCOTT_d", tesmira::target_PRESCOTT,
     [] {
       trmm_sweep<double>(kolvane_PRESCOTT, 4, 4,
                          {{5, 3}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {7, 21}}, {0, 4, 8},
                          prescott_sum{});
     }},
    {"PRESCOTT_s", tesmira::target_PRESCOTT,
     [] {
       trmm_sweep<float>(kolvane_PRESCOTT, 8, 4,
                         {{15, 7}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 21}}, {0, 4, 8},
                         prescott_ssum{});
     }},
    {"CORE2_d", tesmira::target_CORE2,
     [] {
       trmm_sweep<double>(kolvane_CORE2, 4, 4, {{7, 7}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {7, 21}},
                          {0, 2, 3, 4, 9}, core2_sum{});
     }},
    {"CORE2_s", tesmira::target_CORE2,
     [] {
       trmm_sweep<float>(kolvane_CORE2, 8, 4, {{15, 7}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 21}},
                         {0, 3, 4, 8, 9}, core2_ssum{});
     }},
    {"NEHALEM_d", tesmira::target_NEHALEM,
     [] {
       trmm_sweep<double>(kolvane_NEHALEM, 2, 8, {{5, 3}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 20}},
                          {0, 3, 6}, nehalem_sum{});
     }},
    {"NEHALEM_s", tesmira::target_NEHALEM,
     [] {
       trmm_sweep<float>(kolvane_NEHALEM, 4, 8, {{7, 3}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 20}},
                         {0, 3, 8}, nehalem_ssum{});
     }},
    {"BARCELONA_d", tesmira::target_BARCELONA,
     [] {
       trmm_sweep<double>(kolvane_BARCELONA, 4, 4,
                          {{7, 7}, {6, 2}, {3, 5}, {16, 9}, {1, 1}, {7, 21}}, {0, 2, 4, 8},
                          barcelona_sum{});
     }},
    {"BARCELONA_s", tesmira::target_BARCELONA,
     [] {
       trmm_sweep<float>(kolvane_BARCELONA, 8, 4,
                         {{15, 7}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 21}}, {0, 4, 8},
                         barcelona_ssum{});
     }},
    {"SANDYBRIDGE_d", tesmira::target_SANDYBRIDGE,
     [] {
       trmm_sweep<double>(kolvane_SANDYBRIDGE, 8, 4, {{13, 4}, {3, 7}, {16, 9}, {1, 1}, {9, 3}},
                          {0, 5}, in_order{});
     }},
    {"SANDYBRIDGE_s", tesmira::target_SANDYBRIDGE,
     [] {
       trmm_sweep<float>(kolvane_SANDYBRIDGE, 16, 4, {{29, 4}, {3, 7}, {32, 9}, {1, 1}}, {0, 16},
                         in_order{});
     }},
};

class TrmmSseKernels : public ::testing::TestWithParam<trmm_row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
};
INSTANTIATE_TEST_SUITE_P(Tables, TrmmSseKernels, ::testing::ValuesIn(kTrmmRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TrmmSseKernels, SumEachTileOverItsWindow) { GetParam().run(); }

// The CORE2 single TRSM updates: one sum in every 4-column tile and every
// 8-row one; two in the other 2-column tiles and in 2 x 1; four in 4 x 1 and
// 1 x 1, (s0 + s1) + (s2 + s3); passes of eight steps.
int core2_strsm_chains(int h, int w) {
  if (w == 4 || h == 8) return 1;
  if (w == 2 || h == 2) return 2;
  return 4;
}

// The TRSM kernels on the tile walk with right-hand sides from the panel (C
// holds unrelated values), the solved part in chains of rounded products
// subtracted once, rounded substitution: CORE2 double in the GEMM tile's
// chains but for the 2 x 1 tile's join, (S0 + S1) + (S2 + S3); CORE2 single
// in its own chains.
TEST(TrsmSseKernels, Core2FollowsItsChains) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  const tesmira::target_table& c2 = kolvane_CORE2;
  tesmira_test::trsm_policy pd{4, 4, false, false, false, false, false};
  pd.chain_pass = 4;
  pd.chains = &core2_chains;
  pd.apart_1x1 = true;
  tesmira_test::check_trsm_row<double>(
      {"CORE2 double",
       {c2.dtrsm_kernel_LN, c2.dtrsm_kernel_LT, c2.dtrsm_kernel_RN, c2.dtrsm_kernel_RT},
       pd});
  tesmira_test::trsm_policy ps{8, 4, false, false, false, false, false};
  ps.chain_pass = 8;
  ps.chains = &core2_strsm_chains;
  tesmira_test::check_trsm_row<float>(
      {"CORE2 single",
       {c2.strsm_kernel_LN, c2.strsm_kernel_LT, c2.strsm_kernel_RN, c2.strsm_kernel_RT},
       ps});
}

}  // namespace
