// Whether the tests of the FMA4 tables run here, by the library's rule
// (support/table_runs.h), each asking for exactly the tables whose code it
// runs: a row of one table where this build runs its table
// (SKIP_UNLESS_ROW_RUNS, below); a test that runs the code of several
// tables (one table's slots against another's) where this build runs every
// one of them (SKIP_UNLESS_TWIN_TABLES_RUN, below).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/table_rows.h"

// The rows of the family tests of the FMA4 sets' shared code: one per
// table that binds a family (unit/table_rows.h), run where the build runs
// the table (SKIP_UNLESS_ROW_RUNS) and named by it.
namespace table_rows {
// A row's name where a test lists its parameter.
inline void PrintTo(const table_row& r, std::ostream* os) { *os << r.name; }
}  // namespace table_rows

namespace fma4_test {

using table_rows::table_row;

inline std::vector<table_row> rows(std::initializer_list<const char*> names) {
  std::vector<table_row> out;
  for (const char* name : names)
    for (const table_row& r : table_rows::kRows)
      if (!std::strcmp(r.name, name)) out.push_back(r);
  return out;
}
inline std::string row_name(const ::testing::TestParamInfo<table_row>& info) {
  return info.param.name;
}

// Points `kolvane` at a table for the length of a scope, so that the
// kernels that call other slots reach that table's.
struct installed {
  tesmira::target_table* saved = kolvane;
  explicit installed(const tesmira::target_table& t) {
    kolvane = const_cast<tesmira::target_table*>(&t);
  }
  ~installed() { kolvane = saved; }
};

// Whether a test that runs the code of the named tables runs in this build
// here (table_runs::all_run_here). A name that is no table fails the test.
inline bool tables_run_here(std::initializer_list<const char*> names) {
  std::vector<int> targets;
  for (const table_row& r : rows(names)) targets.push_back(r.target);
  if (targets.size() != names.size()) {
    ADD_FAILURE() << "a name of the list is no kernel table";
    return false;
  }
  return table_runs::all_run_here(targets);
}
inline std::string names_of(std::initializer_list<const char*> names) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

}  // namespace fma4_test

// Skips the running test unless this build runs the code of every table
// named (fma4_test::tables_run_here): a test of twin slots of two tables
// or more.
#define SKIP_UNLESS_TWIN_TABLES_RUN(...)                                   \
  if (!::fma4_test::tables_run_here({__VA_ARGS__}))                         \
  GTEST_SKIP() << "not every one of " << ::fma4_test::names_of({__VA_ARGS__}) \
               << " runs in this build here"

#define SKIP_UNLESS_ROW_RUNS(row)                 \
  if (!table_rows::row_runs_here((row).target))     \
  GTEST_SKIP() << (row).name << " is not run in this build"
