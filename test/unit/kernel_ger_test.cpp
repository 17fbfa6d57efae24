// The double rank-1 update (a copy of x into a buffer of exactly m doubles,
// then per column the values of one axpy of the table's slots, some sets
// taking several columns a pass) against that per-column axpy, one row per
// table that binds it.
#include <string>

#include "support/table_runs.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

struct ger_row {
  const char* name;
  tesmira::target_table* t;
  tesmira::target_id target;
};

// The rank-1 update calls the slots of the selected table: select the row's
// table for the test, where this build runs it here (support/table_runs.h).
class DGerLines : public ::testing::TestWithParam<ger_row> {
 protected:
  void SetUp() override {
    saved_ = kolvane;
    SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name);
    kolvane = GetParam().t;
  }
  void TearDown() override { kolvane = saved_; }
  tesmira::target_table* saved_ = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Tables, DGerLines,
                         ::testing::Values(ger_row{"HASWELL", &kolvane_HASWELL,
                                                   tesmira::target_HASWELL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DGerLines, EachColumnIsOneAxpy) {
  check_ger_columns(GetParam().t->dger_k, {1, 3, 15, 16, 17, 33, 100}, {0, 1, 2, 5}, 43);
  // Columns several at a time, sharing their alignment (lda a multiple of
  // 8) from a start off the vector boundary, with columns left over.
  check_ger_columns(GetParam().t->dger_k, {1, 2, 7, 37}, {3, 4, 9}, 44, 8, 1);
}
