// A run with TESMIRA_CORETYPE set (CTest registers each family of the
// block-edge tests once per table that way, test/CMakeLists.txt) runs on the
// table it names: the selection at load took the name, with no stand-in, no
// refusal and no unknown name, so that a run named after a table never tests
// another one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/dynamic.h"
#include "runtime/target_table.h"

namespace {

using namespace tesmira;

TEST(ForcedTable, TheNamedTableIsTheOneSelectedAtLoad) {
  const char* forced = std::getenv("TESMIRA_CORETYPE");
  if (forced == nullptr) GTEST_SKIP() << "no table is forced (TESMIRA_CORETYPE is not set)";
  const target_selection s = select_target(native_processor(), forced);
  std::string notices;
  for (int i = 0; i < s.notice_count; ++i) notices += s.notices[i].text;
  EXPECT_EQ(s.notice_count, 0) << "TESMIRA_CORETYPE=" << forced << ":\n" << notices;
  EXPECT_EQ(current_table(), target_instance(s.target))
      << "TESMIRA_CORETYPE=" << forced << " names " << target_display_name(s.target)
      << ", the library runs " << kolvane_corename();
}

}  // namespace
