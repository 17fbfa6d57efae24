// The real GEMM micro-kernels and TRMM kernels of the AVX-512 tables
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS: the same code), through each
// table's slots, bit for bit against the models of their orders
// (unit/kernel_gemm_checks.h): the 16 x 2 double engine and its TRMM tiles
// (split sums in the 12-column blocks), the 16 x 4 single engine (one fused
// chain from +0.0 an element, C := fma(alpha, sum, C), nothing done for a
// zero alpha) and its TRMM kernels (support/trmm_tile_model.h: one window a
// tile). The operands of the grids are packed by the table's copies, their
// layout checked first; special data, empty extents, canaries around C and
// integer products against the naive product as for the AVX2 tables' rows
// (kernel_gemm_engine_test.cpp). They run where the processor has AVX-512,
// and on the emulation build anywhere.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/trmm_tile_model.h"
#include "unit/avx512_tables.h"
#include "unit/kernel_gemm_checks.h"

// The policies as the kernels see them, read here for their constants only.
#define TESMIRA_KNS tesmira_model_view
#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/gemm_engine_16x4.h"
#undef TESMIRA_KNS

namespace {

using namespace gemm_checks;
namespace view = tesmira_model_view;

std::vector<gemm_row<double>> double_rows() {
  using P = view::gemm_engine::policy_16x2<view::simd::sse2<double>>;
  std::vector<gemm_row<double>> rows;
  for (const auto& [name, t] : avx512_tables::here())
    rows.push_back(engine_row<P, double>(std::string(name) + " dgemm_kernel", t->dgemm_kernel, t,
                                         false, grid_m_16x2(), grid_n_16x2(), grid_k_16x2(),
                                         {1.0, -0.75}));
  return rows;
}

// Every row tile (31 = 16 + 8 + 4 + 2 + 1), the 24-column groups and every
// remainder after them (20 + 2 + 1, 4 + 2 + 1, 24 + 1, ...), depths around
// the step groups.
std::vector<gemm_row<float>> single_rows() {
  using P = view::gemm_engine::policy_16x4_fma<view::simd::sse2<float>>;
  std::vector<gemm_row<float>> rows;
  for (const auto& [name, t] : avx512_tables::here())
    rows.push_back(engine_row<P, float>(std::string(name) + " sgemm_kernel", t->sgemm_kernel, t,
                                        true, {1, 2, 3, 5, 8, 15, 16, 31, 32, 48, 64, 65},
                                        {1, 2, 3, 4, 7, 12, 22, 23, 24, 25, 48, 50},
                                        {1, 4, 15, 16, 19, 20, 67}, {1.0f, -0.75f}));
  return rows;
}

TEST(GemmEngineAvx512, DoubleRowsMatchTheirModelOverGrid) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& r : double_rows()) {
    grid(r);
    if (HasFatalFailure()) return;
  }
}

TEST(GemmEngineAvx512, SingleRowsMatchTheirModelOverGrid) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& r : single_rows()) {
    grid(r);
    if (HasFatalFailure()) return;
  }
}

TEST(GemmEngineAvx512, SpecialDataAndEmptyExtents) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& r : double_rows()) specials(r);
  for (const auto& r : single_rows()) specials(r);
}

TEST(GemmEngineAvx512, PackedIntegerProductEqualsNaive) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& r : double_rows()) packed_integer_product(r);
  for (const auto& r : single_rows()) packed_integer_product(r);
}

TEST(GemmEngineAvx512, DoubleTrmmTilesMatchTheirModel) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& [name, t] : avx512_tables::here()) {
    trmm16x2_sweep({t->dtrmm_kernel_LN, t->dtrmm_kernel_LT, t->dtrmm_kernel_RN,
                    t->dtrmm_kernel_RT},
                   std::string(name) + " dtrmm_kernel");
    if (HasFatalFailure()) return;
  }
}

// The single TRMM kernels: one fused chain from +0.0 over the element's
// window (left: its 16-row tile or tail; right: its 4-column panel or
// tail), C := alpha * sum, C not read. Every row tile and column block;
// left with the diagonal 0, 4 and 12 steps in, right with the call starting
// 0, 4 and 12 columns into the block; places no window reads hold NaN.
TEST(GemmEngineAvx512, SingleTrmmKernelsMatchTheirModel) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  using tesmira_test::trmm_shape;
  const char* kinds[4] = {"LN", "LT", "RN", "RT"};
  for (const auto& [name, t] : avx512_tables::here()) {
    const tesmira_test::trmm_fn<float> kernels[4] = {t->strmm_kernel_LN, t->strmm_kernel_LT,
                                                      t->strmm_kernel_RN, t->strmm_kernel_RT};
    std::uint64_t seed = 3;
    for (int kind = 0; kind < 4; ++kind) {
      const bool left = kind < 2;
      const trmm_shape shape{left, kind == 0 || kind == 3, true, 16, 4};
      for (i64 m : {1, 2, 3, 7, 16, 31, 33})
        for (i64 n : {1, 2, 3, 6, 13, 23, 24, 47})
          for (i64 shift : {0, 4, 12})
            for (i64 extra : {0, 3}) {
              const i64 K = (left ? m : n) + shift + extra, d = left ? shift : -shift;
              const float alpha = (m + n) % 2 ? 1.0f : -0.75f;
              const float nan = __builtin_nanf("");
              std::vector<float> pa(m * K + 1, nan), pb(K * n + 1, nan);
              lcg g{++seed};
              for (i64 i = 0; i < m; ++i)
                for (i64 j = 0; j < n; ++j) {
                  i64 lo, hi;
                  tesmira_test::trmm_window(shape, i, j, m, n, K, d, lo, hi);
                  for (i64 l = lo; l < hi; ++l) {
                    float& x = pa[packed_offset(i, l, m, K, 16)];
                    float& y = pb[packed_offset(j, l, n, K, 4)];
                    if (x != x) x = g.next<float>();
                    if (y != y) y = g.next<float>();
                  }
                }
              const i64 ldc = m + 3;
              std::vector<float> c(ldc * (n + 1), nan);
              for (i64 x = 0; x < i64(c.size()); ++x)
                if (x % ldc >= m || x / ldc >= n) c[x] = g.next<float>();
              std::vector<float> want = c;
              tesmira_test::trmm_model(shape, true, m, n, K, alpha, pa.data(), pb.data(),
                                       want.data(), ldc, d);
              kernels[kind](m, n, K, alpha, pa.data(), pb.data(), c.data(), ldc, d);
              ASSERT_TRUE(tesmira_test::same_vec(c, want))
                  << name << " strmm_kernel_" << kinds[kind] << " m " << m << " n " << n
                  << " K " << K << " d " << d;
            }
    }
  }
}

}  // namespace
