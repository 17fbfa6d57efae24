// The single-precision GEMM and TRMM micro-kernels of the AVX-512 tables
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS: the same 16 x 4 code), run natively
// through each table's slots, bit for bit against the model of their order:
// every element one fused multiply-add chain from +0.0 over its steps in
// increasing order, then C := fma(alpha, sum, C) (GEMM, nothing done for a
// zero alpha) or C := alpha * sum over the element's triangular window
// (TRMM, C not read). Canaries around C and past the panels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/avx512_single_support.h"
#include "support/float_bits.h"
#include "support/packed_panel_model.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::fbits;
using tesmira_test::packed_offset;

using avx512_single::kTables;
using avx512_single::same;
using avx512_single::value;

// Packs A (m x k) and B (k x n) with the table's copies, checks the packed
// layout (16-row and 4-column panels), runs the kernel and compares all of C,
// canaries included, with the model.
void check_gemm(const target_table& t, const char* name, i64 m, i64 n, i64 k, float alpha,
                std::uint64_t seed) {
  const i64 lda = m + 1, ldb = k + 2, ldc = m + 3;
  std::vector<float> a(lda * k + 1), b(ldb * n + 1), c(ldc * (n + 1));
  for (float& x : a) x = value(seed);
  for (float& x : b) x = value(seed);
  for (float& x : c) x = value(seed);
  std::vector<float> pa(m * k + 1, -7.0f), pb(k * n + 1, -7.0f);
  t.sgemm_itcopy(k, m, a.data(), lda, pa.data());
  t.sgemm_oncopy(k, n, b.data(), ldb, pb.data());
  for (i64 l = 0; l < k; ++l) {
    for (i64 i = 0; i < m; ++i)
      ASSERT_EQ(fbits(pa[packed_offset(i, l, m, k, 16)]), fbits(a[i + l * lda])) << i << ',' << l;
    for (i64 j = 0; j < n; ++j)
      ASSERT_EQ(fbits(pb[packed_offset(j, l, n, k, 4)]), fbits(b[l + j * ldb])) << l << ',' << j;
  }
  ASSERT_EQ(pa[m * k], -7.0f);
  ASSERT_EQ(pb[k * n], -7.0f);
  const std::vector<float> c0 = c;
  t.sgemm_kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = x % ldc, j = x / ldc;
    float want = c0[x];
    if (i < m && j < n && alpha != 0.0f) {
      float s = 0.0f;
      for (i64 l = 0; l < k; ++l) s = std::fmaf(a[i + l * lda], b[l + j * ldb], s);
      want = std::fmaf(alpha, s, c0[x]);
    }
    ASSERT_TRUE(same(c[x], want)) << name << " m " << m << " n " << n << " k " << k << " at "
                                  << i << ',' << j << ": " << c[x] << " where " << want
                                  << " was due";
  }
}

// Every row tile (31 = 16 + 8 + 4 + 2 + 1), the 24-column groups and every
// remainder after them (20 + 2 + 1, 4 + 2 + 1, 24 + 1, ...), depths around
// the step groups.
TEST(Avx512Sgemm, KernelMatchesModel) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  for (const auto& [name, t] : kTables) {
    std::uint64_t seed = 1;
    for (i64 m : {1, 2, 3, 5, 8, 15, 16, 31, 32, 48, 64, 65})
      for (i64 n : {1, 2, 3, 4, 7, 12, 22, 23, 24, 25, 48, 50})
        for (i64 k : {1, 4, 15, 16, 19, 20, 67})
          for (float alpha : {1.0f, -0.75f}) {
            check_gemm(*t, name, m, n, k, alpha, ++seed);
            if (::testing::Test::HasFatalFailure()) return;
          }
  }
}

// A zero alpha of either sign returns before anything is read, so NaN and
// infinity in the panels do not reach C; so does an empty depth. A NaN
// alpha poisons the block.
TEST(Avx512Sgemm, ZeroAlphaAndEmptyDepthLeaveC) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  const float nan = __builtin_nanf(""), inf = __builtin_inff();
  for (const auto& [name, t] : kTables) {
    const i64 m = 33, n = 27, k = 5;
    std::vector<float> pa(m * k, nan), pb(k * n, inf);
    for (float alpha : {0.0f, -0.0f}) {
      std::vector<float> c(m * n, -0.0f);
      t->sgemm_kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), m);
      for (float v : c) ASSERT_EQ(fbits(v), fbits(-0.0f)) << name;
    }
    std::vector<float> c(m * n, 3.0f);
    t->sgemm_kernel(m, n, 0, 2.0f, pa.data(), pb.data(), c.data(), m);
    for (float v : c) ASSERT_EQ(v, 3.0f) << name;
    std::vector<float> ones(m * k, 1.0f), twos(k * n, 2.0f);
    t->sgemm_kernel(m, n, k, nan, ones.data(), twos.data(), c.data(), m);
    for (float v : c) ASSERT_TRUE(std::isnan(v)) << name;
  }
}

