// The LU family: row interchanges against a sequential model, the
// factorizations through the residual of P A = L U at the block edges, zero,
// NaN and infinite pivots, the solves through their residuals, and the
// argument checks of the entry points.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "include/public/tesmira.h"
#include "interface/frame.h"
#include "lapack/getrf_parallel.h"
#include "lapack/lapack.h"
#include "runtime/target_table.h"
#include "l1_entry_support.h"
#include "support/emulated_run.h"
#include "support/xerbla_reports.h"

extern "C" {
int dgetrf_(const int*, const int*, double*, const int*, int*, int*);
int dgetf2_(const int*, const int*, double*, const int*, int*, int*);
int dgetrs_(const char*, const int*, const int*, const double*, const int*,
            const int*, double*, const int*, int*);
int dgesv_(const int*, const int*, double*, const int*, int*, double*,
           const int*, int*);
int slaswp_(const int*, float*, const int*, const int*, const int*, const int*,
            const int*);
int dlaswp_(const int*, double*, const int*, const int*, const int*,
            const int*, const int*);
int zlaswp_(const int*, void*, const int*, const int*, const int*, const int*,
            const int*);
}

namespace {

using i64 = std::int64_t;

using l1test::scoped_threads;

std::vector<double> random_matrix(i64 cols, i64 ld, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> a(static_cast<size_t>(ld * cols));
  for (auto& v : a) v = d(g);
  return a;
}

// Sequential model of the interchanges of rows k1..k2 with increment incx.
template <class T>
void model_swaps(i64 n, T* a, i64 lda, i64 k1, i64 k2, const int* ipiv,
                 i64 incx) {
  const i64 step = std::abs(incx);
  auto one = [&](i64 k) {
    const i64 p = ipiv[(k1 - 1) + (k - k1) * step];
    for (i64 j = 0; j < n; ++j) std::swap(a[k - 1 + j * lda], a[p - 1 + j * lda]);
  };
  if (incx > 0)
    for (i64 k = k1; k <= k2; ++k) one(k);
  else
    for (i64 k = k2; k >= k1; --k) one(k);
}

// ||P A - L U||_1 / (n ||A||_1 eps) of a factorization of the m x n matrix
// a0 (leading dimension lda) left in lu with pivots ipiv.
double lu_residual(i64 m, i64 n, const std::vector<double>& a0,
                   const std::vector<double>& lu, i64 lda,
                   const std::vector<int>& ipiv) {
  const i64 mn = std::min(m, n);
  std::vector<double> pa(a0);
  for (i64 j = 0; j < mn; ++j)
    for (i64 c = 0; c < n; ++c)
      std::swap(pa[j + c * lda], pa[ipiv[j] - 1 + c * lda]);
  double worst = 0, norm = 0;
  for (i64 c = 0; c < n; ++c) {
    double col = 0, anorm = 0;
    for (i64 r = 0; r < m; ++r) {
      double s = 0;
      const i64 top = std::min({r, c, mn - 1});
      for (i64 k = 0; k <= top; ++k) {
        const double l = k == r ? 1.0 : lu[r + k * lda];
        s += l * lu[k + c * lda];
      }
      col += std::fabs(pa[r + c * lda] - s);
      anorm += std::fabs(a0[r + c * lda]);
    }
    worst = std::max(worst, col);
    norm = std::max(norm, anorm);
  }
  if (norm == 0) return worst == 0 ? 0 : INFINITY;
  return worst / (double(std::max(m, n)) * norm *
                  std::numeric_limits<double>::epsilon());
}

int call_getrf(bool unblocked, int m, int n, double* a, int lda, int* ipiv) {
  int info = -99;
  (unblocked ? dgetf2_ : dgetrf_)(&m, &n, a, &lda, ipiv, &info);
  return info;
}

// ---------------------------------------------------------------------------
// Row interchanges.

TEST(Laswp, MatchesSequentialInterchangesForEveryShapeAndDirection) {
  std::mt19937 g(7);
  const i64 rows = 12, lda = 14;
  for (int n = 1; n <= 9; ++n)
    for (int k1 : {1, 3})
      for (int count : {1, 2, 5, 6})
        for (int incx : {1, -1, 2, -2}) {
          const int k2 = k1 + count - 1;
          std::vector<int> ipiv(40);
          // Pivots naming the row itself, its neighbour, rows above, rows
          // below and the same row twice.
          for (auto& p : ipiv) p = 1 + int(g() % rows);
          ipiv[(k1 - 1)] = k1;
          if (count > 1) ipiv[(k1 - 1) + std::abs(incx)] = k1;
          std::vector<double> a(lda * n), want;
          for (i64 i = 0; i < lda * n; ++i) a[i] = double(i);
          want = a;
          model_swaps<double>(n, want.data(), lda, k1, k2, ipiv.data(), incx);
          int ldai = lda;
          dlaswp_(&n, a.data(), &ldai, &k1, &k2, ipiv.data(), &incx);
          ASSERT_EQ(a, want) << "n " << n << " k1 " << k1 << " count " << count
                             << " incx " << incx;
        }
}

TEST(Laswp, PlusThenMinusRestoresAndQuickReturnsTouchNothing) {
  const int n = 7, lda = 10, k1 = 2, k2 = 9;
  std::vector<int> ipiv = {1, 5, 2, 10, 10, 3, 4, 9, 2, 1};
  std::vector<float> a(lda * n);
  for (int i = 0; i < lda * n; ++i) a[i] = float(i);
  const std::vector<float> a0 = a;
  int plus = 1, minus = -1;
  slaswp_(&n, a.data(), &lda, &k1, &k2, ipiv.data(), &plus);
  EXPECT_NE(a, a0);
  slaswp_(&n, a.data(), &lda, &k1, &k2, ipiv.data(), &minus);
  EXPECT_EQ(a, a0);

  // incx 0, n <= 0 and k2 < k1 change nothing (pivots that would write far
  // outside the matrix show any read).
  std::vector<int> wild(10, 1 << 20);
  int zero = 0, none = 0, neg = -3, lo = 5, hi = 4;
  slaswp_(&n, a.data(), &lda, &k1, &k2, wild.data(), &zero);
  slaswp_(&none, a.data(), &lda, &k1, &k2, wild.data(), &plus);
  slaswp_(&neg, a.data(), &lda, &k1, &k2, wild.data(), &plus);
  slaswp_(&n, a.data(), &lda, &lo, &hi, wild.data(), &plus);
  EXPECT_EQ(a, a0);
}

TEST(Laswp, ComplexElementsMoveWholeAndThreadsGiveTheSerialResult) {
  const int lda = 6, k1 = 1, k2 = 6;
  std::vector<int> ipiv = {3, 3, 6, 4, 6, 6};
  for (int n : {1, 3, 17, 12000}) {
    std::vector<std::complex<double>> a(lda * n), want;
    for (int i = 0; i < lda * n; ++i) a[i] = {double(i), -double(i) - 0.5};
    want = a;
    model_swaps(n, want.data(), lda, k1, k2, ipiv.data(), 1);
    for (int threads : {1, 4}) {
      scoped_threads t(threads);
      auto b = a;
      int inc = 1;
      zlaswp_(&n, b.data(), &lda, &k1, &k2, ipiv.data(), &inc);
      EXPECT_EQ(b, want) << "n " << n << " threads " << threads;
    }
  }
}

// The interchanges of the LU drivers' final pass, as moves of whole rows,
// give what the interchanges one after the other give: real and complex
// elements, pivots on the row itself, on one row many times and on the
// last row, a first row past 1; and where the scratch is too small, the
// interchanges too few for the rows they reach or the columns too few, the
// plain interchanges give it, as they do in the blocks of columns that the
// rows of U take.
template <class T, class R, int C>
void check_row_moves() {
  struct row {
    int n, k1, k2, m;
    i64 room;
  };
  const i64 big = i64(1) << 20;
  const std::vector<row> rows = {{40, 1, 200, 200, big},  {17, 5, 130, 160, big},
                                 {40, 1, 200, 200, 64},   {40, 1, 20, 200, big},
                                 {3, 1, 200, 200, big}};
  std::mt19937 g(11);
  for (const row& r : rows) {
    const i64 lda = r.m + 3;
    std::vector<int> ipiv(r.m);
    for (int k = r.k1; k <= r.k2; ++k) ipiv[k - 1] = k + int(g() % (r.m - k + 1));
    ipiv[r.k1 - 1] = r.k1;
    ipiv[r.k1] = r.m;
    for (int k = r.k1 + 2; k < r.k1 + 9; ++k) ipiv[k - 1] = r.k1 + 40;
    std::vector<T> a(lda * r.n);
    for (i64 i = 0; i < lda * r.n; ++i) a[i] = T(R(i));
    std::vector<T> want = a;
    model_swaps<T>(r.n, want.data(), lda, r.k1, r.k2, ipiv.data(), 1);
    std::vector<char> scratch(r.room);
    tesmira::lapack::interchange_columns<R, C>(r.n, r.k1, r.k2, reinterpret_cast<R*>(a.data()),
                                               lda, ipiv.data(), scratch.data(), r.room);
    EXPECT_EQ(a, want) << "n " << r.n << " rows " << r.k1 << ".." << r.k2 << " of " << r.m
                       << " room " << r.room;
    // The rows of U take the interchanges in blocks of lu_top_swap_block
    // columns, a last block narrower.
    std::vector<T> b(lda * r.n);
    for (i64 i = 0; i < lda * r.n; ++i) b[i] = T(R(i));
    tesmira::lapack::interchange_block<R, C, tesmira::lapack::lu_top_swap_block>(
        r.n, r.k1, r.k2, reinterpret_cast<R*>(b.data()), lda, ipiv.data());
    EXPECT_EQ(b, want) << "blocks: n " << r.n << " rows " << r.k1 << ".." << r.k2;
  }
}

TEST(Laswp, RowMovesGiveTheSequentialInterchanges) {
  check_row_moves<double, double, 1>();
  check_row_moves<std::complex<float>, float, 2>();
}

// ---------------------------------------------------------------------------
// Factorizations.

struct shape {
  int m, n;
};

// Edges of the panel rule (4 u + 1 unblocked, halving, Q-wide panels) and of
// the column and row blocks, square, tall and wide.
// The table through current_table(), which selects one at first use: in
// block_edge_tests, which does not link the load-time selection, a test run
// on its own comes before any.
std::vector<shape> edge_shapes() {
  const tesmira::target_table* t = tesmira::current_table();
  const int u = t->dgemm_unroll_n, q = t->dgemm_block_k, p = t->dgemm_block_m;
  return {{1, 1},         {1, 9},         {9, 1},         {4 * u + 1, 4 * u + 1},
          {4 * u + 2, 4 * u + 2},         {q - 1, q - 1}, {q + 1, q + 1},
          {2 * q + 3, 2 * q + 3},         {p + 5, 40},    {700, 90},
          {60, 900},      {q + 7, 3 * q}, {37, 5}};
}

TEST(Getrf, FactorsSatisfyPAEqualsLUAtBlockEdges) {
  for (bool unblocked : {false, true})
    for (const shape& s : edge_shapes()) {
      const int lda = s.m + 3;
      auto a0 = random_matrix(s.n, lda, unsigned(s.m * 131 + s.n));
      auto lu = a0;
      std::vector<int> ipiv(std::min(s.m, s.n) + 1, -7);
      ASSERT_EQ(call_getrf(unblocked, s.m, s.n, lu.data(), lda, ipiv.data()), 0);
      EXPECT_EQ(ipiv.back(), -7) << "an entry past min(m, n) was written";
      for (int r = s.m; r < lda; ++r)
        for (int c = 0; c < s.n; ++c)
          ASSERT_EQ(lu[r + c * lda], a0[r + c * lda]) << "padding row written";
      EXPECT_LT(lu_residual(s.m, s.n, a0, lu, lda, ipiv), 30.0)
          << (unblocked ? "getf2 " : "getrf ") << s.m << " x " << s.n;
    }
}

TEST(Getrf, SmallMatricesFactorUnblockedWithIdenticalResults) {
  const int u = tesmira::current_table()->dgemm_unroll_n, n = 4 * u + 1, lda = n;
  auto a = random_matrix(n, lda, 3);
  auto b = a;
  std::vector<int> pa(n), pb(n);
  ASSERT_EQ(call_getrf(false, n, n, a.data(), lda, pa.data()), 0);
  ASSERT_EQ(call_getrf(true, n, n, b.data(), lda, pb.data()), 0);
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(a, b);
}

TEST(Getrf, FirstZeroPivotIsReportedAndTheRestIsFactorized) {
  // Zero columns give exactly-zero pivots; the first one counts, wherever
  // it lies in the recursion, and the factors still satisfy P A = L U.
  const int q = tesmira::current_table()->dgemm_block_k;
  struct singular {
    int n;
    std::vector<int> zero_columns;
  };
  for (const singular& c : std::vector<singular>{
           {50, {0}}, {50, {13, 40}}, {2 * q + 40, {q + 20, q + 30, 2 * q + 5}},
           {3, {0, 1, 2}}}) {
    for (bool unblocked : {false, true}) {
      const int n = c.n, lda = n;
      auto a0 = random_matrix(n, lda, unsigned(n));
      for (int z : c.zero_columns)
        for (int r = 0; r < n; ++r) a0[r + z * lda] = 0;
      auto lu = a0;
      std::vector<int> ipiv(n);
      EXPECT_EQ(call_getrf(unblocked, n, n, lu.data(), lda, ipiv.data()),
                c.zero_columns[0] + 1);
      EXPECT_LT(lu_residual(n, n, a0, lu, lda, ipiv), 30.0);
      if (c.n == 3)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(ipiv[j], j + 1);
    }
  }
}

TEST(Getrf, NaNAndInfinityStayVisible) {
  for (bool unblocked : {false, true}) {
    // An infinite pivot: its reciprocal is zero, yet the infinity below it
    // must turn into NaN (Inf * 0), not into a stored zero.
    const int n = 3, lda = 3;
    std::vector<double> a = {INFINITY, 5.0, INFINITY, 1, 2, 3, 4, 5, 7};
    std::vector<int> ipiv(n);
    EXPECT_EQ(call_getrf(unblocked, n, n, a.data(), lda, ipiv.data()), 0);
    EXPECT_EQ(ipiv[0], 1);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_TRUE(std::isnan(a[2]));

    // A NaN in a large matrix reaches the factors and is no zero pivot.
    const int m = 200;
    auto b = random_matrix(m, m, 11);
    b[5 + 7 * m] = NAN;
    std::vector<int> pb(m);
    EXPECT_EQ(call_getrf(unblocked, m, m, b.data(), m, pb.data()), 0);
    EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](double v) { return std::isnan(v); }));
  }
}

