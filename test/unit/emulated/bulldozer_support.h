// What the BULLDOZER kernel tests share: whether the table runs here (the
// kernels use FMA4: where the processor has FMA4, and on the emulation
// build), the table, and its installation as `kolvane` for a test.
#pragma once
#include <gtest/gtest.h>

#include "runtime/target_table.h"

namespace bd_test {

inline bool table_runs_here() {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return true;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma4");
#endif
}

inline const tesmira::target_table& bd() { return kolvane_BULLDOZER; }

// Points `kolvane` at the BULLDOZER table for the length of a scope.
struct installed {
  tesmira::target_table* saved = kolvane;
  installed() { kolvane = const_cast<tesmira::target_table*>(&kolvane_BULLDOZER); }
  ~installed() { kolvane = saved; }
};

}  // namespace bd_test

#define SKIP_WITHOUT_TABLE()        \
  if (!bd_test::table_runs_here()) \
  GTEST_SKIP() << "no FMA4 on this processor: the table is not run"
