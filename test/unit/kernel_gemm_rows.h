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

// The rows of the tables named, and those of them this build runs here.
inline std::vector<table_rows::table_row> rows_named(std::initializer_list<const char*> names) {
  std::vector<table_rows::table_row> out;
  for (const auto& row : table_rows::kRows)
    for (const char* name : names)
      if (!std::strcmp(row.name, name)) out.push_back(row);
  return out;
}
inline std::vector<table_rows::table_row> rows_here(std::initializer_list<const char*> names) {
  std::vector<table_rows::table_row> out;
  for (const auto& row : rows_named(names))
    if (table_rows::row_runs_here(row.target)) out.push_back(row);
  return out;
}

// The tables of the HASWELL set (HASWELL, ZEN) and of the AVX-512 set:
// all of them (the rows of a parameterized test, each skipped where it
// does not run), and those this build runs here.
inline std::vector<table_rows::table_row> avx_rows() {
  return rows_named({"HASWELL", "ZEN", "SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"});
}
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