// ---------------------------------------------------------------------------
// The threaded factorization.

// The threaded LU driver on `threads` threads, whatever count dgetrf_ would
// choose for the work.
int getrf_on_threads(int m, int n, double* a, int lda, int* ipiv, int threads) {
  tesmira::level3_workspace<tesmira::prec_d> work(tesmira::current_table(), "DGETRF");
  tesmira::driver_args args{};
  args.a = a;
  args.c = ipiv;
  args.m = m;
  args.n = n;
  args.lda = lda;
  args.num_threads = threads;
  return dgetrf_parallel(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

// Factorizes an m x n random matrix (with zero columns) through dgetrf_ (one
// thread) or the threaded driver on `threads` threads and checks INFO and the
// residual; true when both hold.
bool factor_and_check(int m, int n, std::vector<int> zero_columns, unsigned seed,
                      std::string* why, int threads = 1) {
  const int lda = m + 1;
  auto a0 = random_matrix(n, lda, seed);
  for (int z : zero_columns)
    for (int r = 0; r < m; ++r) a0[r + z * lda] = 0;
  auto lu = a0;
  std::vector<int> ipiv(std::min(m, n));
  const int info = threads > 1 ? getrf_on_threads(m, n, lu.data(), lda, ipiv.data(), threads)
                                : call_getrf(false, m, n, lu.data(), lda, ipiv.data());
  const int want = zero_columns.empty() ? 0 : zero_columns[0] + 1;
  const double res = lu_residual(m, n, a0, lu, lda, ipiv);
  if (info == want && res < 30.0) return true;
  *why = std::to_string(m) + " x " + std::to_string(n) + ": info " +
         std::to_string(info) + " (want " + std::to_string(want) +
         "), residual " + std::to_string(res);
  return false;
}

// The column chunks of a step: they cover the columns once, in order, in
// whole unroll widths (only the last may be narrower), never widen, and stay
// within the room given, also when the room is what bounds them.
TEST(GetrfThreads, StepChunksCoverTheColumnsInNarrowingWholeWidths) {
  struct row {
    std::int64_t c0, c1, threads, u, room;
  };
  const row rows[] = {{272, 4000, 15, 2, 96}, {10, 4000, 15, 4, 96}, {0, 30000, 2, 2, 96},
                      {50, 60, 15, 2, 96},    {0, 9999, 8, 4, 5},    {3, 1000, 16, 8, 1}};
  for (const row& r : rows) {
    std::vector<tesmira::index_range> cols(r.room);
    const std::int64_t n =
        tesmira::lapack::lu_cut_chunks(r.c0, r.c1, r.threads, r.u, cols.data(), r.room);
    SCOPED_TRACE(std::to_string(r.c0) + ".." + std::to_string(r.c1) + " on " +
                 std::to_string(r.threads) + ", room " + std::to_string(r.room));
    ASSERT_GE(n, 1);
    ASSERT_LE(n, r.room);
    std::int64_t at = r.c0, last = r.c1 - r.c0;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t w = cols[i].end - cols[i].begin;
      EXPECT_EQ(cols[i].begin, at) << i;
      EXPECT_GT(w, 0) << i;
      if (i + 1 < n) {
        EXPECT_EQ(w % r.u, 0) << i;
        EXPECT_LE(w, last) << i;
      }
      last = w;
      at = cols[i].end;
    }
    EXPECT_EQ(at, r.c1);
  }
}

// The chunks of a flow step whose first columns are the next panel's: the
// chunks of lu_cut_chunks that reach into those columns split into ones of
// the narrow width from their own first column (only the last of each
// keeps the rest), every narrow chunk inside the chunk it came from, the
// other chunks as they were; with too little room, the chunks unsplit.
TEST(GetrfThreads, StepChunksSplitTheNextPanelsColumnsInsideTheirChunks) {
  struct row {
    std::int64_t c0, ahead, c1, threads, u, w, room;
  };
  const row rows[] = {{272, 408, 4000, 15, 8, 24, 96}, {100, 236, 4000, 15, 4, 24, 96},
                      {50, 80, 60, 15, 2, 6, 96},      {0, 0, 500, 4, 4, 12, 96},
                      {3000, 3032, 3200, 15, 8, 24, 96}, {0, 256, 9999, 8, 4, 12, 5},
                      {0, 96, 30000, 2, 2, 6, 96}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.c0) + ".." + std::to_string(r.ahead) + ".." +
                 std::to_string(r.c1) + " on " + std::to_string(r.threads) + ", room " +
                 std::to_string(r.room));
    std::vector<tesmira::index_range> whole(r.room), cols(r.room);
    const std::int64_t nw =
        tesmira::lapack::lu_cut_chunks(r.c0, r.c1, r.threads, r.u, whole.data(), r.room);
    const std::int64_t n = tesmira::lapack::lu_cut_step_chunks(
        r.c0, r.ahead, r.c1, r.threads, r.u, r.w, cols.data(), r.room);
    ASSERT_GE(n, nw);
    ASSERT_LE(n, r.room);
    std::int64_t at = r.c0, j = 0;
    bool split = false;
    for (std::int64_t i = 0; i < n; ++i) {
      EXPECT_EQ(cols[i].begin, at) << i;
      while (j < nw && whole[j].end <= cols[i].begin) ++j;
      ASSERT_LT(j, nw) << i;
      const tesmira::index_range from = whole[j];
      EXPECT_LE(cols[i].end, from.end) << i;
      EXPECT_EQ((cols[i].begin - from.begin) % r.w, 0) << i;
      if (cols[i].end < from.end) {
        // A narrow chunk: of the next panel's columns, the full width.
        split = true;
        EXPECT_LT(cols[i].begin, r.ahead) << i;
        EXPECT_EQ(cols[i].end - cols[i].begin, r.w) << i;
      } else if (cols[i].begin == from.begin) {
        EXPECT_EQ(cols[i].end, from.end) << i;
      }
      at = cols[i].end;
    }
    EXPECT_EQ(at, r.c1);
    // Split where the next panel's columns are wider than a narrow chunk
    // in a wider chunk and the room holds the narrow ones.
    const bool want = r.ahead > r.c0 && whole[0].end - whole[0].begin > r.w &&
                      nw + (r.ahead - r.c0) / r.w + 1 <= r.room;
    EXPECT_EQ(split, want);
    if (!split) {
      ASSERT_EQ(n, nw);
      for (std::int64_t i = 0; i < n; ++i) {
        EXPECT_EQ(cols[i].begin, whole[i].begin) << i;
        EXPECT_EQ(cols[i].end, whole[i].end) << i;
      }
    }
  }
}

