// The fourteen kernel tables as rows of table-driven tests, and whether
// this build runs a row: the production build the tables the processor
// runs natively; the emulation build (TESMIRA_TEST_EMULATED_TABLES) the
// tables it leaves to their exact emulation.
#pragma once
#include <cstring>

#include "runtime/target_table.h"
#include "support/table_runs.h"

namespace table_rows {

using tesmira::target_table;

// Whether this build runs the table's row: the production build the tables
// the library runs on this processor; the emulation build those it leaves
// to the emulation (support/table_runs.h).
inline bool row_runs_here(int target) { return table_runs::rows_run_here(target); }

struct table_row {
  const char* name;
  target_table* t;
  tesmira::target_id target;
};
inline const table_row kRows[] = {
    {"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT},
    {"CORE2", &kolvane_CORE2, tesmira::target_CORE2},
    {"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM},
    {"BARCELONA", &kolvane_BARCELONA, tesmira::target_BARCELONA},
    {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE},
    {"BULLDOZER", &kolvane_BULLDOZER, tesmira::target_BULLDOZER},
    {"PILEDRIVER", &kolvane_PILEDRIVER, tesmira::target_PILEDRIVER},
    {"STEAMROLLER", &kolvane_STEAMROLLER, tesmira::target_STEAMROLLER},
    {"EXCAVATOR", &kolvane_EXCAVATOR, tesmira::target_EXCAVATOR},
    {"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL},
    {"ZEN", &kolvane_ZEN, tesmira::target_ZEN},
    {"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX},
    {"COOPERLAKE", &kolvane_COOPERLAKE, tesmira::target_COOPERLAKE},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, tesmira::target_SAPPHIRERAPIDS},
};

// The target of a table by its instance, or by its name; -1 for none.
inline int target_of(const target_table* t) {
  for (const table_row& r : kRows)
    if (r.t == t) return r.target;
  return -1;
}
inline int target_named(const char* name) {
  for (const table_row& r : kRows)
    if (!std::strcmp(r.name, name)) return r.target;
  return -1;
}

// Whether this build runs the rows of the table (by its instance) here.
inline bool table_runs_here(const target_table* t) {
  const int target = target_of(t);
  return target >= 0 && row_runs_here(target);
}

}  // namespace table_rows
