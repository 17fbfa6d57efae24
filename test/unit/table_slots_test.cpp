// The older 128-bit and unfused-AVX tables fill every double and single
// slot: each slot either holds the set's own kernel or a shared one the set
// binds (their kernels are rows of the family tests, kernel_*_test.cpp; the
// slots that are another set's code are compared with it in
// double_twins_test.cpp and kernel_twins_sse_test.cpp). A slot left unbound
// would trap with its name at the first call (table_test.cpp).
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"

namespace {

struct slots_row {
  const char* label;
  tesmira::target_id target;
};
const slots_row kRows[] = {{"PRESCOTT", tesmira::target_PRESCOTT},
                           {"CORE2", tesmira::target_CORE2},
                           {"NEHALEM", tesmira::target_NEHALEM},
                           {"BARCELONA", tesmira::target_BARCELONA},
                           {"SANDYBRIDGE", tesmira::target_SANDYBRIDGE}};

TEST(TableSlots, EveryDoubleAndSingleSlotHoldsAKernel) {
  for (const auto& r : kRows) {
#define SLOT_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(r.target, tesmira::slot_##name)) << r.label << " " << #name;
    TT_SLOTS_d(SLOT_BOUND)
    TT_SLOTS_s(SLOT_BOUND)
#undef SLOT_BOUND
  }
}

}  // namespace
