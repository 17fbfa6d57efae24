// The single-precision small-matrix kernels and permit of the AVX-512
// tables, and the direct-product slots of those tables, HASWELL and ZEN,
// run natively through the tables, bit for bit against models of their
// orders. Small kernels: every element one fused chain from +0.0 in
// increasing depth and C := fma(beta, C, alpha*s) (nn, nt, tt), except the
// tn products and the last 1 to 8 of m mod 16 rows of an nn product with
// k >= 32, whose elements take 16 lane chains (lane q the steps q mod 16),
// reduced neighbours first with C := fma(beta, C, alpha*s) in a block of 4
// rows or 4 columns, else by halving with C := fma(alpha, s, beta*C).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/counts.h"
#include "runtime/target_table.h"
#include "unit/avx512_single_support.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using avx512_single::kTables;
using avx512_single::same;
using avx512_single::value;

// The start and width of the block of size 4, 2 or 1 that holds index x of
// [0, n): blocks of 4 up to 4*(n/4), then 2 up to 2*(n/2), then 1.
int block_of(i64 x, i64 n) {
  if (x < n / 4 * 4) return 4;
  if (x < n / 2 * 2) return 2;
  return 1;
}

float lanes(i64 k, const float* a, i64 sa, const float* b, i64 sb, bool pairwise) {
  std::vector<float> acc(16, 0.0f);
  for (i64 p = 0; p < k; ++p) acc[p % 16] = std::fmaf(a[p * sa], b[p * sb], acc[p % 16]);
  if (k % 16 != 0)
    for (i64 q = k % 16; q < 16; ++q) acc[q] = std::fmaf(0.0f, 0.0f, acc[q]);
  if (pairwise) {
    for (int step = 1; step < 16; step *= 2)
      for (int l = 0; l + step < 16; l += 2 * step) acc[l] = acc[l] + acc[l + step];
  } else {
    for (int w = 8; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) acc[l] = acc[l] + acc[l + w];
  }
  return acc[0];
}

// Element (i, j) of the product of form f (0 nn, 1 nt, 2 tn, 3 tt).
float model(int f, bool with_beta, i64 m, i64 n, i64 k, const float* a, i64 lda, float alpha,
            const float* b, i64 ldb, float beta, float c, i64 i, i64 j) {
  const bool ta = f >= 2, tb = f == 1 || f == 3;
  const float* pa = ta ? a + i * lda : a + i;
  const i64 sa = ta ? 1 : lda;
  const float* pb = tb ? b + j : b + j * ldb;
  const i64 sb = tb ? ldb : 1;
  const i64 tail = m % 16;
  const bool chains = f == 2 || (f == 0 && tail >= 1 && tail <= 8 && k >= 32 && i >= m - tail);
  if (!chains) {
    float s = 0.0f;
    for (i64 p = 0; p < k; ++p) s = std::fmaf(pa[p * sa], pb[p * sb], s);
    return with_beta ? std::fmaf(beta, c, alpha * s) : alpha * s;
  }
  const bool pairwise = block_of(i, m) == 4 || block_of(j, n) == 4;
  const float s = lanes(k, pa, sa, pb, sb, pairwise);
  if (!with_beta) return alpha * s;
  return pairwise ? std::fmaf(beta, c, alpha * s) : std::fmaf(alpha, s, beta * c);
}

using beta_fn = int (*)(i64, i64, i64, const float*, i64, float, const float*, i64, float,
                        float*, i64);
using b0_fn = int (*)(i64, i64, i64, const float*, i64, float, const float*, i64, float*, i64);

