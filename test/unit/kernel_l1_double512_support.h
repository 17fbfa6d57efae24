// Helpers of the double Level-1 kernel tests of the AVX-512 sets
// (kernel_l1_double512_test.cpp, kernel_l1_double512_entry_test.cpp): the
// kernels on the exact AVX-512 emulation, and natively from the SKYLAKEX
// table where the processor has AVX-512 (elsewhere the native runs are left
// out and the tests of the native split say that they were skipped).
#pragma once
#include "unit/kernel_vectors.h"
#include "unit/simd/dl12.h"

#include <utility>
#include <vector>

namespace skx {

using set = simd_test::dl12_kernels;

inline bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

inline const set& native() {
  const auto& t = kolvane_SKYLAKEX;
  static const set k = {t.dasum_k, t.dsum_k,  t.ddot_k,  t.dsdot_k, t.daxpy_k,
                        t.dscal_k, t.daxpby_k, t.drot_k, t.dgemv_n, t.dgemv_t,
                        t.dsymv_U, t.dsymv_L, t.dlaswp_ncopy, t.dger_k, nullptr,
                        t.dcopy_k, nullptr};
  return k;
}

// The emulated set, and the native one where it can run.
inline std::vector<std::pair<const char*, const set*>> sets() {
  std::vector<std::pair<const char*, const set*>> s{{"emulated", &simd_test::dl12_emulated()}};
  if (native_avx512()) s.push_back({"native", &native()});
  return s;
}

template <class F>
void for_each_set(F f) {
  for (auto [name, k] : sets()) {
    SCOPED_TRACE(name);
    f(*k);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace skx
