// The small-matrix GEMM kernels and permits of lane chains (kernel/shared/
// gemm_small_lanes.h), double (8 lanes) and single (16 lanes), of the
// AVX-512 tables (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS) and, in the
// production build, of the double instance on the AVX-512 emulation; one row
// per (table or instance, precision), each where this build runs it. The
// kernels bit for bit against one model of the order at L lanes: every
// element one fused chain from +0.0 in increasing depth and C := fma(beta,
// C, alpha*s), except the tn products and the last 1 to L/2 of m mod L rows
// of an nn product with k >= 2L, whose elements take L lane chains (lane q
// the steps q mod L), reduced neighbours first with C := fma(beta, C,
// alpha*s) in a block of 4 rows or 4 columns, else by halving with C :=
// fma(alpha, s, beta*C); without beta (b0) C := alpha*s, C not read. Rows
// and columns past the logical sizes hold NaN, so a read beyond them shows,
// and C's padding keeps its values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/model_operands.h"
#include "unit/avx512_tables.h"
#ifndef TESMIRA_TEST_EMULATED_TABLES
#include "unit/simd/small8.h"
#endif

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::same;

enum form { nn, nt, tn, tt };
const char* const kForm[] = {"nn", "nt", "tn", "tt"};

template <class T> T value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return T(double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0);
}

// Block of index x in an extent: 4 up to its multiple of 4, then 2, then 1.
int block_of(i64 x, i64 extent) { return x < extent / 4 * 4 ? 4 : x < extent / 2 * 2 ? 2 : 1; }

template <class T> struct problem {
  form f;
  i64 m, n, k, lda, ldb, ldc;
  std::vector<T> a, b, c;
  T op_a(i64 i, i64 p) const { return f == nn || f == nt ? a[i + p * lda] : a[p + i * lda]; }
  T op_b(i64 p, i64 j) const { return f == nn || f == tn ? b[p + j * ldb] : b[j + p * ldb]; }
};

template <class T> problem<T> make(form f, i64 m, i64 n, i64 k, std::uint64_t seed) {
  problem<T> p{f, m, n, k, 0, 0, m + 2, {}, {}, {}};
  const bool ta = f == tn || f == tt, tb = f == nt || f == tt;
  const i64 ar = ta ? k : m, ac = ta ? m : k, br = tb ? n : k, bc = tb ? k : n;
  p.lda = ar + 3;
  p.ldb = br + 1;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  p.a.assign(p.lda * ac + 1, nan);
  p.b.assign(p.ldb * bc + 1, nan);
  for (i64 c = 0; c < ac; ++c)
    for (i64 r = 0; r < ar; ++r) p.a[r + c * p.lda] = value<T>(seed);
  for (i64 c = 0; c < bc; ++c)
    for (i64 r = 0; r < br; ++r) p.b[r + c * p.ldb] = value<T>(seed);
  p.c.resize(p.ldc * (n + 1));
  for (T& x : p.c) x = value<T>(seed);
  return p;
}

// The model of element (i, j) at L lanes.
template <class T, int L>
T model(const problem<T>& p, i64 i, i64 j, bool with_beta, T alpha, T beta, T c) {
  using tesmira_test::fma1;
  const i64 tail = p.m % L;
  const bool lanes =
      p.f == tn || (p.f == nn && tail >= 1 && tail <= L / 2 && p.k >= 2 * L && i >= p.m - tail);
  if (!lanes) {
    T s = 0;
    for (i64 q = 0; q < p.k; ++q) s = fma1(p.op_a(i, q), p.op_b(q, j), s);
    return with_beta ? fma1(beta, c, alpha * s) : alpha * s;
  }
  T acc[L] = {};
  for (i64 q = 0; q < p.k; ++q) acc[q % L] = fma1(p.op_a(i, q), p.op_b(q, j), acc[q % L]);
  if (p.k % L != 0)
    for (i64 q = p.k % L; q < L; ++q) acc[q] = fma1(T(0), T(0), acc[q]);
  const bool pairwise = block_of(i, p.m) == 4 || block_of(j, p.n) == 4;
  if (pairwise) {
    for (int step = 1; step < L; step *= 2)
      for (int l = 0; l + step < L; l += 2 * step) acc[l] = acc[l] + acc[l + step];
  } else {
    for (int w = L / 2; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) acc[l] = acc[l] + acc[l + w];
  }
  if (!with_beta) return alpha * acc[0];
  return pairwise ? fma1(beta, c, alpha * acc[0]) : fma1(alpha, acc[0], beta * c);
}

template <class T>
using runner = int (*)(int, bool, i64, i64, i64, const T*, i64, T, const T*, i64, T, T*, i64);

// A row: a table's eight slots of precision T, or an instance's runner.
template <class T> struct lanes_row {
  std::string name;
  const target_table* t;
  runner<T> run;
};

