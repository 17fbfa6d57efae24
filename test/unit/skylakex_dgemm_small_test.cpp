// The SKYLAKEX small-matrix double GEMM permit and kernels. The kernels,
// natively and on the AVX-512 emulation, bit for bit against a scalar model
// of each element's sum (a sequential fused chain, or eight lane chains with
// the pairwise or halving reduction) and update (alpha-first, beta-first or
// b0), with padding around every operand: rows past the logical sizes hold
// NaN, so a read beyond them shows, and C's padding must keep its values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "unit/simd/small8.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::bits;

const tesmira::target_table& T = kolvane_SKYLAKEX;

bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

double value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0;
}

enum form { nn, nt, tn, tt };
const char* const kForm[] = {"nn", "nt", "tn", "tt"};

// Block of index x in an extent: 4 up to its multiple of 4, then 2, then 1.
int block_of(i64 x, i64 extent) {
  return x < extent / 4 * 4 ? 4 : x < extent / 2 * 2 ? 2 : 1;
}

struct problem {
  form f;
  i64 m, n, k, lda, ldb, ldc;
  std::vector<double> a, b, c;
  double op_a(i64 i, i64 p) const { return f == nn || f == nt ? a[i + p * lda] : a[p + i * lda]; }
  double op_b(i64 p, i64 j) const { return f == nn || f == tn ? b[p + j * ldb] : b[j + p * ldb]; }
};

problem make(form f, i64 m, i64 n, i64 k, std::uint64_t seed) {
  problem p{f, m, n, k, 0, 0, m + 2, {}, {}, {}};
  const bool ta = f == tn || f == tt, tb = f == nt || f == tt;
  const i64 ar = ta ? k : m, ac = ta ? m : k, br = tb ? n : k, bc = tb ? k : n;
  p.lda = ar + 3;
  p.ldb = br + 1;
  const double nan = __builtin_nan("");
  p.a.assign(p.lda * ac + 1, nan);
  p.b.assign(p.ldb * bc + 1, nan);
  for (i64 c = 0; c < ac; ++c)
    for (i64 r = 0; r < ar; ++r) p.a[r + c * p.lda] = value(seed);
  for (i64 c = 0; c < bc; ++c)
    for (i64 r = 0; r < br; ++r) p.b[r + c * p.ldb] = value(seed);
  p.c.resize(p.ldc * (n + 1));
  for (double& x : p.c) x = value(seed);
  return p;
}

// The model of element (i, j).
double model(const problem& p, i64 i, i64 j, bool with_beta, double alpha, double beta,
             double c) {
  const i64 r = p.m % 8;
  const bool lanes = p.f == tn || (p.f == nn && r >= 1 && r <= 4 && p.k >= 16 && i >= p.m - r);
  if (!lanes) {
    double s = 0.0;
    for (i64 q = 0; q < p.k; ++q) s = std::fma(p.op_a(i, q), p.op_b(q, j), s);
    return with_beta ? std::fma(beta, c, alpha * s) : alpha * s;
  }
  double l[8] = {};
  for (i64 q = 0; q < p.k; ++q) l[q % 8] = std::fma(p.op_a(i, q), p.op_b(q, j), l[q % 8]);
  const bool pairwise = block_of(i, p.m) == 4 || block_of(j, p.n) == 4;
  if (pairwise) {
    const double s = ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    return with_beta ? std::fma(beta, c, alpha * s) : alpha * s;
  }
  const double s = ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
  return with_beta ? std::fma(alpha, s, beta * c) : alpha * s;
}

using runner = int (*)(int, bool, i64, i64, i64, const double*, i64, double, const double*, i64,
                       double, double*, i64);

int run_native(int f, bool with_beta, i64 m, i64 n, i64 k, const double* a, i64 lda,
               double alpha, const double* b, i64 ldb, double beta, double* c, i64 ldc) {
  tesmira::tf_small<double>* const w[4] = {T.dgemm_small_kernel_nn, T.dgemm_small_kernel_nt,
                                           T.dgemm_small_kernel_tn, T.dgemm_small_kernel_tt};
  tesmira::tf_small_b0<double>* const z[4] = {T.dgemm_small_kernel_b0_nn, T.dgemm_small_kernel_b0_nt,
                                              T.dgemm_small_kernel_b0_tn, T.dgemm_small_kernel_b0_tt};
  return with_beta ? w[f](m, n, k, a, lda, alpha, b, ldb, beta, c, ldc)
                   : z[f](m, n, k, a, lda, alpha, b, ldb, c, ldc);
}