TEST(Avx512Ssmall, KernelsMatchModel) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  for (const auto& [name, t] : kTables) {
    const beta_fn with[4] = {t->sgemm_small_kernel_nn, t->sgemm_small_kernel_nt,
                             t->sgemm_small_kernel_tn, t->sgemm_small_kernel_tt};
    const b0_fn without[4] = {t->sgemm_small_kernel_b0_nn, t->sgemm_small_kernel_b0_nt,
                              t->sgemm_small_kernel_b0_tn, t->sgemm_small_kernel_b0_tt};
    std::uint64_t seed = 21;
    for (int f = 0; f < 4; ++f)
      for (i64 m : {1, 5, 8, 9, 12, 15, 17, 24, 33, 48, 63, 72, 100, 137})
        for (i64 n : {1, 2, 3, 6, 7, 11, 13, 40, 70})
          for (i64 k : {0, 1, 17, 31, 32, 45})
            for (bool with_beta : {true, false}) {
              const bool ta = f >= 2, tb = f == 1 || f == 3;
              const i64 lda = (ta ? k : m) + 2, ldb = (tb ? n : k) + 1, ldc = m + 3;
              std::vector<float> a(lda * ((ta ? m : k) + 1)), b(ldb * ((tb ? k : n) + 1)),
                  c(ldc * (n + 1));
              for (float& v : a) v = value(seed);
              for (float& v : b) v = value(seed);
              for (float& v : c) v = value(seed);
              const float alpha = 0.75f, beta = -1.25f;
              const std::vector<float> c0 = c;
              if (with_beta)
                with[f](m, n, k, a.data(), lda, alpha, b.data(), ldb, beta, c.data(), ldc);
              else
                without[f](m, n, k, a.data(), lda, alpha, b.data(), ldb, c.data(), ldc);
              for (i64 x = 0; x < i64(c.size()); ++x) {
                const i64 i = x % ldc, j = x / ldc;
                const float want = i < m && j < n
                                       ? model(f, with_beta, m, n, k, a.data(), lda, alpha,
                                               b.data(), ldb, beta, c0[x], i, j)
                                       : c0[x];
                ASSERT_TRUE(same(c[x], want))
                    << name << " form " << f << " beta " << with_beta << " m " << m << " n " << n
                    << " k " << k << " at " << i << ',' << j << ": " << c[x] << " where " << want;
              }
            }
  }
}

TEST(Avx512Ssmall, Permit) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  struct row {
    int ta, tb;
    i64 m, n, k;
    int want;
  };
  const row rows[] = {{0, 0, 100, 100, 100, 1}, {0, 1, 100, 100, 100, 1}, {0, 0, 1000001, 1, 1, 0},
                      {1, 1, 1000001, 1, 1, 0}, {0, 0, 7, 9, 0, 1},       {1, 0, 40, 30, 32, 1},
                      {1, 0, 1201, 1, 32, 0},   {1, 0, 40, 30, 31, 0},    {1, 1, 5, 5, 3, 0},
                      {1, 1, 5, 5, 4, 1},       {2, 3, 5, 5, 4, 1},       {1, 1, 1 << 20, 1 << 20, 1 << 20, 0}};
  for (const auto& [name, t] : kTables)
    for (const row& r : rows)
      EXPECT_EQ(t->sgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 0.0f, __builtin_nanf("")),
                r.want)
          << name << ' ' << r.ta << r.tb << ' ' << r.m << 'x' << r.n << 'x' << r.k;
}

// C := A*B on row-major operands, every element a fused chain from +0.0,
// over every row block (4, 2, 1) and column block (64 down to 1); M or N
// not positive writes nothing; K = 0 stores +0.0.
TEST(Avx512Ssmall, DirectProduct) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  std::uint64_t seed = 33;
  for (const auto& [name, t] : kTables)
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
// HASWELL and ZEN have the predicate and a direct product that does nothing.
TEST(Avx512Ssmall, DirectPredicateAndHaswellZen) {
  const int saved = blas_cpu_number;
  struct row {
    i64 m, n, k;
    int one, many;
  };
  const row rows[] = {{70, 80, 64, 1, 1},      {71, 80, 64, 1, 0},   {358401, 3, 1, 1, 0},
                      {2097152, 3, 1, 0, 0},   {128, 128, 128, 1, 0}, {7340031, 1, 1, 0, 0},
                      {1835007, 4, 1, 1, 0},   {7340032, 4, 1, 0, 0}, {0, 5, 5, 1, 1},
                      {-1, 1, 1, 0, 0},        {1ll << 32, 1ll << 32, 1, 1, 1}};
  std::vector<const target_table*> tables = {&kolvane_HASWELL, &kolvane_ZEN};
  if (avx512_single::native())
    for (const auto& [name, t] : kTables) tables.push_back(t);
  for (const target_table* t : tables)
    for (const row& r : rows) {
      blas_cpu_number = 1;
      EXPECT_EQ(t->sgemm_direct_performant(r.m, r.n, r.k), r.one) << r.m << 'x' << r.n << 'x' << r.k;
      blas_cpu_number = 4;
      EXPECT_EQ(t->sgemm_direct_performant(r.m, r.n, r.k), r.many) << r.m << 'x' << r.n << 'x' << r.k;
    }
  blas_cpu_number = saved;
  for (const target_table* t : {&kolvane_HASWELL, &kolvane_ZEN}) {
    std::vector<float> c(16, 5.0f);
    t->sgemm_direct(2, 2, 2, nullptr, 2, nullptr, 2, c.data(), 4);
    for (float v : c) EXPECT_EQ(v, 5.0f);
  }
}

}  // namespace
