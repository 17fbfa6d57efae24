// The rows of the Level-1 kernel tests (kernel_l1_*_test.cpp): a table that
// binds the template under test, named by its target, and the rows of a
// list of targets that this build runs (unit/table_rows.h: the production
// build the tables the processor runs).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/target_table.h"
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

// The rows of the named targets whose tables run here, in the order named.
inline std::vector<l1_row> rows_of(std::initializer_list<const char*> names) {
  std::vector<l1_row> v;
  for (const char* n : names)
    for (const auto& r : table_rows::kRows)
      if (std::string(r.name) == n && table_rows::row_runs_here(r.target)) v.push_back({r.name, r.t});
  return v;
}

// A test over one row.
class L1Rows : public ::testing::TestWithParam<l1_row> {
 protected:
  const tesmira::target_table& table() const { return *GetParam().t; }
};

}  // namespace l1rows
