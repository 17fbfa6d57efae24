// The AVX-512 tables whose kernels the unit tests run (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS) and whether they run here, by the library's rule
// (support/table_runs.h): on a processor with AVX-512 (BF16 too for the
// latter two), or anywhere the emulation build runs, whose AVX-512 kernels
// are exact emulations over AVX2.
#pragma once
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"

namespace avx512_tables {

inline bool run_here(int target = tesmira::target_SKYLAKEX) { return table_runs::runs_here(target); }

struct table {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
};
inline const table kTables[] = {
    {"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX},
    {"COOPERLAKE", &kolvane_COOPERLAKE, tesmira::target_COOPERLAKE},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, tesmira::target_SAPPHIRERAPIDS}};

// The tables of kTables whose rows this build runs here (in the emulation
// build's own tests, those the production build leaves to it).
inline std::vector<std::pair<const char*, const tesmira::target_table*>> here() {
  std::vector<std::pair<const char*, const tesmira::target_table*>> v;
  for (const table& e : kTables)
    if (table_runs::rows_run_here(e.target)) v.push_back({e.name, e.t});
  return v;
}

}  // namespace avx512_tables

// Skips a test of the tables where they cannot run.
#define SKIP_UNLESS_AVX512_TABLES_RUN()   \
  if (!::avx512_tables::run_here())        \
  GTEST_SKIP() << "no AVX-512 here: the tables are not run"