template <class T>
int call(const lanes_row<T>& r, int f, bool with_beta, i64 m, i64 n, i64 k, const T* a, i64 lda,
         T alpha, const T* b, i64 ldb, T beta, T* c, i64 ldc) {
  if (r.run) return r.run(f, with_beta, m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
  const target_table& t = *r.t;
  if constexpr (sizeof(T) == 8) {
    tesmira::tf_small<double>* const w[4] = {t.dgemm_small_kernel_nn, t.dgemm_small_kernel_nt,
                                             t.dgemm_small_kernel_tn, t.dgemm_small_kernel_tt};
    tesmira::tf_small_b0<double>* const z[4] = {
        t.dgemm_small_kernel_b0_nn, t.dgemm_small_kernel_b0_nt, t.dgemm_small_kernel_b0_tn,
        t.dgemm_small_kernel_b0_tt};
    return with_beta ? w[f](m, n, k, a, lda, alpha, b, ldb, beta, c, ldc)
                     : z[f](m, n, k, a, lda, alpha, b, ldb, c, ldc);
  } else {
    tesmira::tf_small<float>* const w[4] = {t.sgemm_small_kernel_nn, t.sgemm_small_kernel_nt,
                                            t.sgemm_small_kernel_tn, t.sgemm_small_kernel_tt};
    tesmira::tf_small_b0<float>* const z[4] = {
        t.sgemm_small_kernel_b0_nn, t.sgemm_small_kernel_b0_nt, t.sgemm_small_kernel_b0_tn,
        t.sgemm_small_kernel_b0_tt};
    return with_beta ? w[f](m, n, k, a, lda, alpha, b, ldb, beta, c, ldc)
                     : z[f](m, n, k, a, lda, alpha, b, ldb, c, ldc);
  }
}

template <class T> std::vector<lanes_row<T>> rows() {
  std::vector<lanes_row<T>> out;
#ifndef TESMIRA_TEST_EMULATED_TABLES
  // The instance on the emulation is AVX2 code.
  if constexpr (sizeof(T) == 8)
    if (table_runs::class_runs_here("avx2"))
      out.push_back({"8 lanes on the AVX-512 emulation", nullptr, &simd_test::small8_emulated});
#endif
  for (const auto& [name, t] : avx512_tables::here()) out.push_back({name, t, nullptr});
  return out;
}

template <class T, int L>
void check(const lanes_row<T>& r, form f, bool with_beta, i64 m, i64 n, i64 k, T alpha, T beta,
           std::uint64_t seed) {
  problem<T> p = make<T>(f, m, n, k, seed);
  // The b0 forms never read C: its block holds NaN.
  if (!with_beta)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) p.c[i + j * p.ldc] = std::numeric_limits<T>::quiet_NaN();
  const std::vector<T> c0 = p.c;
  call(r, f, with_beta, m, n, k, p.a.data(), p.lda, alpha, p.b.data(), p.ldb, beta, p.c.data(),
       p.ldc);
  for (i64 x = 0; x < i64(p.c.size()); ++x) {
    const i64 i = x % p.ldc, j = x / p.ldc;
    const T want = i < m && j < n ? model<T, L>(p, i, j, with_beta, alpha, beta, c0[x]) : c0[x];
    ASSERT_TRUE(same(p.c[x], want))
        << r.name << ' ' << kForm[f] << (with_beta ? "" : " b0") << " m " << m << " n " << n
        << " k " << k << " at " << i << ',' << j << ": " << p.c[x] << " where " << want
        << " was due";
  }
}

// Double: row counts over every block and tail (m mod 8 from 0 to 7, with
// and without 32- and 16-row blocks), column counts over every tile width
// and the narrowed last vector, depths across 8-step lanes and the 16-step
// threshold of the nn tail, k = 0 included.
TEST(SmallLanes, DoubleKernelsMatchTheModel) {
  const auto rs = rows<double>();
  if (rs.empty()) GTEST_SKIP() << "no row runs in this build";
  for (const auto& r : rs) {
    std::uint64_t seed = 11;
    for (form f : {nn, nt, tn, tt})
      for (bool with_beta : {true, false})
        for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 20, 33, 45, 52})
          for (i64 n : {1, 2, 3, 4, 5, 7, 9, 13, 17, 37, 50})
            for (i64 k : {0, 1, 7, 8, 15, 16, 17, 33}) {
              check<double, 8>(r, f, with_beta, m, n, k, 1.5, -0.625, ++seed);
              if (HasFatalFailure()) return;
            }
  }
}

