// The fourteen kernel tables as rows of table-driven tests, with the
// instruction-set class each needs, and whether this build runs a row: the
// production build the tables the processor runs natively; the emulation
// build (TESMIRA_TEST_EMULATED_TABLES) the AVX-512 and FMA4 tables the
// processor lacks, on their exact emulation.
#pragma once
#include "runtime/target_table.h"

namespace table_rows {

using tesmira::target_table;

enum class isa { sse3, ssse3, sse4a, avx, avx_fma4, fma3_fma4, avx2_fma4, avx2, avx512, avx512_bf16 };

inline bool cpu_runs(isa c) {
  __builtin_cpu_init();
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512cd");
  switch (c) {
    case isa::sse3: return __builtin_cpu_supports("sse3");
    case isa::ssse3: return __builtin_cpu_supports("ssse3");
    case isa::sse4a: return __builtin_cpu_supports("sse4a");
    case isa::avx: return __builtin_cpu_supports("avx");
    case isa::avx_fma4: return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma4");
    case isa::fma3_fma4:
      return __builtin_cpu_supports("fma") && __builtin_cpu_supports("fma4");
    case isa::avx2_fma4:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma4");
    case isa::avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case isa::avx512: return avx512;
    case isa::avx512_bf16: return avx512 && __builtin_cpu_supports("avx512bf16");
  }
  return false;
}

inline bool emulated_class(isa c) {
  return c == isa::avx_fma4 || c == isa::fma3_fma4 || c == isa::avx2_fma4 || c == isa::avx512 ||
         c == isa::avx512_bf16;
}

// Whether this build runs the table's row: the production build the tables
// the processor runs; the emulation build the AVX-512 and FMA4 tables the
// processor lacks.
inline bool row_runs_here(isa c) {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return emulated_class(c) && !cpu_runs(c);
#else
  return cpu_runs(c);
#endif
}

struct table_row {
  const char* name;
  target_table* t;
  isa need;
};
inline const table_row kRows[] = {
    {"PRESCOTT", &kolvane_PRESCOTT, isa::sse3},
    {"CORE2", &kolvane_CORE2, isa::ssse3},
    {"NEHALEM", &kolvane_NEHALEM, isa::sse3},
    {"BARCELONA", &kolvane_BARCELONA, isa::sse4a},
    {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, isa::avx},
    {"BULLDOZER", &kolvane_BULLDOZER, isa::avx_fma4},
    {"PILEDRIVER", &kolvane_PILEDRIVER, isa::fma3_fma4},
    {"STEAMROLLER", &kolvane_STEAMROLLER, isa::fma3_fma4},
    {"EXCAVATOR", &kolvane_EXCAVATOR, isa::avx2_fma4},
    {"HASWELL", &kolvane_HASWELL, isa::avx2},
    {"ZEN", &kolvane_ZEN, isa::avx2},
    {"SKYLAKEX", &kolvane_SKYLAKEX, isa::avx512},
    {"COOPERLAKE", &kolvane_COOPERLAKE, isa::avx512_bf16},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, isa::avx512_bf16},
};

}  // namespace table_rows
