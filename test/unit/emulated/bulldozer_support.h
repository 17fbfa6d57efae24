// What the BULLDOZER kernel tests share: whether the table runs here (the
// kernels use FMA4: where the processor has FMA4, and on the emulation
// build), the table, and its installation as `kolvane` for a test.
#pragma once
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "unit/emulated/fma4_table.h"

namespace bd_test {

inline bool table_runs_here() { return fma4_table_runs_here(); }

inline const tesmira::target_table& bd() { return kolvane_BULLDOZER; }

// Points `kolvane` at the BULLDOZER table (or another) for the length of a
// scope.
struct installed {
  tesmira::target_table* saved = kolvane;
  explicit installed(const tesmira::target_table& t = kolvane_BULLDOZER) {
    kolvane = const_cast<tesmira::target_table*>(&t);
  }
  ~installed() { kolvane = saved; }
};

}  // namespace bd_test

#define SKIP_WITHOUT_TABLE() SKIP_WITHOUT_FMA4_TABLE()
