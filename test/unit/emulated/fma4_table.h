// Whether the tests of the FMA4 tables run here, by the library's rule
// (support/table_runs.h), each asking for exactly the tables whose code it
// runs: a row of one table where this build runs its table
// (SKIP_UNLESS_ROW_RUNS, below); a test that runs the code of two tables
// (one table's slots against another's) each pair where this build runs
// both (table_runs::twin_pairs, SKIP_UNLESS_TWINS_RUN).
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

}  // namespace fma4_test

#define SKIP_UNLESS_ROW_RUNS(row)                 \
  if (!table_rows::row_runs_here((row).target))     \
  GTEST_SKIP() << (row).name << " is not run in this build"
