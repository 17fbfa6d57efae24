// Whether the tests of an FMA4 table run here: on a processor with FMA4
// (and AVX2 where a test compares the table with AVX2 tables), and always
// on the emulation build, whose FMA4 kernels are their exact emulation.
#pragma once
#include <gtest/gtest.h>

inline bool fma4_table_runs_here(bool with_avx2 = false) {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  (void)with_avx2;
  return true;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma4") && (!with_avx2 || __builtin_cpu_supports("avx2"));
#endif
}

#define SKIP_WITHOUT_FMA4_TABLE(...)      \
  if (!fma4_table_runs_here(__VA_ARGS__)) \
  GTEST_SKIP() << "no FMA4 on this processor: the table is not run"