// The panels of a threaded factorization: they cover min(m, n) once, in
// whole unroll widths (only the last may be narrower), within the widest
// the rule gives; the first is the narrowest panel and the first ones ramp
// up, each at most twice the columns before it. A scale above one widens
// them, never past Q: at every column each is at least as wide as the
// unscaled rule's.
TEST(GetrfThreads, PanelsRampUpAndStayWithinTheWidest) {
  struct row {
    std::int64_t m, n, threads, u, q;
    double scale = 1;
  };
  const row rows[] = {{4000, 4000, 15, 2, 384},     {4000, 4000, 15, 4, 320},
                      {700, 200, 4, 2, 384},        {110, 1000, 16, 8, 256},
                      {30000, 30000, 2, 4, 256},    {4000, 4000, 15, 2, 384, 1.5},
                      {4000, 4000, 15, 4, 128, 2.0}, {1999, 3000, 7, 2, 384, 1.5}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.m) + " x " + std::to_string(r.n) + " on " +
                 std::to_string(r.threads) + ", scale " + std::to_string(r.scale));
    const std::int64_t mn = std::min(r.m, r.n);
    const std::int64_t widest = tesmira::lapack::lu_panel(r.n, r.threads, r.u, r.q, r.scale);
    const tesmira::lapack::lu_panels panels{r.n, mn, r.threads, r.u, r.q, widest, r.scale};
    const std::int64_t plain = tesmira::lapack::lu_panel(r.n, r.threads, r.u, r.q);
    const tesmira::lapack::lu_panels unscaled{r.n, mn, r.threads, r.u, r.q, plain};
    EXPECT_LE(widest, r.q);
    if (r.scale > 1 && plain < r.q) EXPECT_GT(widest, plain);
    const std::int64_t lo = tesmira::lapack::lu_panel_min_of(r.u);
    std::int64_t at = 0;
    for (int i = 0; at < mn; ++i) {
      const std::int64_t w = panels.width_at(at);
      ASSERT_GT(w, 0) << at;
      EXPECT_LE(w, widest) << at;
      EXPECT_GE(w, unscaled.width_at(at)) << at;
      if (at + w < mn) EXPECT_EQ(w % r.u, 0) << at;
      if (i == 0) EXPECT_EQ(w, std::min(lo, mn));
      if (i > 0) EXPECT_LE(w, 2 * at) << at;
      at += w;
    }
    EXPECT_EQ(at, mn);
    EXPECT_LE(panels.width_at(mn), 0);
  }
}

