// Layout and static contents of the per-target tables, pinned by golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/target_table.h"
#include "support/own_process.h"
#include "support/test_paths.h"

using namespace tesmira;

namespace {

// The golden file's path in `path`, or a failure naming the variable that
// gives the golden folder.
::testing::AssertionResult golden_path(const char* file, std::string& path) {
  std::string dir;
  ::testing::AssertionResult found = tesmira_test::golden_dir(dir);
  if (found) path = dir + "/" + file;
  return found;
}

// "offset name kind" for every member, in record order.
std::string layout_text() {
  std::ostringstream o;
  for (const table_member& m : table_members)
    o << m.offset << ' ' << m.name << ' ' << (m.is_slot ? "slot" : "int") << '\n';
  return o.str();
}

bool is_block_size(const char* name) {
  return std::strstr(name, "_block_") != nullptr;
}

// The static integer fields of every instance (all but the eighteen block
// sizes, which the selected table's set-up writes at start-up).
std::string values_text() {
  std::ostringstream o;
  for (int t = 0; t < target_count; ++t) {
    const auto* base = reinterpret_cast<const unsigned char*>(target_instance(t));
    o << target_name(t);
    for (const table_member& m : table_members) {
      if (m.is_slot || is_block_size(m.name)) continue;
      int v;
      std::memcpy(&v, base + m.offset, sizeof v);
      o << ' ' << m.name << '=' << v;
    }
    o << '\n';
  }
  return o.str();
}

}  // namespace

TEST(TargetTable, LayoutMatchesGolden) {
  EXPECT_EQ(sizeof(target_table), 4712u);
  std::string path, golden, error;
  ASSERT_TRUE(golden_path("table_layout.txt", path));
  ASSERT_TRUE(tesmira_test::read_whole_file(path, golden, error))
      << error << " (TESMIRA_TEST_GOLDEN names the golden folder)";
  EXPECT_EQ(layout_text(), golden)
      << "regenerate with TESMIRA_WRITE_GOLDEN=1 only for an intended change";
}

TEST(TargetTable, StaticValuesMatchGolden) {
  std::string path, golden, error;
  ASSERT_TRUE(golden_path("table_values.txt", path));
  ASSERT_TRUE(tesmira_test::read_whole_file(path, golden, error))
      << error << " (TESMIRA_TEST_GOLDEN names the golden folder)";
  EXPECT_EQ(values_text(), golden);
}

// Start-up has selected a table and run its set-up, which writes the block
// sizes of that table alone. Other tests of this binary run other tables'
// set-up, so the check runs in a process of its own (the binary started
// again for this test alone), whatever ran before it.
static void only_the_selected_table_has_block_sizes() {
  int blocks = 0;
  for (const table_member& m : table_members) blocks += is_block_size(m.name);
  EXPECT_EQ(blocks, 18);
  for (int t = 0; t < target_count; ++t) {
    const target_table* tt = target_instance(t);
    if (tt == kolvane) continue;
    const auto* base = reinterpret_cast<const unsigned char*>(tt);
    for (const table_member& m : table_members) {
      if (!is_block_size(m.name)) continue;
      int v;
      std::memcpy(&v, base + m.offset, sizeof v);
      EXPECT_EQ(v, 0) << target_name(t) << ' ' << m.name;
    }
  }
}

TEST(TargetTable, OnlyTheSelectedTableHasBlockSizes) {
  tesmira_test::in_own_process(only_the_selected_table_has_block_sizes);
}

TEST(TargetTable, WriteGoldenOnRequest) {
  if (!std::getenv("TESMIRA_WRITE_GOLDEN")) GTEST_SKIP();
  std::string layout, values;
  ASSERT_TRUE(golden_path("table_layout.txt", layout));
  ASSERT_TRUE(golden_path("table_values.txt", values));
  std::ofstream(layout) << layout_text();
  std::ofstream(values) << values_text();
}

TEST(TargetTable, FilledInstancesHaveNoNullSlot) {
  for (int t = 0; t < target_count; ++t) {
    const auto* base = reinterpret_cast<const unsigned char*>(target_instance(t));
    for (const table_member& m : table_members) {
      if (!m.is_slot) continue;
      void* p;
      std::memcpy(&p, base + m.offset, sizeof p);
      if (t < filled_target_count)
        EXPECT_NE(p, nullptr) << target_name(t) << ' ' << m.name;
      else
        EXPECT_EQ(p, nullptr) << target_name(t) << ' ' << m.name;
    }
  }
}

TEST(TargetTable, MembersAreInOrderWithoutGaps) {
  std::size_t next = 0;
  for (const table_member& m : table_members) {
    std::size_t align = m.is_slot ? 8 : 4;
    next = (next + align - 1) / align * align;
    EXPECT_EQ(m.offset, next) << m.name;
    next = m.offset + align;
  }
  EXPECT_EQ(next, sizeof(target_table));
}

extern "C" int dcopy_k_HASWELL(std::int64_t, const double*, std::int64_t,
                               double*, std::int64_t);

TEST(TargetTable, BuiltKernelIsInItsSlot) {
  EXPECT_EQ(kolvane_HASWELL.dcopy_k, &dcopy_k_HASWELL);
}

// On the first table whose dcopy_k slot holds no kernel (a table whose
// double precision neither a set of its own nor a borrowed one builds).
TEST(TargetTableDeathTest, UnbuiltSlotTrapsWithItsName) {
  int t = 0;
  while (t < tesmira::filled_target_count && tesmira::slot_bound(t, tesmira::slot_dcopy_k)) ++t;
  if (t == tesmira::filled_target_count) GTEST_SKIP() << "every table holds a dcopy_k kernel";
  double x = 1;
  EXPECT_DEATH(tesmira::target_instance(t)->dcopy_k(1, &x, 1, &x, 1),
               std::string("kernel slot dcopy_k of table kolvane_") + tesmira::target_name(t));
}
