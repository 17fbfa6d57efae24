// The AVX-512 tables whose kernels the unit tests run (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS) and those of them whose rows this build runs here
// (support/table_runs.h, rows_run_here): on a processor with AVX-512 (BF16
// too for the latter two), or, in the emulation build's own tests, where the
// production build leaves them to that build's exact emulations over AVX2.
#pragma once
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"

namespace avx512_tables {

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