// The band's row pieces: whole unroll_m heights (or whole row blocks), at
// most a row block; they cover the rows once, in order, each inside one row
// block of P, the block it names, so that its packed rows lie at its offset
// in that block's packed copy.
TEST(GetrfThreads, BandPiecesCoverTheRowsInsideTheirRowBlocks) {
  struct row {
    std::int64_t rows, p, threads, um;
  };
  const row rows[] = {{3864, 192, 15, 16}, {3864, 640, 15, 16}, {100, 192, 15, 16},
                      {1000, 96, 2, 8},    {4000, 640, 16, 4},  {17, 192, 15, 16}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.rows) + " rows, P " + std::to_string(r.p) + ", " +
                 std::to_string(r.threads) + " threads");
    const std::int64_t piece = tesmira::lapack::lu_band_piece(r.rows, r.p, r.threads, r.um);
    ASSERT_GT(piece, 0);
    ASSERT_LE(piece, r.p);
    EXPECT_TRUE(piece % r.um == 0 || piece == r.p) << piece;
    const std::int64_t n = tesmira::lapack::lu_piece_count(r.rows, r.p, piece);
    std::int64_t at = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const auto q = tesmira::lapack::lu_piece_rows(i, r.rows, r.p, piece);
      EXPECT_EQ(q.r0, at) << i;
      EXPECT_GT(q.r1, q.r0) << i;
      EXPECT_EQ(q.block, q.r0 / r.p) << i;
      EXPECT_LE(q.r1, (q.block + 1) * r.p) << i;
      EXPECT_EQ((q.r0 - q.block * r.p) % r.um, 0) << i;
      at = q.r1;
    }
    EXPECT_EQ(at, r.rows);
  }
}

