// The engines' instances on every backend of the vector layer (SSE2, SSE3,
// AVX without FMA, AVX2/FMA3, the FMA4 and AVX-512 emulations, native
// AVX-512 where the CPU has it), as rows for the engines' model tests: each
// backend's where the processor executes the code of the class it is built
// for (support/table_runs.h).
#pragma once
#include <vector>

#include "support/table_runs.h"
#include "unit/simd/engine_table.h"

namespace tesmira_test {

// Every backend's engine sets whose code runs here: each list is built for
// one class (unit/simd/objects.txt; the emulations with AVX2 flags, the
// AVX-512 backend for its class, which an emulation build builds on the
// emulation). The emulation build's own tests (TESMIRA_TEST_EMULATED_TABLES)
// hold only the tables the production build leaves to it, not these
// instances: none there.
template <class T> std::vector<simd_test::engine_set<T>> engine_sets() {
  std::vector<simd_test::engine_set<T>> v;
#if !defined(TESMIRA_TEST_EMULATED_TABLES)
  using list = simd_test::engine_list<T> (*)();
  struct backend {
    const char* isa;
    list sets;
  };
  std::vector<backend> backends;
  if constexpr (sizeof(T) == 8)
    backends = {{"sse2", &simd_test::engines_sse2_d},   {"sse3", &simd_test::engines_sse3_d},
                {"avx", &simd_test::engines_avx_d},     {"avx2", &simd_test::engines_avx2_d},
                {"avx2", &simd_test::engines_emulated_d}, {"avx512", &simd_test::engines_avx512_d}};
  else
    backends = {{"sse2", &simd_test::engines_sse2_f},   {"sse3", &simd_test::engines_sse3_f},
                {"avx", &simd_test::engines_avx_f},     {"avx2", &simd_test::engines_avx2_f},
                {"avx2", &simd_test::engines_emulated_f}, {"avx512", &simd_test::engines_avx512_f}};
  for (const backend& b : backends)
    if (table_runs::class_runs_here(b.isa)) v.insert(v.end(), b.sets().p, b.sets().p + b.sets().n);
#endif
  return v;
}
}  // namespace tesmira_test
