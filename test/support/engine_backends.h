// The engines' instances on every backend of the vector layer (SSE2, SSE3,
// AVX without FMA, AVX2/FMA3, the FMA4 and AVX-512 emulations, native
// AVX-512 where the CPU has it), as rows for the engines' model tests.
#pragma once
#include <vector>

#include "unit/simd/engine_table.h"

namespace tesmira_test {

inline bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

// Every backend's engine sets, the native AVX-512 ones where the CPU runs them.
template <class T> std::vector<simd_test::engine_set<T>> engine_sets() {
  using list = simd_test::engine_list<T> (*)();
  std::vector<list> lists;
  if constexpr (sizeof(T) == 8)
    lists = {&simd_test::engines_sse2_d, &simd_test::engines_sse3_d, &simd_test::engines_avx_d,
             &simd_test::engines_avx2_d, &simd_test::engines_emulated_d};
  else
    lists = {&simd_test::engines_sse2_f, &simd_test::engines_sse3_f, &simd_test::engines_avx_f,
             &simd_test::engines_avx2_f, &simd_test::engines_emulated_f};
  std::vector<simd_test::engine_set<T>> v;
  for (list l : lists) v.insert(v.end(), l().p, l().p + l().n);
  if (native_avx512()) {
    if constexpr (sizeof(T) == 8)
      v.push_back(simd_test::engines_avx512_d().p[0]);
    else
      v.push_back(simd_test::engines_avx512_f().p[0]);
  }
  return v;
}
}  // namespace tesmira_test