TEST(GetrfThreads, EveryThreadCountFactorsEveryShape) {
  struct row {
    int m, n;
    std::vector<int> zeros;
  };
  const std::vector<row> rows = {
      {400, 400, {}}, {700, 200, {}}, {110, 1000, {}}, {500, 500, {300, 420}}};
  const tesmira_test::hang_guard guard(240);
  for (int threads = 1; threads <= 16; ++threads) {
    scoped_threads th(threads);
    for (const row& r : rows) {
      std::string why;
      EXPECT_TRUE(factor_and_check(r.m, r.n, r.zeros, unsigned(threads), &why, threads))
          << threads << " threads, " << why;
    }
  }
}

// Runs a job's entries one after another, the last first: whichever entry
// runs first claims every chunk, so the rows of L are packed, and the chunks
// run, by other threads than in a pooled run.
void last_first(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = n - 1; i >= 0; --i) dispatch(i, static_cast<char*>(entries) + i * size);
}

TEST(GetrfThreads, SameBitsWhoeverRunsTheChunks) {
  struct row {
    int m, n, threads;
  };
  for (const row r : {row{900, 900, 8}, row{1200, 500, 15}, row{400, 1100, 4}}) {
    const int lda = r.m + 3;
    const auto a0 = random_matrix(r.n, lda, unsigned(r.m + r.n));
    auto pooled = a0, called = a0;
    std::vector<int> pooled_ipiv(std::min(r.m, r.n)), called_ipiv(pooled_ipiv.size());
    scoped_threads th(r.threads);
    const int pooled_info =
        getrf_on_threads(r.m, r.n, pooled.data(), lda, pooled_ipiv.data(), r.threads);
    tesmira_set_threads_callback_function(&last_first);
    const int called_info =
        getrf_on_threads(r.m, r.n, called.data(), lda, called_ipiv.data(), r.threads);
    tesmira_set_threads_callback_function(nullptr);
    // Without the shared rows of L (their area could not be had): every
    // chunk packs its own, and the calling thread updates the band.
    auto unshared = a0;
    std::vector<int> unshared_ipiv(pooled_ipiv.size());
    tesmira::lapack::lu_shared_area_refused = true;
    const int unshared_info =
        getrf_on_threads(r.m, r.n, unshared.data(), lda, unshared_ipiv.data(), r.threads);
    tesmira::lapack::lu_shared_area_refused = false;
    EXPECT_EQ(pooled_info, called_info);
    EXPECT_EQ(pooled_ipiv, called_ipiv) << r.m << " x " << r.n;
    EXPECT_EQ(pooled, called) << r.m << " x " << r.n;
    EXPECT_EQ(pooled_info, unshared_info);
    EXPECT_EQ(pooled_ipiv, unshared_ipiv) << r.m << " x " << r.n;
    EXPECT_EQ(pooled, unshared) << r.m << " x " << r.n;
    std::string why;
    EXPECT_TRUE(factor_and_check(r.m, r.n, {}, 7, &why, r.threads)) << why;
  }
}

