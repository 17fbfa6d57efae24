// The complex Level-3 kernels of the FMA4 sets against the models of their
// orders, bit for bit, one row per table that binds them: the complex GEMM
// engine with fused steps (single 4 x 2, double 2 x 2;
// support/cgemm_engine_model.h), the 3M kernels at 8 x 4 and 4 x 4 (every
// product rounded before its sum, on the 128-bit backends without fused
// forms), the TRMM tiles over their windows and the TRSM kernels at the GEMM
// widths: the plain left kernels' full tiles by their own fused negative
// multiply-adds, every other tile through the table's own complex GEMM
// slots. The kernels use FMA4: the rows run where the processor has FMA4,
// and on the emulation build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/cgemm_engine_model.h"
#include "support/trmm_tile_model.h"
#include "support/trsm_tile_model.h"
#include "unit/emulated/cplx_kernel_checks.h"
#include "unit/emulated/fma4_table.h"
#include "unit/kernel_vectors.h"

namespace {

using i64 = std::int64_t;
using fma4_test::table_row;

const auto kFma4 = fma4_test::rows({"BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"});

class CplxEngineFused : public ::testing::TestWithParam<table_row> {};
class CplxTriTiles : public ::testing::TestWithParam<table_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, CplxEngineFused, ::testing::ValuesIn(kFma4),
                         fma4_test::row_name);
INSTANTIATE_TEST_SUITE_P(Tables, CplxTriTiles, ::testing::ValuesIn(kFma4), fma4_test::row_name);

class Gemm3mKernel128 : public ::testing::TestWithParam<table_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, Gemm3mKernel128, ::testing::ValuesIn(kFma4),
                         fma4_test::row_name);

TEST_P(CplxEngineFused, GemmKernelsFollowTheEngineOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  using cfn = decltype(t.cgemm_kernel_n);
  using zfn = decltype(t.zgemm_kernel_n);
  const cfn c[4] = {t.cgemm_kernel_n, t.cgemm_kernel_l, t.cgemm_kernel_r, t.cgemm_kernel_b};
  const zfn z[4] = {t.zgemm_kernel_n, t.zgemm_kernel_l, t.zgemm_kernel_r, t.zgemm_kernel_b};
  // A zero depth returns at once, a zero alpha adds 0 times the sums.
  cplx_checks::check_engine<float>(c, 4, 2, tesmira_test::zero_calls::skip_depth);
  cplx_checks::check_engine<double>(z, 2, 2, tesmira_test::zero_calls::skip_depth);
}

// Deeper calls than cplx_checks::check_3m's: each real product from +0.0
// in increasing depth, C.re += wr * P and C.im += wi * P with the products
// rounded first, whatever tile an element falls in.
template <class T, class F> void check_3m_deep(F kernel, int mr, int nr, bool fused) {
  dl::rng r(47);
  for (i64 m : {i64(1), i64(3), i64(mr), i64(mr) + 1, 2 * i64(mr) + 5})
    for (i64 n : {1, 2, 3, 4, 5, 7, 9})
      for (i64 k : {1, 4, 9, 19, 224}) {
        const i64 ldc = m + 1;
        std::vector<T> a(m * k), b(n * k), want(2 * ldc * n);
        for (T& v : a) v = T(r.value());
        for (T& v : b) v = T(r.value());
        for (T& v : want) v = T(r.value());
        std::vector<T> got = want;
        tesmira_test::gemm3m_model<T>(fused, mr, nr, m, n, k, T(1), T(-1), a.data(), b.data(),
                                      want.data(), ldc);
        kernel(m, n, k, T(1), T(-1), a.data(), b.data(), got.data(), ldc);
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
            << "m " << m << " n " << n << " k " << k;
      }
}

TEST_P(Gemm3mKernel128, KernelsFollowTheirOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const tesmira::target_table& t = *GetParam().t;
  cplx_checks::check_3m<float>(t.cgemm3m_kernel, 8, 4, false, true);
  cplx_checks::check_3m<double>(t.zgemm3m_kernel, 4, 4, false, true);
  check_3m_deep<float>(t.cgemm3m_kernel, 8, 4, false);
  check_3m_deep<double>(t.zgemm3m_kernel, 4, 4, false);
}

// The eight TRMM kernels of each complex precision over each tile's window,
// fused steps (support/trmm_tile_model.h).
TEST_P(CplxTriTiles, TrmmTilesFollowTheirWindows) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  const std::string name = GetParam().name;
  std::vector<tesmira_test::trmm_row<float>> c;
  std::vector<tesmira_test::trmm_row<double>> z;
  tesmira_test::ctrmm_table_rows(c, name + " c", *GetParam().t, 4, 2, true);
  tesmira_test::ctrmm_table_rows(z, name + " z", *GetParam().t, 2, 2, true);
  for (const auto& r : c) tesmira_test::check_trmm_row(r);
  for (const auto& r : z) tesmira_test::check_trmm_row(r);
}

// The eight TRSM kernels of each complex precision (support/trsm_tile_model.h):
// the full tiles of LN and LT by the fused negative multiply-adds, the rest
// (RN and RT whole) through the table's own complex GEMM slots; full tiles and every
// tail, diagonal blocks at depth 0 (an empty update of a full tile) and
// further in, the solved part before and after the block.
TEST_P(CplxTriTiles, TrsmKernelsFollowTheirOrder) {
  SKIP_UNLESS_ROW_RUNS(GetParam());
  tesmira::target_table t = *GetParam().t;
  const tesmira_test::ctrsm_order fnma{.fnma_left_tiles = true};
  tesmira_test::check_ctrsm_table<float>(GetParam().name, t, 4, 2,
                                         {{9, 3, 9, 0}, {11, 4, 16, 5}, {1, 1, 1, 0},
                                          {4, 2, 7, 3}, {8, 5, 8, 0}, {8, 4, 19, 6}},
                                         nullptr, nullptr, fnma);
  tesmira_test::check_ctrsm_table<double>(GetParam().name, t, 2, 2,
                                          {{5, 3, 5, 0}, {5, 3, 10, 5}, {1, 1, 1, 0},
                                           {2, 2, 7, 4}, {7, 5, 9, 2}, {6, 4, 13, 3}},
                                          nullptr, nullptr, fnma);
}

}  // namespace
