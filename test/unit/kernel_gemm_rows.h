// The rows of the GEMM-family tests of the AVX2 and AVX-512 tables: the
// tables named (among table_rows::kRows) that this build runs, the
// production build those the processor runs natively, the emulation build
// the AVX-512 ones the processor lacks (unit/table_rows.h).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "unit/table_rows.h"

namespace kernel_gemm_rows {

inline std::vector<table_rows::table_row> rows_here(std::initializer_list<const char*> names) {
  std::vector<table_rows::table_row> out;
  for (const auto& row : table_rows::kRows)
    for (const char* name : names)
      if (!std::strcmp(row.name, name) && table_rows::row_runs_here(row.target)) out.push_back(row);
  return out;
}

// The tables of the HASWELL set (HASWELL, ZEN) and of the AVX-512 set.
inline std::vector<table_rows::table_row> avx_rows_here() {
  return rows_here({"HASWELL", "ZEN", "SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"});
}
inline std::vector<table_rows::table_row> avx512_rows_here() {
  return rows_here({"SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"});
}

// Runs check(table) on each row, the table's name on a failure; skips the
// test where no row runs in this build.
template <class F> void for_each_row(const std::vector<table_rows::table_row>& rows, F check) {
  if (rows.empty()) GTEST_SKIP() << "none of these tables runs in this build";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check(*row.t);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace kernel_gemm_rows