TEST(GetrfThreads, ConcurrentApplicationThreadsAllFinish) {
  scoped_threads th(8);
  for (int callers : {2, 4}) {
    const tesmira_test::hang_guard guard(240);
    std::vector<std::thread> pool;
    std::vector<std::string> why(callers);
    std::vector<int> ok(callers, 0);
    for (int c = 0; c < callers; ++c)
      pool.emplace_back([&, c] {
        int good = 0;
        for (int rep = 0; rep < 4; ++rep)
          good += factor_and_check(600 + 37 * c, 620, {}, unsigned(c * 10 + rep), &why[c], 8);
        ok[c] = good;
      });
    for (auto& p : pool) p.join();
    for (int c = 0; c < callers; ++c) EXPECT_EQ(ok[c], 4) << why[c];
  }
}

TEST(GetrfThreads, WideMatrixOnTwoThreadsFitsThePackingAreas) {
  // Far more columns right of each panel than one column block of packed U
  // holds: the workers' parts go in blocks that fit their areas.
  scoped_threads th(2);
  std::string why;
  const tesmira_test::hang_guard guard(240);
  EXPECT_TRUE(factor_and_check(100, 30000, {}, 9, &why)) << why;
}

void* factor_on_small_stack(void* arg) {
  auto* why = static_cast<std::string*>(arg);
  if (!factor_and_check(500, 500, {}, 21, why, tesmira_get_num_threads())) return arg;
  return nullptr;
}

