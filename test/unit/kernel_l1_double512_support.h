// Helpers of the double Level-1 kernel tests of the AVX-512 sets
// (kernel_l1_double512_test.cpp, kernel_l1_double512_entry_test.cpp): the
// kernels on the exact AVX-512 emulation (built for the avx2 class) where
// this processor executes that class's code, and from the SKYLAKEX table
// where this build runs it here (support/table_runs.h); a test with
// neither skips, and so do the tests of the table's split elsewhere.
#pragma once
#include "support/table_runs.h"
#include "unit/kernel_vectors.h"
#include "unit/simd/dl12.h"

#include <utility>
#include <vector>

namespace skx {

using set = simd_test::dl12_kernels;

inline const set& native() {
  const auto& t = kolvane_SKYLAKEX;
  static const set k = {t.dasum_k, t.dsum_k,  t.ddot_k,  t.dsdot_k, t.daxpy_k,
                        t.dscal_k, t.daxpby_k, t.drot_k, t.dgemv_n, t.dgemv_t,
                        t.dsymv_U, t.dsymv_L, t.dlaswp_ncopy, t.dger_k, nullptr,
                        t.dcopy_k, nullptr};
  return k;
}

// The emulated set and the table's, each where it runs here.
inline std::vector<std::pair<const char*, const set*>> sets() {
  std::vector<std::pair<const char*, const set*>> s;
  if (table_runs::class_runs_here("avx2")) s.push_back({"emulated", &simd_test::dl12_emulated()});
  if (table_runs::rows_run_here(tesmira::target_SKYLAKEX)) s.push_back({"native", &native()});
  return s;
}

// Calls f on each set that runs here; where none does, skips the calling
// test (whose body is this call).
template <class F>
void for_each_set(F f) {
  const auto all = sets();
  SKIP_IF_NONE_RAN(all.size());
  for (auto [name, k] : all) {
    SCOPED_TRACE(name);
    f(*k);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace skx
