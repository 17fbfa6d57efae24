// The real GEMM micro-kernels against the model of the shared engine's
// order of operations (support/gemm_engine_model.h), driven by the same
// policies the kernels are built from: one row per (table or backend,
// policy): the production slots of the tables (the unfused 8 x 4 and
// 16 x 4 AVX engines of SANDYBRIDGE, the 4 x 8 AVX2 engine of HASWELL and
// ZEN, the 16 x 2 and 16 x 4 AVX-512 engines of SKYLAKEX, COOPERLAKE and
// SAPPHIRERAPIDS), each where this build runs its table, and the engines'
// instances on every backend of the vector layer (support/engine_backends.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/engine_backends.h"
#include "support/gemm_engine_model.h"
#include "support/model_operands.h"
#include "support/table_runs.h"
#include "unit/simd/engine_table.h"
#include "unit/simd/gemm16x2.h"
#include "unit/simd/gemm16x4.h"

// The policies as the kernels see them, read here for their constants only.
#define TESMIRA_KNS tesmira_model_view
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/gemm_engine_16x4.h"
#include "kernel/shared/gemm_engine_4x8.h"
#include "kernel/shared/gemm_engine_8x4.h"
#include "unit/simd/engine_policy.h"
#undef TESMIRA_KNS

namespace {

using i64 = std::int64_t;
namespace view = tesmira_model_view;
using tesmira_test::engine_model;
using tesmira_test::engine_sets;
using tesmira_test::operands;
using tesmira_test::same_vec;

template <class T>
using gemm_fn = int (*)(i64, i64, i64, T, const T*, const T*, T*, i64);
template <class T> using gemm_model_fn = void (*)(i64, i64, i64, T, const T*, const T*, T*, i64);

// deep_k: a depth beyond the B copy's cap (0: the sizes below cross it
// already).
template <class T> struct gemm_row {
  std::string name;
  gemm_fn<T> kernel;
  gemm_model_fn<T> model;
  int mr, nr;
  i64 deep_k;
};

template <class P, class T>
gemm_row<T> row(std::string name, gemm_fn<T> kernel) {
  return {std::move(name), kernel, &engine_model<P>::template run<T>, P::MR, P::NR,
          P::expand_depth > 21 ? P::expand_depth + 8 : 0};
}

// The sizes cross every row and column tail, whole and partial groups, the
// B copy's depth cap and the split groups (a deep depth on the small tiles
// only); k = 0 updates C or leaves it as the policy says.
template <class T> void check_gemm_row(const gemm_row<T>& r) {
  SCOPED_TRACE(r.name);
  const i64 ms[] = {1, 2, 3, r.mr - 1, r.mr, r.mr + 1, 2 * r.mr + 3};
  const i64 ns[] = {1, 2, 3, 5, r.nr + 1, 12, 13, 24, 31};
  std::vector<i64> ks = {0, 1, 3, 8, 9, 21};
  if (r.deep_k) ks.push_back(r.deep_k);
  for (i64 m : ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        if (m < 1 || (k > 21 && (m > r.mr + 1 || n > r.nr + 1))) continue;
        const unsigned seed = unsigned(m * 1009 + n * 31 + k);
        const i64 ldc = m + 2;
        operands<T> in(m * k, n * k, ldc * n, seed);
        std::vector<T> want = in.c, got = in.c;
        r.model(m, n, k, in.alpha, in.a.data(), in.b.data(), want.data(), ldc);
        r.kernel(m, n, k, in.alpha, in.a.data(), in.b.data(), got.data(), ldc);
        ASSERT_TRUE(same_vec(got, want)) << "m " << m << " n " << n << " k " << k;
      }
}


using view::gemm_engine::policy_16x2;
using view::gemm_engine::policy_16x4;
using view::gemm_engine::policy_16x4_fma;
using view::gemm_engine::policy_4x8;
using view::gemm_engine::policy_8x4;
using view::gemm_engine::policy_test;
using any_d = view::simd::sse2<double>;
using any_f = view::simd::sse2<float>;

// The rows whose code runs here: a table's where this build runs its rows,
// an instance on the emulation (AVX2 code) where the processor executes
// AVX2, and the backends' (support/engine_backends.h).
template <class T> std::vector<gemm_row<T>> gemm_rows() {
  using A = std::conditional_t<sizeof(T) == 8, any_d, any_f>;
  using tesmira::target_COOPERLAKE;
  using tesmira::target_SAPPHIRERAPIDS;
  using tesmira::target_SKYLAKEX;
  std::vector<gemm_row<T>> rows;
  auto add = [&](int target, gemm_row<T> r) {
    if (target < 0 ? table_runs::class_runs_here("avx2") : table_runs::rows_run_here(target))
      rows.push_back(std::move(r));
  };
  // SANDYBRIDGE, without fused operations: double 8 x 4 (k = 0 updating C),
  // single 16 x 4 (B copied to the stack up to depth 512).
  if constexpr (sizeof(T) == 8)
    add(tesmira::target_SANDYBRIDGE,
        row<policy_8x4<A>, T>("SANDYBRIDGE dgemm_kernel", kolvane_SANDYBRIDGE.dgemm_kernel));
  else
    add(tesmira::target_SANDYBRIDGE,
        row<policy_16x4<A>, T>("SANDYBRIDGE sgemm_kernel", kolvane_SANDYBRIDGE.sgemm_kernel));
  if constexpr (sizeof(T) == 8) {
    add(tesmira::target_HASWELL,
        row<policy_4x8<A>, T>("HASWELL dgemm_kernel", kolvane_HASWELL.dgemm_kernel));
    add(tesmira::target_ZEN, row<policy_4x8<A>, T>("ZEN dgemm_kernel", kolvane_ZEN.dgemm_kernel));
#if !defined(TESMIRA_TEST_EMULATED_TABLES)
    add(-1, row<policy_16x2<A>, T>("16x2 on the AVX-512 emulation", &simd_test::gemm16x2_emulated));
#endif
    add(target_SKYLAKEX,
        row<policy_16x2<A>, T>("SKYLAKEX dgemm_kernel", kolvane_SKYLAKEX.dgemm_kernel));
    add(target_COOPERLAKE,
        row<policy_16x2<A>, T>("COOPERLAKE dgemm_kernel", kolvane_COOPERLAKE.dgemm_kernel));
  } else {
    // The single 16 x 4 kernel of the AVX-512 tables, written out as its own
    // tiles, in the order of its engine policy: on the emulation, and as each
    // AVX-512 table builds it.
#if !defined(TESMIRA_TEST_EMULATED_TABLES)
    add(-1, row<policy_16x4_fma<A>, T>("16x4 on the AVX-512 emulation",
                                       &simd_test::gemm16x4_emulated));
#endif
    add(target_SKYLAKEX,
        row<policy_16x4_fma<A>, T>("SKYLAKEX sgemm_kernel", kolvane_SKYLAKEX.sgemm_kernel));
    add(target_COOPERLAKE,
        row<policy_16x4_fma<A>, T>("COOPERLAKE sgemm_kernel", kolvane_COOPERLAKE.sgemm_kernel));
    add(target_SAPPHIRERAPIDS, row<policy_16x4_fma<A>, T>("SAPPHIRERAPIDS sgemm_kernel",
                                                          kolvane_SAPPHIRERAPIDS.sgemm_kernel));
  }
  for (const auto& s : engine_sets<T>()) {
    if (s.fused) {
      rows.push_back(row<policy_test<A, true>, T>(std::string(s.name) + " test policy", s.gemm));
      rows.push_back(row<policy_test<A, true, true>, T>(std::string(s.name) + " late", s.gemm_late));
    } else {
      rows.push_back(row<policy_test<A, false>, T>(std::string(s.name) + " test policy", s.gemm));
      rows.push_back(row<policy_test<A, false, true>, T>(std::string(s.name) + " late", s.gemm_late));
    }
  }
  return rows;
}

TEST(GemmTiles, EngineFollowsItsPolicyOnEveryRow) {
  const auto drows = gemm_rows<double>();
  const auto srows = gemm_rows<float>();
  SKIP_IF_NONE_RAN(drows.size() + srows.size());
  for (const auto& r : drows) check_gemm_row(r);
  for (const auto& r : srows) check_gemm_row(r);
}

}  // namespace
