// Whether a kernel table's code runs here, by the library's own rule: the
// processor offers what the table's instruction-set class asks for in this
// build (runtime/dynamic.h, kernels_execute; an emulation build's AVX-512,
// FMA4 and sse4a classes ask for less). The same definition decides which
// build registers each table's CTest runs (test/emulation.cmake), so a table
// the production build skips here runs in the emulation build's tests where
// that build makes it runnable (COOPERLAKE's own rotations on an AVX-512
// processor without BF16, BARCELONA on a processor without SSE4a).
// For the unit tests, which link the library's internals.
#pragma once
#include "runtime/cpu_probe.h"
#include "runtime/dynamic.h"
#include "runtime/target_table.h"

namespace table_runs {

// Whether this build's library runs the table on this processor.
inline bool runs_here(int target) {
  return tesmira::kernels_execute(tesmira::native_processor(), target);
}

// Whether the production build's library runs it here (its kernels native).
inline bool production_runs_here(int target) {
  return tesmira::kernels_execute_in(tesmira::native_processor(), target, false);
}

// Whether this build's tests of a table's rows run here: every table it runs,
// but in the emulation build's own tests (TESMIRA_TEST_EMULATED_TABLES) only
// those the production build leaves to it.
inline bool rows_run_here(int target) {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return runs_here(target) && !production_runs_here(target);
#else
  return runs_here(target);
#endif
}

}  // namespace table_runs
