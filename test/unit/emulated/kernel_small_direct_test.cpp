// The single-precision direct product and its predicate (kernel/shared/
// gemm_direct.h) of the tables of the HASWELL set (HASWELL, ZEN: the
// predicate and a direct product that does nothing) and of the AVX-512 set
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS: the predicate and the product on
// 512-bit vectors), one row per table, each where this build runs it. The
// product bit for bit against every element one fused chain from +0.0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/counts.h"
#include "runtime/target_table.h"
#include "support/model_operands.h"
#include "unit/avx512_tables.h"
#include "unit/kernel_gemm_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::same;

float value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return float(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0f;
}

// C := A*B on row-major operands, every element a fused chain from +0.0,
// over every row block (4, 2, 1) and column block (64 down to 1); M or N
// not positive writes nothing; K = 0 stores +0.0.
TEST(SmallDirect, ProductIsOneFusedChainAnElement) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  std::uint64_t seed = 33;
  for (const auto& [name, t] : avx512_tables::here())
    for (i64 m : {0, 1, 7, 9})
      for (i64 n : {0, 1, 127, 130})
        for (i64 k : {0, 1, 19}) {
          const i64 lda = k + 1, ldb = n + 2, ldc = n + 3;
          std::vector<float> a(lda * (m + 1)), b(ldb * (k + 1)), c(ldc * (m + 1));
          for (float& v : a) v = value(seed);
          for (float& v : b) v = value(seed);
          for (float& v : c) v = value(seed);
          const std::vector<float> c0 = c;
          t->sgemm_direct(m, n, k, a.data(), lda, b.data(), ldb, c.data(), ldc);
          for (i64 x = 0; x < i64(c.size()); ++x) {
            const i64 i = x / ldc, j = x % ldc;
            float want = c0[x];
            if (i < m && j < n) {
              want = 0.0f;
              for (i64 l = 0; l < k; ++l) want = std::fmaf(a[i * lda + l], b[l * ldb + j], want);
            }
            ASSERT_TRUE(same(c[x], want)) << name << ' ' << m << 'x' << n << 'x' << k << " at "
                                          << i << ',' << j;
          }
        }
}

// The predicate on m*n*k (wrapped, unsigned): up to 358400 always; up to
// 2097151 on one thread; up to 7340031 on one thread with n a multiple of 4.
// The HASWELL set's direct product does nothing.
TEST(SmallDirect, PredicateAndTheHaswellSetsEmptyProduct) {
  const auto rows = kernel_gemm_rows::avx_rows_here();
  if (rows.empty()) GTEST_SKIP() << "no row runs in this build";
  const int saved = blas_cpu_number;
  struct row {
    i64 m, n, k;
    int one, many;
  };
  const row cases[] = {{70, 80, 64, 1, 1},      {71, 80, 64, 1, 0},    {358401, 3, 1, 1, 0},
                       {2097152, 3, 1, 0, 0},   {128, 128, 128, 1, 0}, {7340031, 1, 1, 0, 0},
                       {1835007, 4, 1, 1, 0},   {7340032, 4, 1, 0, 0}, {0, 5, 5, 1, 1},
                       {-1, 1, 1, 0, 0},        {1ll << 32, 1ll << 32, 1, 1, 1}};
  for (const auto& r : rows)
    for (const row& c : cases) {
      blas_cpu_number = 1;
      EXPECT_EQ(r.t->sgemm_direct_performant(c.m, c.n, c.k), c.one)
          << r.name << ' ' << c.m << 'x' << c.n << 'x' << c.k;
      blas_cpu_number = 4;
      EXPECT_EQ(r.t->sgemm_direct_performant(c.m, c.n, c.k), c.many)
          << r.name << ' ' << c.m << 'x' << c.n << 'x' << c.k;
    }
  blas_cpu_number = saved;
  for (const auto& r : kernel_gemm_rows::rows_here({"HASWELL", "ZEN"})) {
    std::vector<float> c(16, 5.0f);
    r.t->sgemm_direct(2, 2, 2, nullptr, 2, nullptr, 2, c.data(), 4);
    for (float v : c) EXPECT_EQ(v, 5.0f) << r.name;
  }
}

}  // namespace