// Single: the tails m mod 16 around 8, 16-row blocks, depths across the
// 16-step lanes and the 32-step threshold.
TEST(SmallLanes, SingleKernelsMatchTheModel) {
  const auto rs = rows<float>();
  if (rs.empty()) GTEST_SKIP() << "no row runs in this build";
  for (const auto& r : rs) {
    std::uint64_t seed = 21;
    for (form f : {nn, nt, tn, tt})
      for (bool with_beta : {true, false})
        for (i64 m : {1, 5, 8, 9, 12, 15, 17, 24, 33, 48, 63, 72, 100, 137})
          for (i64 n : {1, 2, 3, 6, 7, 11, 13, 40, 70})
            for (i64 k : {0, 1, 17, 31, 32, 45}) {
              check<float, 16>(r, f, with_beta, m, n, k, 0.75f, -1.25f, ++seed);
              if (HasFatalFailure()) return;
            }
  }
}

// alpha 0 still multiplies: an infinity in row 2 of op(A) turns row 2 of C
// into NaN; beta 0 in the kernels with beta still reads C (a NaN stays).
template <class T> void zero_alpha_and_beta(const lanes_row<T>& r) {
  for (form f : {nn, nt, tn, tt}) {
    const i64 m = 5, n = 6, k = 17;
    problem<T> p = make<T>(f, m, n, k, 5);
    for (i64 q = 0; q < k; ++q)
      (f == nn || f == nt ? p.a[2 + q * p.lda] : p.a[q + 2 * p.lda]) =
          std::numeric_limits<T>::infinity();
    p.c[4 + 3 * p.ldc] = std::numeric_limits<T>::quiet_NaN();
    call(r, f, true, m, n, k, p.a.data(), p.lda, T(0), p.b.data(), p.ldb, T(0), p.c.data(),
         p.ldc);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        const T x = p.c[i + j * p.ldc];
        if (i == 2 || (i == 4 && j == 3))
          EXPECT_TRUE(std::isnan(x)) << r.name << ' ' << kForm[f] << ' ' << i << ',' << j;
        else
          EXPECT_EQ(x, T(0)) << r.name << ' ' << kForm[f] << ' ' << i << ',' << j;
      }
  }
}

TEST(SmallLanes, ZeroAlphaAndBetaAreNotTested) {
  const auto rd = rows<double>();
  const auto rf = rows<float>();
  if (rd.empty() && rf.empty()) GTEST_SKIP() << "no row runs in this build";
  for (const auto& r : rd) zero_alpha_and_beta(r);
  for (const auto& r : rf) zero_alpha_and_beta(r);
}

TEST(SmallLanes, Permits) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  struct row {
    int ta, tb;
    i64 m, n, k;
    int want;
  };
  const row drows[] = {
      {0, 0, 100, 100, 100, 1}, {0, 1, 100, 100, 100, 1}, {1, 1, 100, 100, 100, 1},
      {1, 0, 100, 100, 100, 0}, {0, 0, 100, 100, 101, 0}, {0, 1, 100, 101, 100, 0},
      {1, 1, 101, 100, 100, 0}, {1, 0, 40, 30, 32, 1},    {1, 0, 40, 30, 31, 0},
      {1, 0, 1201, 1, 32, 0},   {1, 0, 1200, 1, 833, 1},  {1, 0, 1200, 1, 834, 0},
      {2, 0, 40, 30, 32, 1},    {0, 0, 7, 0, 5, 1},       {1, 1, 1, 1, 0, 1},
  };
  const row srows[] = {
      {0, 0, 100, 100, 100, 1}, {0, 1, 100, 100, 100, 1}, {0, 0, 1000001, 1, 1, 0},
      {1, 1, 1000001, 1, 1, 0}, {0, 0, 7, 9, 0, 1},       {1, 0, 40, 30, 32, 1},
      {1, 0, 1201, 1, 32, 0},   {1, 0, 40, 30, 31, 0},    {1, 1, 5, 5, 3, 0},
      {1, 1, 5, 5, 4, 1},       {2, 3, 5, 5, 4, 1},       {1, 1, 1 << 20, 1 << 20, 1 << 20, 0}};
  for (const auto& [name, t] : avx512_tables::here()) {
    for (const row& r : drows) {
      EXPECT_EQ(t->dgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 0.0, __builtin_nan("")),
                r.want)
          << name << " d " << r.ta << r.tb << ' ' << r.m << 'x' << r.n << 'x' << r.k;
      EXPECT_EQ(t->dgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 7.0, 1.0), r.want)
          << name << " d " << r.ta << r.tb << ' ' << r.m << 'x' << r.n << 'x' << r.k;
    }
    for (const row& r : srows)
      EXPECT_EQ(t->sgemm_small_matrix_permit(r.ta, r.tb, r.m, r.n, r.k, 0.0f, __builtin_nanf("")),
                r.want)
          << name << " s " << r.ta << r.tb << ' ' << r.m << 'x' << r.n << 'x' << r.k;
  }
}

}  // namespace