void check(runner run, const char* who, form f, bool with_beta, i64 m, i64 n, i64 k,
           double alpha, double beta, std::uint64_t seed) {
  problem p = make(f, m, n, k, seed);
  // The b0 forms never read C: its block holds NaN.
  if (!with_beta)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) p.c[i + j * p.ldc] = __builtin_nan("");
  const std::vector<double> c0 = p.c;
  run(f, with_beta, m, n, k, p.a.data(), p.lda, alpha, p.b.data(), p.ldb, beta, p.c.data(), p.ldc);
  for (i64 x = 0; x < i64(p.c.size()); ++x) {
    const i64 i = x % p.ldc, j = x / p.ldc;
    const double want =
        i < m && j < n ? model(p, i, j, with_beta, alpha, beta, c0[x]) : c0[x];
    ASSERT_TRUE(bits(p.c[x]) == bits(want) || (std::isnan(p.c[x]) && std::isnan(want)))
        << who << ' ' << kForm[f] << (with_beta ? "" : " b0") << " m " << m << " n " << n
        << " k " << k << " at " << i << ',' << j << ": " << p.c[x] << " where " << want
        << " was due";
  }
}

// Row counts over every block and tail (m mod 8 from 0 to 7, with and
// without 32- and 16-row blocks), column counts over every tile width and
// the narrowed last vector, depths across 8-step lanes and the 16-step
// threshold of the nn tail, k = 0 included.
void sweep(runner run, const char* who) {
  std::uint64_t seed = 11;
  for (form f : {nn, nt, tn, tt})
    for (bool with_beta : {true, false})
      for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 20, 33, 45, 52})
        for (i64 n : {1, 2, 3, 4, 5, 7, 9, 13, 17, 37, 50})
          for (i64 k : {0, 1, 7, 8, 15, 16, 17, 33}) {
            check(run, who, f, with_beta, m, n, k, 1.5, -0.625, ++seed);
            if (::testing::Test::HasFatalFailure()) return;
          }
}

TEST(SkylakexDgemmSmall, EmulatedMatchesModel) { sweep(&simd_test::small8_emulated, "emulated"); }

TEST(SkylakexDgemmSmall, NativeMatchesModel) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native kernels are not run";
  sweep(&run_native, "native");
}

// alpha 0 still multiplies: an infinity in row 2 of op(A) turns row 2 of C
// into NaN; beta 0 in the kernels with beta still reads C (a NaN stays).
TEST(SkylakexDgemmSmall, ZeroAlphaAndBetaAreNotTested) {
  const bool native = native_avx512();
  for (runner run : {runner(&simd_test::small8_emulated), runner(&run_native)}) {
    if (run == runner(&run_native) && !native) continue;
    for (form f : {nn, nt, tn, tt}) {
      const i64 m = 5, n = 6, k = 17;
      std::uint64_t seed = 5;
      problem p = make(f, m, n, k, seed);
      for (i64 q = 0; q < k; ++q)
        (f == nn || f == nt ? p.a[2 + q * p.lda] : p.a[q + 2 * p.lda]) = __builtin_inf();
      p.c[4 + 3 * p.ldc] = __builtin_nan("");
      run(f, true, m, n, k, p.a.data(), p.lda, 0.0, p.b.data(), p.ldb, 0.0, p.c.data(), p.ldc);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          const double x = p.c[i + j * p.ldc];
          if (i == 2 || (i == 4 && j == 3))
            EXPECT_TRUE(std::isnan(x)) << kForm[f] << ' ' << i << ',' << j;
          else
            EXPECT_EQ(x, 0.0) << kForm[f] << ' ' << i << ',' << j;
        }
    }
  }
}

TEST(SkylakexDgemmSmall, Permit) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native permit is not run";
  struct row {
    int ta, tb;
    i64 m, n, k;
    int want;
  } rows[] = {
      {0, 0, 100, 100, 100, 1}, {0, 1, 100, 100, 100, 1}, {1, 1, 100, 100, 100, 1},
      {1, 0, 100, 100, 100, 0}, {0, 0, 100, 100, 101, 0}, {0, 1, 100, 101, 100, 0},
      {1, 1, 101, 100, 100, 0}, {1, 0, 40, 30, 32, 1},    {1, 0, 40, 30, 31, 0},
      {1, 0, 1201, 1, 32, 0},   {1, 0, 1200, 1, 833, 1},  {1, 0, 1200, 1, 834, 0},
      {2, 0, 40, 30, 32, 1},    {0, 0, 7, 0, 5, 1},       {1, 1, 1, 1, 0, 1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(T.dgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 0.0, __builtin_nan("")), r.want)
        << r.ta << r.tb << ' ' << r.m << ' ' << r.n << ' ' << r.k;
    EXPECT_EQ(T.dgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 7.0, 1.0), r.want);
  }
}

}  // namespace
