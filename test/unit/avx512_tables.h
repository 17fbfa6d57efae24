// The AVX-512 tables whose kernels the unit tests run (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS) and whether they run here: on a processor with AVX-512, or
// anywhere in the emulation build, whose AVX-512 kernels are exact
// emulations over AVX2.
#pragma once
#include <utility>

#include "runtime/target_table.h"

namespace avx512_tables {

inline bool run_here() {
#ifdef TESMIRA_AVX512_TABLES_EMULATED
  return true;
#endif
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

inline const std::pair<const char*, const tesmira::target_table*> kTables[] = {
    {"SKYLAKEX", &kolvane_SKYLAKEX},
    {"COOPERLAKE", &kolvane_COOPERLAKE},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS}};

}  // namespace avx512_tables

// Skips a test of the tables where they cannot run.
#define SKIP_UNLESS_AVX512_TABLES_RUN()   \
  if (!::avx512_tables::run_here())        \
  GTEST_SKIP() << "no AVX-512 here: the tables are not run"
