// The rows of the GEMM-family tests of the AVX2 and AVX-512 tables: the
// tables named (among table_rows::kRows) that this build runs, the
// production build those the processor runs natively, the emulation build
// the AVX-512 ones the processor lacks (unit/table_rows.h).
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>

#include "unit/table_rows.h"

namespace kernel_gemm_rows {

inline std::vector<table_rows::table_row> rows_here(std::initializer_list<const char*> names) {
  std::vector<table_rows::table_row> out;
  for (const auto& row : table_rows::kRows)
    for (const char* name : names)
      if (!std::strcmp(row.name, name) && table_rows::row_runs_here(row.need)) out.push_back(row);
  return out;
}

// The tables of the HASWELL set (HASWELL, ZEN) and of the AVX-512 set.
inline std::vector<table_rows::table_row> avx_rows_here() {
  return rows_here({"HASWELL", "ZEN", "SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"});
}
inline std::vector<table_rows::table_row> avx512_rows_here() {
  return rows_here({"SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"});
}

}  // namespace kernel_gemm_rows
