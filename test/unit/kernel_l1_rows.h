// The rows of the Level-1 kernel tests (kernel_l1_*_test.cpp): a table that
// binds the template under test, named by its target. Every row named is
// instantiated, so that a test's names are the same on every processor; a
// row's tests skip where this build does not run its table here
// (unit/table_rows.h: the production build the tables the processor runs,
// the emulation build's own tests those the production build leaves to
// it). A test that loops over tables takes those that run here (here()).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/table_rows.h"

namespace l1rows {

struct l1_row {
  const char* name;
  const tesmira::target_table* t;
};

// Rows print as their target's name.
inline void PrintTo(const l1_row& r, std::ostream* os) { *os << r.name; }

inline std::string row_name(const ::testing::TestParamInfo<l1_row>& info) {
  return info.param.name;
}

// The target a row's name names.
inline int target_of(const std::string& name) {
  const int t = table_rows::target_named(name.c_str());
  if (t < 0) throw std::invalid_argument(name + " names no kernel table");
  return t;
}

// Whether this build runs the named table's rows here.
inline bool row_runs_here(const std::string& name) {
  return table_rows::row_runs_here(target_of(name));
}

// The rows of the named targets, in the order named.
inline std::vector<l1_row> rows_of(std::initializer_list<const char*> names) {
  std::vector<l1_row> v;
  for (const char* n : names)
    for (const auto& r : table_rows::kRows)
      if (std::string(r.name) == n) v.push_back({r.name, r.t});
  return v;
}

// The rows among `rows` (anything with a `name`) whose tables this build
// runs here, for a test that loops over them (SKIP_IF_NONE_RAN where none).
template <class Rows> auto here(const Rows& rows) {
  std::vector<std::decay_t<decltype(*std::begin(rows))>> v;
  for (const auto& r : rows)
    if (row_runs_here(r.name)) v.push_back(r);
  return v;
}
inline std::vector<l1_row> here(std::initializer_list<const char*> names) {
  return here(rows_of(names));
}

// A test over one row, skipped where this build does not run its table here.
template <class Row> class row_test : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(target_of(this->GetParam().name), this->GetParam().name); }
};

class L1Rows : public row_test<l1_row> {
 protected:
  const tesmira::target_table& table() const { return *GetParam().t; }
};

}  // namespace l1rows

// Skips a test that compares its row with another table's code where this
// build does not run that table here (runs_here, not rows_run_here: the
// table compared with is not the one under test).
#define SKIP_UNLESS_TWIN_RUNS(target, name)        \
  if (!::table_runs::runs_here(target))             \
  GTEST_SKIP() << (name) << "'s code, which this row is compared with, does not run here"
