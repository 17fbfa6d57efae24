// The double-precision TRMM, TRSM and SYMM packing copies of the FMA4
// tables (BULLDOZER, PILEDRIVER, STEAMROLLER, EXCAVATOR: the shared copy
// templates at widths 8 and 2, each table's own build), as rows of the
// content-model checks every table binding the copies runs
// (kernel_tri_copy_rows.h). A row runs where its table's instructions run:
// natively in the production build, on their emulation in the emulation
// build.
#include <gtest/gtest.h>

#include <string>

#include "unit/kernel_tri_copy_rows.h"
#include "unit/table_rows.h"

namespace {

struct fma4_copy_table {
  tri_copy_rows::copy_table copies;
  tesmira::target_id target;
};
void PrintTo(const fma4_copy_table& r, std::ostream* os) { *os << r.copies.name; }
const fma4_copy_table kCopyTables[] = {
    {{"BULLDOZER", &kolvane_BULLDOZER, 8, 2}, tesmira::target_BULLDOZER},
    {{"PILEDRIVER", &kolvane_PILEDRIVER, 8, 2}, tesmira::target_PILEDRIVER},
    {{"STEAMROLLER", &kolvane_STEAMROLLER, 8, 2}, tesmira::target_STEAMROLLER},
    {{"EXCAVATOR", &kolvane_EXCAVATOR, 8, 2}, tesmira::target_EXCAVATOR},
};

class TriCopyFma4 : public ::testing::TestWithParam<fma4_copy_table> {
 protected:
  void SetUp() override {
    if (!table_rows::row_runs_here(GetParam().target))
      GTEST_SKIP() << GetParam().copies.name << " does not run in this build here";
  }
};

}  // namespace

TEST_P(TriCopyFma4, TrmmCopiesMatchContentModel) {
  for (const auto& cs : tri_copy_rows::trmm_copies(GetParam().copies))
    tri_copy_rows::sweep(cs, false);
}

TEST_P(TriCopyFma4, TrsmCopiesMatchContentModel) {
  for (const auto& cs : tri_copy_rows::trsm_copies(GetParam().copies))
    tri_copy_rows::sweep(cs, true);
}

TEST_P(TriCopyFma4, SymmCopiesPackTheFullMatrix) {
  const auto& r = GetParam().copies;
  tri_copy_rows::symm_sweep(*r.t, r.um, r.un);
}

INSTANTIATE_TEST_SUITE_P(Tables, TriCopyFma4, ::testing::ValuesIn(kCopyTables),
                         [](const auto& info) { return std::string(info.param.copies.name); });