TEST(GetrfThreads, RunsOnA256KiBStack) {
  for (int threads : {1, 4}) {
    scoped_threads th(threads);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t id;
    std::string why;
    ASSERT_EQ(pthread_create(&id, &attr, &factor_on_small_stack, &why), 0);
    void* result = nullptr;
    pthread_join(id, &result);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(result, nullptr) << threads << " threads: " << why;
  }
}

// ---------------------------------------------------------------------------
// Solves.

// ||op(A) X - B||_1 / (n ||A||_1 ||X||_1 eps).
double solve_residual(char trans, int n, int nrhs, const std::vector<double>& a,
                      int lda, const std::vector<double>& x,
                      const std::vector<double>& b, int ldb) {
  double worst = 0, anorm = 0, xnorm = 0;
  for (int c = 0; c < n; ++c) {
    double s = 0;
    for (int r = 0; r < n; ++r) s += std::fabs(a[r + c * lda]);
    anorm = std::max(anorm, s);
  }
  const bool t = trans != 'N';
  for (int k = 0; k < nrhs; ++k) {
    double col = 0, xs = 0;
    for (int r = 0; r < n; ++r) {
      double s = 0;
      for (int c = 0; c < n; ++c)
        s += (t ? a[c + r * lda] : a[r + c * lda]) * x[c + k * ldb];
      col += std::fabs(s - b[r + k * ldb]);
      xs += std::fabs(x[r + k * ldb]);
    }
    worst = std::max(worst, col);
    xnorm = std::max(xnorm, xs);
  }
  return worst / (n * anorm * xnorm * std::numeric_limits<double>::epsilon());
}

TEST(Getrs, SolvesBothTranspositionsForOneAndManyRightHandSides) {
  for (int threads : {1, 4})
    for (int n : {1, 7, 150, 300})
      for (int nrhs : {1, 2, 37})
        for (char trans : {'N', 'T', 'c'}) {
          scoped_threads th(threads);
          const int lda = n + 1, ldb = n + 2;
          auto a = random_matrix(n, lda, unsigned(n + nrhs));
          auto lu = a;
          std::vector<int> ipiv(n);
          ASSERT_EQ(call_getrf(false, n, n, lu.data(), lda, ipiv.data()), 0);
          auto b = random_matrix(nrhs, ldb, unsigned(n * 3 + nrhs));
          auto x = b;
          int info = -99;
          dgetrs_(&trans, &n, &nrhs, lu.data(), &lda, ipiv.data(), x.data(), &ldb,
                  &info);
          ASSERT_EQ(info, 0);
          const char op = trans == 'N' ? 'N' : 'T';
          EXPECT_LT(solve_residual(op, n, nrhs, a, lda, x, b, ldb), 30.0)
              << "trans " << trans << " n " << n << " nrhs " << nrhs
              << " threads " << threads;
        }
}

