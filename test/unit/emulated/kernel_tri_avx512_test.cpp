// The triangular kernels and copies of the AVX-512 tables (SKYLAKEX,
// COOPERLAKE, SAPPHIRERAPIDS: the same shared templates, each table's own
// build), as rows of the checks every table binding them runs: the real
// TRSM kernels against the TRSM model (kernel_trsm_rows.h: 16 x 2 double
// and 16 x 4 single tiles, fused tile solves; the double ones under a model
// GEMM slot and under the table's own), every double copy with its kernel
// solving exactly and a left solve in row slices equal to one call; the
// double TRMM, TRSM and SYMM copies at widths 16 and 2 against their
// content model (kernel_tri_copy_rows.h); and the complex TRSM kernels,
// whose left kernels batch their updates, against the complex TRSM model
// (support/trsm_tile_model.h). A table's rows run where this build runs
// them (support/table_runs.h): natively where the processor has the
// table's instructions, in the emulation build's own tests only where the
// production build leaves the table to it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/trsm_tile_model.h"
#include "unit/avx512_tables.h"
#include "unit/kernel_tri_copy_rows.h"
#include "unit/kernel_trsm_rows.h"

namespace {

using trsm_rows::model_row;
using trsm_rows::set_desc;

const model_row kModelRows[] = {
    {&trsm_rows::kSkylakex, false, false},        {&trsm_rows::kSkylakex, false, true},
    {&trsm_rows::kCooperlake, false, false},      {&trsm_rows::kCooperlake, false, true},
    {&trsm_rows::kSapphirerapids, false, false},  {&trsm_rows::kSapphirerapids, false, true},
    {&trsm_rows::kSkylakexSingle, true, true},    {&trsm_rows::kCooperlakeSingle, true, true},
    {&trsm_rows::kSapphirerapidsSingle, true, true},
};
const set_desc* const kDoubleSets[] = {&trsm_rows::kSkylakex, &trsm_rows::kCooperlake,
                                       &trsm_rows::kSapphirerapids};
// A table's copies and its target.
struct avx512_copy_table {
  tri_copy_rows::copy_table copies;
  tesmira::target_id target;
};
void PrintTo(const avx512_copy_table& r, std::ostream* os) { *os << r.copies.name; }
const avx512_copy_table kCopyTables[] = {
    {{"SKYLAKEX", &kolvane_SKYLAKEX, 16, 2}, tesmira::target_SKYLAKEX},
    {{"COOPERLAKE", &kolvane_COOPERLAKE, 16, 2}, tesmira::target_COOPERLAKE},
    {{"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, 16, 2}, tesmira::target_SAPPHIRERAPIDS},
};

class TrsmKernelAvx512 : public ::testing::TestWithParam<model_row> {};
class TrsmKernelAvx512Double : public ::testing::TestWithParam<const set_desc*> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam()->target, GetParam()->name); }
};
class TriCopyAvx512 : public ::testing::TestWithParam<avx512_copy_table> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().copies.name); }
};

}  // namespace

TEST_P(TrsmKernelAvx512, KernelsFollowTheirSetsOrder) { trsm_rows::check_model_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tables, TrsmKernelAvx512, ::testing::ValuesIn(kModelRows),
                         [](const auto& info) { return info.param.name(); });

TEST_P(TrsmKernelAvx512Double, CopiesAndKernelsSolveExactly) {
  trsm_rows::solve_exactly(*GetParam());
}

TEST_P(TrsmKernelAvx512Double, LeftSolveInRowSlicesEqualsOneCall) {
  trsm_rows::left_solve_in_slices(*GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tables, TrsmKernelAvx512Double, ::testing::ValuesIn(kDoubleSets),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_P(TriCopyAvx512, TrmmCopiesMatchContentModel) {
  for (const auto& cs : tri_copy_rows::trmm_copies(GetParam().copies))
    tri_copy_rows::sweep(cs, false);
}

TEST_P(TriCopyAvx512, TrsmCopiesMatchContentModel) {
  for (const auto& cs : tri_copy_rows::trsm_copies(GetParam().copies))
    tri_copy_rows::sweep(cs, true);
}

TEST_P(TriCopyAvx512, SymmCopiesPackTheFullMatrix) {
  const auto& r = GetParam().copies;
  tri_copy_rows::symm_sweep(*r.t, r.um, r.un);
}

INSTANTIATE_TEST_SUITE_P(Tables, TriCopyAvx512, ::testing::ValuesIn(kCopyTables),
                         [](const auto& info) { return std::string(info.param.copies.name); });

// The complex TRSM kernels of the AVX-512 tables: the AVX2 tables' walk,
// but the left kernels update up to six column groups a call of the set's
// own GEMM engine and solve their full tiles together in registers, the
// right ones all full row tiles of a column group, four a call, which must
// give what the table's GEMM slot gives each tile: the model here subtracts
// through the table's own slots, one tile at a time, and solves each tile
// with fused products (a rounded product and a fused multiply-add a part,
// in registers and in the tails alike). Full batches of six, shorter ones of one to five, passes of
// four row tiles with one to three left over, column and row tails, solved
// steps before and after the diagonal block.
TEST(CtriKernelAvx512, BatchedTrsmKernelsGiveTheSlotsResults) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  const std::vector<tesmira_test::ctrsm_shape> cs = {
      {19, 13, 27, 3}, {8, 30, 30, 0},  {25, 9, 40, 8},  {11, 13, 17, 2},
      {13, 17, 30, 9}, {77, 7, 90, 3}, {50, 9, 80, 25}, {56, 4, 60, 0},
      {24, 10, 33, 5}, {21, 3, 21, 0}};
  const tesmira_test::ctrsm_order fused{.fused_solve = true};
  for (const auto& [name, t] : tables) {
    tesmira::target_table table = *t;
    tesmira_test::check_ctrsm_table<float>(name, table, 8, 2, cs, nullptr, nullptr, fused);
    tesmira_test::check_ctrsm_table<double>(name, table, 4, 2, cs, nullptr, nullptr, fused);
  }
}
