// The real GEMM micro-kernels of the AVX2 tables and the 16 x 2 engine's
// instance on the AVX-512 emulation, bit for bit against the models of their
// orders (unit/kernel_gemm_checks.h), one row per (table or instance,
// order): the 4 x 8 double engine of HASWELL and ZEN (the HASWELL set's
// line), the HASWELL set's single 8 x 4 kernel on both, and the 16 x 2
// double engine and its TRMM tiles written out on the emulation. Grids over
// every row and column tail and the depths around the split groups and the
// B copy's cap, special data (signed zeros, infinity or NaN in A with a zero
// alpha, NaN alpha), empty extents, canaries around C, and integer products
// packed by the tables' own copies against the naive product. The AVX-512
// tables' rows: emulated/kernel_gemm_avx512_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/kernel_gemm_checks.h"
#include "unit/simd/gemm16x2.h"

// The policies as the kernels see them, read here for their constants only.
#define TESMIRA_KNS tesmira_model_view
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/gemm_engine_4x8.h"
#undef TESMIRA_KNS

namespace {

using namespace gemm_checks;
namespace view = tesmira_model_view;
using any_d = view::simd::sse2<double>;

// The rows whose code runs here: each table's where this build runs it, the
// emulation's instance (AVX2 code) where the processor executes AVX2.
std::vector<gemm_row<double>> double_rows() {
  using view::gemm_engine::policy_16x2;
  using view::gemm_engine::policy_4x8;
  const std::vector<i64> k4x8 = {1, 7, 8, 9, 16, 17, 64, tesmira::dgemm_4x8_expand_depth};
  std::vector<gemm_row<double>> rows;
  if (table_runs::rows_run_here(tesmira::target_HASWELL))
    rows.push_back(engine_row<policy_4x8<any_d>, double>(
        "HASWELL dgemm_kernel", kolvane_HASWELL.dgemm_kernel, &kolvane_HASWELL, false,
        grid_m_4x8(), grid_n_4x8(), k4x8, {0.75}));
  if (table_runs::rows_run_here(tesmira::target_ZEN))
    rows.push_back(engine_row<policy_4x8<any_d>, double>(
        "ZEN dgemm_kernel", kolvane_ZEN.dgemm_kernel, &kolvane_ZEN, false, grid_m_4x8(),
        grid_n_4x8(), k4x8, {0.75}));
  if (table_runs::class_runs_here("avx2"))
    rows.push_back(engine_row<policy_16x2<any_d>, double>(
        "16x2 on the AVX-512 emulation", &simd_test::gemm16x2_emulated, nullptr, false,
        grid_m_16x2(), grid_n_16x2(), grid_k_16x2(), {1.0, -0.75}));
  return rows;
}

// The HASWELL set's single kernel, its own order (ZEN binds the line too).
std::vector<gemm_row<float>> single_rows() {
  const std::vector<i64> ms = {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 40, 47};
  const std::vector<i64> ns = upto(25, {35, 36, 40, 43}), ks = {1, 7, 8, 9, 16, 23, 130};
  std::vector<gemm_row<float>> rows;
  for (const auto& [name, t, target] :
       {std::tuple{"HASWELL sgemm_kernel", &kolvane_HASWELL, tesmira::target_HASWELL},
        std::tuple{"ZEN sgemm_kernel", &kolvane_ZEN, tesmira::target_ZEN}})
    if (table_runs::rows_run_here(target))
      rows.push_back({name, t->sgemm_kernel, &sgemm_8x4_model, 8, 4, 0, true, t, ms, ns, ks,
                      {0.75f}});
  return rows;
}

TEST(GemmEngine, DoubleRowsMatchTheirModelOverGrid) {
  const auto rows = double_rows();
  SKIP_IF_NONE_RAN(rows.size());
  for (const auto& r : rows) {
    grid(r);
    if (HasFatalFailure()) return;
  }
}

TEST(GemmEngine, SingleRowsMatchTheirModelOverGrid) {
  const auto rows = single_rows();
  SKIP_IF_NONE_RAN(rows.size());
  for (const auto& r : rows) {
    grid(r);
    if (HasFatalFailure()) return;
  }
}

TEST(GemmEngine, SpecialDataEmptyExtentsAndDeepDepths) {
  const auto drows = double_rows();
  const auto srows = single_rows();
  SKIP_IF_NONE_RAN(drows.size() + srows.size());
  for (const auto& r : drows) {
    specials(r);
    deeper_than_copy(r);
    if (HasFatalFailure()) return;
  }
  for (const auto& r : srows) {
    specials(r);
    if (HasFatalFailure()) return;
  }
}

// ZEN's kernel copies B's blocks only in calls of 256 rows or more, reading
// them in place below (the grid's calls): both sides of that line, at the
// copy's cap too, against the model, which always copies.
TEST(GemmEngine, DoubleRowsOnBothSidesOfTheCopyRows) {
  int ran = 0;
  for (const auto& r : double_rows()) {
    if (!r.expand_depth) continue;
    ++ran;
    for (auto [m, n, k] : {std::array<i64, 3>{255, 49, 64}, {256, 49, 64}, {259, 24, 298}})
      check(r, m, n, k, -1.5, data::random);
  }
  SKIP_IF_NONE_RAN(ran);
}

TEST(GemmEngine, PackedIntegerProductEqualsNaive) {
  const auto drows = double_rows();
  const auto srows = single_rows();
  SKIP_IF_NONE_RAN(drows.size() + srows.size());
  for (const auto& r : drows) packed_integer_product(r);
  for (const auto& r : srows) packed_integer_product(r);
}

TEST(GemmEngine, Trmm16x2TilesOnTheEmulationMatchTheirModel) {
  SKIP_UNLESS_CLASS_RUNS("avx2");
  trmm16x2_sweep({&simd_test::trmm16x2_LN_emulated, &simd_test::trmm16x2_LT_emulated,
                  &simd_test::trmm16x2_RN_emulated, &simd_test::trmm16x2_RT_emulated},
                 "16x2 TRMM on the AVX-512 emulation");
}

}  // namespace