TEST(Gesv, SolvesAndLeavesBUntouchedWhenSingular) {
  for (int threads : {1, 4})
    for (int nrhs : {1, 60}) {
      scoped_threads th(threads);
      const int n = 260, lda = n, ldb = n;
      auto a = random_matrix(n, lda, 5);
      auto lu = a;
      auto b = random_matrix(nrhs, ldb, 6);
      auto x = b;
      std::vector<int> ipiv(n);
      int info = -99;
      dgesv_(&n, &nrhs, lu.data(), &lda, ipiv.data(), x.data(), &ldb, &info);
      ASSERT_EQ(info, 0);
      EXPECT_LT(solve_residual('N', n, nrhs, a, lda, x, b, ldb), 30.0);

      for (int r = 0; r < n; ++r) a[r + 9 * lda] = 0;
      x = b;
      dgesv_(&n, &nrhs, a.data(), &lda, ipiv.data(), x.data(), &ldb, &info);
      EXPECT_EQ(info, 10);
      EXPECT_EQ(x, b);
    }
}

// ---------------------------------------------------------------------------
// Argument checks.

std::string trimmed(const std::string& s) {
  return s.substr(s.find_first_not_of(' '));
}

TEST(LuEntries, ReportTheLowestBadArgumentAndReturnEarlyOnEmptyProblems) {
  double a[4] = {1, 2, 3, 4}, b[2] = {1, 1};
  int ipiv[2] = {-5, -5};
  struct case_row {
    const char* routine;
    int m, n, lda, ldb;  // getrs/gesv: m = N, n = NRHS
    char trans;
    int want;
  };
  const case_row rows[] = {
      {"DGETRF", 0, 2, 0, 0, 'N', 4},  {"DGETRF", -1, 2, 0, 0, 'N', 1},
      {"DGETRF", 2, -1, 2, 0, 'N', 2}, {"DGETF2", 0, 2, 0, 0, 'N', 4},
      {"DGETF2", -1, -1, 0, 0, 'N', 1},
      {"DGETRS", -1, 1, 1, 1, 'X', 1}, {"DGETRS", 2, -1, 2, 1, 'N', 3},
      {"DGETRS", 2, 1, 1, 2, 'T', 5},  {"DGETRS", 2, 1, 2, 1, 'N', 8},
      {"DGESV", -1, 1, 1, 1, 'N', 1},  {"DGESV", 2, -1, 1, 1, 'N', 2},
      {"DGESV", 2, 1, 1, 1, 'N', 4},   {"DGESV", 2, 1, 2, 1, 'N', 7},
  };
  for (const case_row& c : rows) {
    int info = 0;
    const std::string r = c.routine;
    auto got = naive::xerbla_reports([&] {
      if (r == "DGETRF" || r == "DGETF2")
        (r == "DGETRF" ? dgetrf_ : dgetf2_)(&c.m, &c.n, a, &c.lda, ipiv, &info);
      else if (r == "DGETRS")
        dgetrs_(&c.trans, &c.m, &c.n, a, &c.lda, ipiv, b, &c.ldb, &info);
      else
        dgesv_(&c.m, &c.n, a, &c.lda, ipiv, b, &c.ldb, &info);
    });
    ASSERT_EQ(got.size(), 1u) << r << " expected position " << c.want;
    EXPECT_EQ(trimmed(got[0].first), r);
    EXPECT_EQ(got[0].second, c.want) << r;
    EXPECT_EQ(info, -c.want) << r;
  }
  EXPECT_EQ(a[0], 1);

  // Empty problems: INFO 0, nothing read or written.
  int info = -1, zero = 0, two = 2, one = 1;
  dgetrf_(&zero, &two, a, &one, ipiv, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(ipiv[0], -5);
}

TEST(Gesv, FactorsAWithoutRightHandSides) {
  // NRHS = 0 still factors A as dgetrf_ does, singular or not; B is not
  // touched.
  for (int threads : {1, 4})
    for (bool singular : {false, true}) {
      scoped_threads th(threads);
      const int n = 300, lda = n + 3, ldb = n, zero = 0;
      auto a = random_matrix(n, lda, 7);
      if (singular)
        for (int r = 0; r < n; ++r) a[r + 41 * lda] = 0;
      auto want = a;
      std::vector<int> ipiv(n, -5), want_ipiv(n, -5);
      int info = -99, want_info = -99;
      dgetrf_(&n, &n, want.data(), &lda, want_ipiv.data(), &want_info);
      double b = 7;
      dgesv_(&n, &zero, a.data(), &lda, ipiv.data(), &b, &ldb, &info);
      EXPECT_EQ(info, singular ? 42 : 0) << "threads " << threads;
      EXPECT_EQ(info, want_info);
      EXPECT_EQ(a, want) << "threads " << threads;
      EXPECT_EQ(ipiv, want_ipiv);
      EXPECT_EQ(b, 7);
    }
  // The 2 x 2 singular matrix of rank one: INFO 2.
  double a[4] = {1, 2, 2, 4}, b = 0;
  int ipiv[2] = {-5, -5}, info = -1, two = 2, zero = 0;
  dgesv_(&two, &zero, a, &two, ipiv, &b, &two, &info);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(ipiv[0], 2);
  EXPECT_EQ(ipiv[1], 2);
}

}  // namespace