enum class tk { LN, LT, RN, RT };

// The steps [lo, hi) of element (i, j): left, the row tile of i (16-row
// tiles, then 8, 4, 2, 1) from its first row r and height h, [r + d, K) for
// LN and [0, r + h + d) for LT; right, the 4-column panel (or the 2- or
// 1-column tail) of j from column c of width w, [0, c + w - d) for RN and
// [c - d, K) for RT; clamped to [0, K).
std::pair<i64, i64> window_of(tk kind, i64 i, i64 j, i64 m, i64 n, i64 K, i64 d) {
  const bool left = kind == tk::LN || kind == tk::LT;
  const auto place = tesmira_test::panel_of(left ? i : j, left ? m : n, left ? 16 : 4);
  i64 lo, hi;
  if (kind == tk::LN) lo = place.start + d, hi = K;
  else if (kind == tk::LT) lo = 0, hi = place.start + place.width + d;
  else if (kind == tk::RN) lo = 0, hi = place.start + place.width - d;
  else lo = place.start - d, hi = K;
  lo = lo < 0 ? 0 : lo;
  hi = hi > K ? K : hi;
  return {lo, hi < lo ? lo : hi};
}

void check_trmm(const target_table& t, const char* name, tk kind, i64 m, i64 n, i64 K, i64 d,
                float alpha, std::uint64_t seed) {
  using fn = int (*)(i64, i64, i64, float, float*, float*, float*, i64, i64);
  const fn kernels[4] = {t.strmm_kernel_LN, t.strmm_kernel_LT, t.strmm_kernel_RN,
                         t.strmm_kernel_RT};
  const float nan = __builtin_nanf("");
  // Positions no window reads hold NaN: reading one would show.
  std::vector<float> pa(m * K + 1, nan), pb(K * n + 1, nan);
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      const auto [lo, hi] = window_of(kind, i, j, m, n, K, d);
      for (i64 l = lo; l < hi; ++l) {
        pa[packed_offset(i, l, m, K, 16)] = 0.0f;
        pb[packed_offset(j, l, n, K, 4)] = 0.0f;
      }
    }
  for (float& v : pa)
    if (v == 0.0f) v = value(seed);
  for (float& v : pb)
    if (v == 0.0f) v = value(seed);
  const i64 ldc = m + 3;
  std::vector<float> c(ldc * (n + 1), nan);
  for (i64 x = 0; x < i64(c.size()); ++x)
    if (x % ldc >= m || x / ldc >= n) c[x] = value(seed);
  const std::vector<float> c0 = c;
  kernels[int(kind)](m, n, K, alpha, pa.data(), pb.data(), c.data(), ldc, d);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = x % ldc, j = x / ldc;
    float want = c0[x];
    if (i < m && j < n) {
      const auto [lo, hi] = window_of(kind, i, j, m, n, K, d);
      float s = 0.0f;
      for (i64 l = lo; l < hi; ++l)
        s = std::fmaf(pa[packed_offset(i, l, m, K, 16)], pb[packed_offset(j, l, n, K, 4)], s);
      want = alpha * s;
    }
    ASSERT_TRUE(same(c[x], want)) << name << " kind " << int(kind) << " m " << m << " n " << n
                                  << " K " << K << " d " << d << " at " << i << ',' << j << ": "
                                  << c[x] << " where " << want << " was due";
  }
}

// Every row tile and column block; left with the diagonal 0, 5 and 16 steps
// in, right with the call starting 0, 4 and 12 columns into the block.
TEST(Avx512Sgemm, TrmmKernelsMatchModel) {
  if (!avx512_single::native()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  for (const auto& [name, t] : kTables) {
    std::uint64_t seed = 3;
    for (tk kind : {tk::LN, tk::LT, tk::RN, tk::RT}) {
      const bool left = kind == tk::LN || kind == tk::LT;
      for (i64 m : {1, 2, 3, 7, 16, 31, 33})
        for (i64 n : {1, 2, 3, 6, 13, 23, 24, 47})
          for (i64 d : {0, 4, 12})
            for (i64 extra : {0, 3}) {
              const i64 K = (left ? m : n) + d + extra;
              check_trmm(*t, name, kind, m, n, K, left ? d : -d, (m + n) % 2 ? 1.0f : -0.75f,
                         ++seed);
              if (::testing::Test::HasFatalFailure()) return;
            }
    }
  }
}

}  // namespace
