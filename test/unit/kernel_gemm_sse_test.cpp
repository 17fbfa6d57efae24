// The GEMM micro-kernels of the SSE sets on the 128-bit tile walk
// (kernel/shared/gemm_tiles_sse.h: PRESCOTT, CORE2 and BARCELONA, each with
// its own policy) and the NEHALEM set's micro-kernels (inner panels 2 and 4
// rows, outer 8 columns), bit for bit against the unfused tile model
// (support/unfused_tile_model.h) with each set's sum rule
// (unit/kernel_gemm_sse_sums.h: PRESCOTT's split sums in the narrow tiles;
// CORE2, BARCELONA and NEHALEM one sum in step order in every tile), one
// row per (table, precision); and the
// packing copies of the same sets' tables against the packed-panel layout,
// one row per (table, copy). The unfused AVX engines of SANDYBRIDGE are rows
// of kernel_gemm_tiles_test.cpp and kernel_model_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/packed_panel_model.h"
#include "support/table_runs.h"
#include "support/unfused_tile_model.h"
#include "unit/kernel_gemm_sse_sums.h"

namespace {

using i64 = std::int64_t;
using namespace gemm_sse_sums;
using unfused_tile_model::gemm_rows;
using unfused_tile_model::in_order;

// ---- micro-kernels -------------------------------------------------------------

// run: the row's sweep, gemm_rows(kernel, MR, NR, ms, ns, ks, k = 0 updates C,
// the depth from which only the small tiles run, the set's sum rule). The
// sizes cross every tile shape, zero, one and two chunks or passes of the
// set's rule with and without single steps, and the depth limits the tables
// pass (CORE2's and PRESCOTT's single depth block of 256, BARCELONA's 224 to
// which the full tiles read B expanded, NEHALEM's single depth far above Q).
struct tile_walk_row {
  const char* name;
  tesmira::target_id target;
  void (*run)();
};
void PrintTo(const tile_walk_row& r, std::ostream* os) { *os << r.name; }

const tile_walk_row kTileWalkRows[] = {
    {"PRESCOTT_dgemm_kernel", tesmira::target_PRESCOTT,
     [] {
       gemm_rows<double>(kolvane_PRESCOTT.dgemm_kernel, 4, 4, {1, 2, 3, 4, 5, 7, 11},
                         {1, 2, 3, 4, 5, 7, 9, 13}, {0, 1, 3, 7, 8, 9, 15, 16, 21, 64, 67}, true, 0,
                         prescott_sum{});
     }},
    {"PRESCOTT_sgemm_kernel", tesmira::target_PRESCOTT,
     [] {
       gemm_rows<float>(kolvane_PRESCOTT.sgemm_kernel, 8, 4, {1, 2, 3, 4, 7, 8, 9, 15, 17},
                        {1, 2, 3, 4, 5, 7, 9}, {0, 1, 3, 7, 8, 10, 15, 16, 19, 20, 33, 256}, true,
                        256, prescott_ssum{});
     }},
    // One and two pairs of full column groups (n = 9, 13, 16, 17) beside the
    // groups and tails after them; the 2- and 1-column blocks' row tiles two
    // and four side by side, and the tiles and rows after them (m = 11, 13,
    // 16, 19, 27).
    {"CORE2_dgemm_kernel", tesmira::target_CORE2,
     [] {
       gemm_rows<double>(kolvane_CORE2.dgemm_kernel, 4, 4, {1, 2, 3, 4, 5, 7, 11, 13, 16, 19, 27},
                         {1, 2, 3, 4, 5, 7, 9, 13, 16, 17},
                         {0, 1, 3, 4, 5, 6, 7, 8, 9, 13, 64, 67, 256}, true, 256, in_order{});
     }},
    {"CORE2_sgemm_kernel", tesmira::target_CORE2,
     [] {
       gemm_rows<float>(kolvane_CORE2.sgemm_kernel, 8, 4, {1, 2, 3, 4, 7, 8, 9, 15, 17},
                        {1, 2, 3, 4, 5, 7, 9}, {0, 1, 3, 4, 5, 7, 8, 9, 13, 16, 33, 256}, true, 256,
                        in_order{});
     }},
    // The narrow column blocks' row tiles four and two side by side, and the
    // tiles and row after them (m = 8, 11, 13, 17).
    {"NEHALEM_dgemm_kernel", tesmira::target_NEHALEM,
     [] {
       gemm_rows<double>(kolvane_NEHALEM.dgemm_kernel, 2, 8, {1, 2, 3, 4, 5, 7, 8, 11, 13, 17},
                         {1, 2, 3, 4, 7, 8, 9, 15, 17}, {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 64}, true, 0,
                         in_order{});
     }},
    {"NEHALEM_sgemm_kernel", tesmira::target_NEHALEM,
     [] {
       gemm_rows<float>(kolvane_NEHALEM.sgemm_kernel, 4, 8, {1, 2, 3, 4, 5, 6, 7, 9, 13},
                        {1, 2, 3, 4, 5, 7, 8, 9, 15, 17},
                        {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 64, 5000}, true, 5000, in_order{});
     }},
    // The 4 x 4 tile's groups of 8 with and without single steps.
    {"BARCELONA_dgemm_kernel", tesmira::target_BARCELONA,
     [] {
       gemm_rows<double>(kolvane_BARCELONA.dgemm_kernel, 4, 4, {1, 2, 3, 4, 5, 7, 11},
                         {1, 2, 3, 4, 5, 7, 9}, {0, 1, 3, 4, 5, 6, 8, 9, 12, 13, 21, 67}, true, 0,
                         in_order{});
     }},
    // The full tile's group of 4, and one past the depth block of 224.
    {"BARCELONA_sgemm_kernel", tesmira::target_BARCELONA,
     [] {
       gemm_rows<float>(kolvane_BARCELONA.sgemm_kernel, 8, 4, {1, 2, 3, 4, 7, 8, 12, 15, 17},
                        {1, 2, 3, 4, 5, 7, 9}, {0, 1, 3, 7, 8, 10, 12, 13, 16, 19, 33, 224, 225},
                        true, 224, in_order{});
     }},
};

class GemmTileWalk : public ::testing::TestWithParam<tile_walk_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, GemmTileWalk, ::testing::ValuesIn(kTileWalkRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GemmTileWalk, KernelSumsEachTileInItsSetsOrder) {
  SKIP_UNLESS_TABLE_RUNS(GetParam().target, tesmira::target_name(GetParam().target));
  GetParam().run();
}

// ---- packing copies ------------------------------------------------------------

// A copy of the GEMM packing family: an n-form copy reads element (j, p) of
// the panel at a[p + j*lda], a t-form copy at a[j + p*lda]; the negating
// copy is a t-form one that flips every sign bit. u is the panel width
// (tiles u, u/2, ..., 1).
template <class T> struct copy_row {
  std::string name;
  tesmira::tf_gcopy<T>* fn;
  int u;
  bool n_form, negate;
};

template <class T> auto bits_of(T v) {
  if constexpr (sizeof(T) == 8)
    return tesmira_test::bits(v);
  else
    return tesmira_test::fbits(v);
}

// Every row over widths within, at and across its panels and depths from 0;
// values moved bit for bit (+0.0 and a NaN payload among them), nothing
// written past the packed block.
template <class T> void check_copy_rows(const std::vector<copy_row<T>>& rows) {
  using U = decltype(bits_of(T(0)));
  const U sign = U(1) << (8 * sizeof(T) - 1);
  const U canary = sizeof(T) == 8 ? U(0x7ff4c0dec0dec0deull) : U(0x7fa0c0deu);
  const U nan = sizeof(T) == 8 ? U(0x7ff8000000001234ull) : U(0x7fc01234u);
  unfused_tile_model::rng r(8);
  const std::pair<i64, i64> shapes[] = {{5, 7}, {9, 8},  {3, 15}, {1, 1},  {4, 0}, {0, 3},
                                        {3, 31}, {5, 16}, {1, 7}, {13, 8}, {5, 0}};
  for (const copy_row<T>& row : rows)
    for (auto [k, w] : shapes) {
      const i64 lda = std::max(k, w) + 2;
      std::vector<T> a = r.values<T>(lda * std::max<i64>(std::max(k, w), 1) + 1);
      a[0] = T(0);
      std::memcpy(&a[1], &nan, sizeof(T));
      std::vector<U> want(k * w + 4, canary);
      for (i64 p = 0; p < k; ++p)
        for (i64 j = 0; j < w; ++j)
          want[tesmira_test::packed_offset(j, p, w, k, row.u)] =
              bits_of(row.n_form ? a[p + j * lda] : a[j + p * lda]) ^ (row.negate ? sign : U(0));
      std::vector<T> buf(want.size());
      for (T& v : buf) std::memcpy(&v, &canary, sizeof(T));
      row.fn(k, w, a.data(), lda, buf.data());
      std::vector<U> got(buf.size());
      std::memcpy(got.data(), buf.data(), sizeof(T) * buf.size());
      EXPECT_EQ(got, want) << row.name << " " << k << "x" << w;
    }
}

// The single copies of the NEHALEM set's code on NEHALEM's table (inner
// width 4, outer 8) and on PRESCOTT's and CORE2's (inner 8, outer 4).
TEST(GemmSseCopies, SinglePanelsOfTheNehalemCode) {
  std::vector<copy_row<float>> rows;
  for (auto [name, t, inner, target] :
       {std::tuple{"NEHALEM", &kolvane_NEHALEM, 4, tesmira::target_NEHALEM},
        std::tuple{"PRESCOTT", &kolvane_PRESCOTT, 8, tesmira::target_PRESCOTT},
        std::tuple{"CORE2", &kolvane_CORE2, 8, tesmira::target_CORE2}}) {
    if (!table_runs::rows_run_here(target)) continue;
    const std::string n = name;
    rows.push_back({n + " sgemm_incopy", t->sgemm_incopy, inner, true, false});
    rows.push_back({n + " sgemm_itcopy", t->sgemm_itcopy, inner, false, false});
    rows.push_back({n + " sgemm_oncopy", t->sgemm_oncopy, 12 - inner, true, false});
    rows.push_back({n + " sgemm_otcopy", t->sgemm_otcopy, 12 - inner, false, false});
    rows.push_back({n + " sneg_tcopy", t->sneg_tcopy, inner, false, true});
  }
  SKIP_IF_NONE_RAN(rows.size());
  check_copy_rows(rows);
}

// SANDYBRIDGE: the single inner copies (width 16) and the negating copies
// of both precisions (width 16 and 8).
TEST(GemmSseCopies, SandybridgeInnerAndNegatingPanels) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_SANDYBRIDGE, "SANDYBRIDGE");
  const tesmira::target_table& sb = kolvane_SANDYBRIDGE;
  check_copy_rows<float>({{"SANDYBRIDGE sgemm_incopy", sb.sgemm_incopy, 16, true, false},
                          {"SANDYBRIDGE sgemm_itcopy", sb.sgemm_itcopy, 16, false, false},
                          {"SANDYBRIDGE sneg_tcopy", sb.sneg_tcopy, 16, false, true}});
  check_copy_rows<double>({{"SANDYBRIDGE dneg_tcopy", sb.dneg_tcopy, 8, false, true}});
}

}  // namespace
