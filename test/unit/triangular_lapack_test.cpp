// The library's own Cholesky factorization, product of a triangle with its
// transpose, triangular inverse and triangular solve, through their
// Fortran-style entry points: residuals at the blocking edges on one and on
// several threads, the failure and singularity reports, and the argument
// checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "include/public/tesmira.h"
#include "interface/frame.h"
#include "l1_entry_support.h"
#include "support/xerbla_reports.h"

extern "C" {
int dpotrf_(const char*, const int*, double*, const int*, int*);
int dpotf2_(const char*, const int*, double*, const int*, int*);
int dlauum_(const char*, const int*, double*, const int*, int*);
int dlauu2_(const char*, const int*, double*, const int*, int*);
int dtrtri_(const char*, const char*, const int*, double*, const int*, int*);
int dtrti2_(const char*, const char*, const int*, double*, const int*, int*);
int dtrtrs_(const char*, const char*, const char*, const int*, const int*,
            const double*, const int*, double*, const int*, int*);
}

namespace {

using i64 = std::int64_t;
using l1test::scoped_threads;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double canary = -777.25;

// A column-major n x n matrix with leading dimension n + 3; the three rows
// below it hold canaries.
struct matrix {
  int n, ld;
  std::vector<double> v;
  explicit matrix(int order) : n(order), ld(order + 3), v(size_t(ld) * std::max(order, 1), canary) {}
  double& operator()(int i, int j) { return v[size_t(i) + size_t(j) * ld]; }
  double operator()(int i, int j) const { return v[size_t(i) + size_t(j) * ld]; }
  bool in_triangle(int i, int j, bool upper) const { return upper ? i <= j : i >= j; }
  // Every element outside the stored triangle (the other triangle and the
  // padding rows) still holds the canary.
  bool outside_untouched(bool upper) const {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < ld; ++i)
        if ((i >= n || !in_triangle(i, j, upper)) && v[size_t(i) + size_t(j) * ld] != canary)
          return false;
    return true;
  }
};

// The blocking edges of the current table: around level2_block / 2 (the
// unblocked bottom of the factorization), level2_block, Q and 2Q.
std::vector<int> edge_orders() {
  const tesmira::target_table* t = tesmira::current_table();
  const int q = t->dgemm_block_k, l2 = t->level2_block;
  std::vector<int> n = {1, 2, 3, l2 / 2, l2 / 2 + 1, l2, l2 + 1, q - 1, q, q + 1, 2 * q - 1, 2 * q, 2 * q + 1};
  std::sort(n.begin(), n.end());
  n.erase(std::unique(n.begin(), n.end()), n.end());
  n.erase(std::remove_if(n.begin(), n.end(), [](int x) { return x < 1; }), n.end());
  return n;
}

// A symmetric positive definite matrix (both triangles filled): B B^T / n
// plus the identity.
matrix spd(int n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> b(size_t(n) * n);
  for (auto& x : b) x = d(g);
  matrix a(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += b[i + size_t(k) * n] * b[j + size_t(k) * n];
      a(i, j) = s / n + (i == j ? 1.0 : 0.0);
    }
  return a;
}

// Only the triangle `upper` of `full` is copied; the rest stays canary.
matrix stored(const matrix& full, bool upper) {
  matrix a(full.n);
  for (int j = 0; j < full.n; ++j)
    for (int i = 0; i < full.n; ++i)
      if (a.in_triangle(i, j, upper)) a(i, j) = full(i, j);
  return a;
}

// ||A - U^T U|| or ||A - L L^T|| (1-norm) / (n eps ||A||).
double cholesky_residual(const matrix& full, const matrix& f, bool upper) {
  const int n = full.n;
  double worst = 0, norm = 0;
  for (int j = 0; j < n; ++j) {
    double col = 0, an = 0;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int k = 0; k <= std::min(i, j); ++k)
        s += upper ? f(k, i) * f(k, j) : f(i, k) * f(j, k);
      col += std::fabs(full(i, j) - s);
      an += std::fabs(full(i, j));
    }
    worst = std::max(worst, col);
    norm = std::max(norm, an);
  }
  return worst / (n * eps * norm);
}

int call_uplo(int (*f)(const char*, const int*, double*, const int*, int*),
              char uplo, matrix& a) {
  int info = -99;
  f(&uplo, &a.n, a.v.data(), &a.ld, &info);
  return info;
}

TEST(Cholesky, FactorsAtBlockEdgesOnOneAndSeveralThreads) {
  for (int threads : {1, 4, 16}) {
    scoped_threads th(threads);
    for (int n : edge_orders()) {
      const matrix full = spd(n, unsigned(n));
      for (bool upper : {true, false})
        for (auto f : {dpotrf_, dpotf2_}) {
          if (f == dpotf2_ && threads > 1) continue;
          matrix a = stored(full, upper);
          EXPECT_EQ(call_uplo(f, upper ? 'U' : 'l', a), 0) << n;
          EXPECT_LT(cholesky_residual(full, a, upper), 30.0)
              << "n " << n << (upper ? " upper" : " lower") << ", " << threads << " threads";
          EXPECT_TRUE(a.outside_untouched(upper)) << n;
        }
    }
  }
}

// dpotrf_ takes at most one thread per 250 columns: an order that takes
// four, so that every count from 2 to 16 runs the threaded factorization.
TEST(Cholesky, EveryThreadCountGivesTheOneThreadFactor) {
  const int n = std::max(1037, 2 * tesmira::current_table()->dgemm_block_k + 37);
  const matrix full = spd(n, 5);
  for (bool upper : {true, false}) {
    matrix one = stored(full, upper);
    {
      scoped_threads th(1);
      ASSERT_EQ(call_uplo(dpotrf_, upper ? 'U' : 'L', one), 0);
    }
    for (int threads = 2; threads <= 16; ++threads) {
      scoped_threads th(threads);
      matrix a = stored(full, upper);
      ASSERT_EQ(call_uplo(dpotrf_, upper ? 'U' : 'L', a), 0);
      double diff = 0;
      for (size_t k = 0; k < a.v.size(); ++k) diff = std::max(diff, std::fabs(a.v[k] - one.v[k]));
      EXPECT_LT(diff, 1e3 * eps) << threads << " threads";
    }
  }
}

// A pivot that is zero, negative or NaN is reported at its column, also deep
// inside the recursion; the columns before it are factored.
TEST(Cholesky, ReportsTheFirstPivotThatIsNotPositive) {
  const int q = tesmira::current_table()->dgemm_block_k;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    int n, column;  // 0-based failing column
    double value;
  };
  const row rows[] = {{1, 0, 0.0}, {1, 0, -1.0}, {1, 0, nan}, {5, 2, 0.0},
                      {3 * q + 10, 40, -2.0}, {3 * q + 10, q + 40, -2.0},
                      {3 * q + 10, 2 * q + 3, nan}, {2 * q, 2 * q - 1, 0.0}};
  for (int threads : {1, 8})
    for (const row& r : rows)
      for (bool upper : {true, false})
        for (auto f : {dpotrf_, dpotf2_}) {
          scoped_threads th(threads);
          matrix full(r.n);
          for (int j = 0; j < r.n; ++j)
            for (int i = 0; i < r.n; ++i) full(i, j) = i == j ? 4.0 : (i + j) % 3 == 0 ? 0.01 : 0.0;
          full(r.column, r.column) = r.value;
          matrix a = stored(full, upper);
          const int info = call_uplo(f, upper ? 'U' : 'L', a);
          EXPECT_EQ(info, r.column + 1) << r.n << " " << r.value << " " << threads;
          const double got = a(r.column, r.column);
          EXPECT_TRUE(std::isnan(r.value) ? std::isnan(got) : got <= 0) << got;
          if (r.column > 0) EXPECT_GT(a(0, 0), 0);
          // A pivot of the first diagonal block fails before its block row
          // (column) is solved: nothing beyond the block is written.
          if (f == dpotrf_ && threads > 1 && r.column < q && r.n > q) {
            const matrix before = stored(full, upper);
            int changed = 0;
            for (int j = 0; j < r.n; ++j)
              for (int i = 0; i < r.n; ++i)
                if (i >= q || j >= q) changed += a(i, j) != before(i, j);
            EXPECT_EQ(changed, 0) << r.n << " " << r.column << (upper ? " upper" : " lower");
          }
        }
  // The semi-definite 3 x 3 example: stops at column 2 with 0 there.
  for (bool upper : {true, false}) {
    matrix full(3);
    const double m[9] = {1, 1, 0, 1, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) full(k % 3, k / 3) = m[k];
    matrix a = stored(full, upper);
    EXPECT_EQ(call_uplo(dpotrf_, upper ? 'U' : 'L', a), 2);
    EXPECT_EQ(a(1, 1), 0.0);
    EXPECT_EQ(upper ? a(0, 1) : a(1, 0), 1.0);
    EXPECT_EQ(a(2, 2), 1.0);
  }
}

// Small integers keep U U^T and L^T L exact whatever the blocking.
matrix integer_triangle(int n, bool upper, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> d(-2, 2);
  matrix a(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (a.in_triangle(i, j, upper)) a(i, j) = d(g);
  return a;
}

TEST(TriangleProduct, ExactAtBlockEdgesOnOneAndSeveralThreads) {
  for (int threads : {1, 3, 16}) {
    scoped_threads th(threads);
    for (int n : edge_orders())
      for (bool upper : {true, false})
        for (auto f : {dlauum_, dlauu2_}) {
          if (f == dlauu2_ && threads > 1) continue;
          const matrix t = integer_triangle(n, upper, unsigned(n * 3 + upper));
          matrix a = t;
          EXPECT_EQ(call_uplo(f, upper ? 'u' : 'L', a), 0);
          int wrong = 0;
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
              if (!a.in_triangle(i, j, upper)) continue;
              double s = 0;
              // upper: (U U^T)(i, j) = sum over k >= max(i, j) of U(i, k) U(j, k);
              // lower: (L^T L)(i, j) = sum over the same k of L(k, i) L(k, j)
              for (int k = std::max(i, j); k < n; ++k)
                s += upper ? t(i, k) * t(j, k) : t(k, i) * t(k, j);
              wrong += a(i, j) != s;
            }
          EXPECT_EQ(wrong, 0) << "n " << n << (upper ? " upper" : " lower") << ", " << threads << " threads";
          EXPECT_TRUE(a.outside_untouched(upper)) << n;
        }
  }
}

TEST(TriangleProduct, ZeroDiagonalKeepsNaNOfItsColumnOrRow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto f : {dlauu2_, dlauum_})
    for (bool upper : {true, false}) {
      matrix a(3);
      // diag (1, 0, 2); the element beside the zero diagonal is NaN
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          if (a.in_triangle(i, j, upper)) a(i, j) = i == j ? (i == 1 ? 0.0 : i + 1.0) : 1.0;
      (upper ? a(0, 1) : a(1, 0)) = nan;
      call_uplo(f, upper ? 'U' : 'L', a);
      EXPECT_TRUE(std::isnan(upper ? a(0, 1) : a(1, 0))) << upper;
    }
  // The small example: (1 2; 0 3) gives (5 6; . 9).
  matrix a(2);
  a(0, 0) = 1, a(0, 1) = 2, a(1, 1) = 3;
  EXPECT_EQ(call_uplo(dlauum_, 'U', a), 0);
  EXPECT_EQ(a(0, 0), 5);
  EXPECT_EQ(a(0, 1), 6);
  EXPECT_EQ(a(1, 1), 9);
}

// A well-conditioned triangle: diagonal in [1, 2], the rest in [-1, 1] / n.
matrix random_triangle(int n, bool upper, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  matrix a(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (a.in_triangle(i, j, upper)) a(i, j) = i == j ? 1.5 + 0.5 * d(g) : d(g) / n;
  return a;
}

double tri(const matrix& a, int i, int j, bool upper, bool unit) {
  if (!a.in_triangle(i, j, upper)) return 0;
  return (unit && i == j) ? 1.0 : a(i, j);
}

// ||A inv(A) - I|| (1-norm) / (n eps ||A||).
double inverse_residual(const matrix& a, const matrix& inv, bool upper, bool unit) {
  const int n = a.n;
  double worst = 0, norm = 0;
  for (int j = 0; j < n; ++j) {
    double col = 0, an = 0;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      const int lo = upper ? i : j, hi = upper ? j : i;  // the product is triangular
      for (int k = lo; k <= hi; ++k) s += tri(a, i, k, upper, unit) * tri(inv, k, j, upper, unit);
      col += std::fabs(s - (i == j ? 1.0 : 0.0));
      an += std::fabs(tri(a, i, j, upper, unit));
    }
    worst = std::max(worst, col);
    norm = std::max(norm, an);
  }
  return worst / (n * eps * norm);
}

TEST(TriangularInverse, InvertsAtBlockEdgesOnOneAndSeveralThreads) {
  const int q = tesmira::current_table()->dgemm_block_k;
  std::vector<int> orders = edge_orders();
  orders.push_back(4 * q + 5);
  for (int threads : {1, 16}) {
    scoped_threads th(threads);
    for (int n : orders)
      for (bool upper : {true, false})
        for (bool unit : {true, false})
          for (auto f : {dtrtri_, dtrti2_}) {
            if (f == dtrti2_ && (threads > 1 || n > 2 * q)) continue;
            if (n > 2 * q + 1 && (threads != 16 || unit)) continue;
            const matrix a = random_triangle(n, upper, unsigned(n + 7 * upper + 3 * unit));
            matrix inv = a;
            if (unit)  // the diagonal of a unit triangle is not read or written
              for (int i = 0; i < n; ++i) inv(i, i) = 1e300;
            const char u = upper ? 'U' : 'l', d = unit ? 'u' : 'N';
            int info = -99;
            f(&u, &d, &n, inv.v.data(), &inv.ld, &info);
            EXPECT_EQ(info, 0);
            if (unit) {
              for (int i = 0; i < n; ++i) EXPECT_EQ(inv(i, i), 1e300);
              for (int i = 0; i < n; ++i) inv(i, i) = a(i, i);
            }
            EXPECT_LT(inverse_residual(a, inv, upper, unit), 30.0)
                << "n " << n << " " << u << d << ", " << threads << " threads";
            EXPECT_TRUE(inv.outside_untouched(upper)) << n;
          }
  }
}

// Triangular solve op(A) X = B for every option, one and many right-hand
// sides; ||op(A) X - B|| / (n eps ||A|| ||X||) per column.
TEST(TriangularSolve, SolvesEveryOptionAtBlockEdges) {
  const int q = tesmira::current_table()->dgemm_block_k;
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int threads : {1, 16}) {
    scoped_threads th(threads);
    for (int n : {1, 7, q - 1, q, q + 1, 2 * q + 1})
      for (int nrhs : {1, 2, 37})
        for (int opt = 0; opt < 8; ++opt) {
          const bool upper = opt & 1, trans = opt & 2, unit = opt & 4;
          const matrix a = random_triangle(n, upper, unsigned(n + opt));
          const int ldb = n + 2;
          std::vector<double> b(size_t(ldb) * nrhs, canary);
          for (int j = 0; j < nrhs; ++j)
            for (int i = 0; i < n; ++i) b[i + size_t(j) * ldb] = d(g);
          std::vector<double> x = b;
          const char u = upper ? 'U' : 'L', t = trans ? 't' : 'N', dg = unit ? 'U' : 'n';
          int info = -99;
          dtrtrs_(&u, &t, &dg, &n, &nrhs, a.v.data(), &a.ld, x.data(), &ldb, &info);
          ASSERT_EQ(info, 0);
          double worst = 0;
          for (int j = 0; j < nrhs; ++j) {
            double xn = 0;
            for (int i = 0; i < n; ++i) xn += std::fabs(x[i + size_t(j) * ldb]);
            for (int i = 0; i < n; ++i) {
              double s = 0;
              for (int k = 0; k < n; ++k)
                s += (trans ? tri(a, k, i, upper, unit) : tri(a, i, k, upper, unit)) *
                     x[k + size_t(j) * ldb];
              worst = std::max(worst, std::fabs(s - b[i + size_t(j) * ldb]) / (n * eps * 2 * std::max(xn, 1.0)));
            }
            for (int i = n; i < ldb; ++i) EXPECT_EQ(x[i + size_t(j) * ldb], canary);
          }
          EXPECT_LT(worst, 30.0) << "n " << n << " nrhs " << nrhs << " " << u << t << dg << ", " << threads << " threads";
        }
  }
}

// A non-unit triangle with an exactly zero diagonal element: the first one is
// reported whatever NaN stands before it, and nothing is written.
TEST(TriangularSingular, FirstZeroDiagonalIsReportedAndNothingIsTouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    std::vector<double> diag;
    int want;
  };
  const row rows[] = {{{1, 2, 0, 4, 0, 6}, 3},
                      {{nan, 0, 1}, 2},
                      {{nan, nan, -0.0, 0}, 3},
                      {{1, 1, 1, 0}, 4}};
  for (const row& r : rows)
    for (bool upper : {true, false}) {
      const int n = int(r.diag.size());
      matrix a = random_triangle(n, upper, 3);
      for (int i = 0; i < n; ++i) a(i, i) = r.diag[i];
      const char u = upper ? 'U' : 'L', dg = 'N', t = 'N';
      for (int nrhs : {0, 3}) {
        matrix copy = a;
        std::vector<double> b(size_t(n) * 3, 5.0);
        int info = -99;
        dtrtrs_(&u, &t, &dg, &n, &nrhs, copy.v.data(), &copy.ld, b.data(), &n, &info);
        EXPECT_EQ(info, r.want);
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](double v) { return v == 5.0; }));
      }
      matrix inv = a;
      int info = -99;
      dtrtri_(&u, &dg, &n, inv.v.data(), &inv.ld, &info);
      EXPECT_EQ(info, r.want);
      EXPECT_EQ(0, std::memcmp(inv.v.data(), a.v.data(), a.v.size() * sizeof(double)));
      // A unit triangle is never tested.
      const char unit = 'U';
      dtrtri_(&u, &unit, &n, inv.v.data(), &inv.ld, &info);
      EXPECT_EQ(info, 0);
    }
}

TEST(TriangularEntries, ReportTheLowestBadArgumentAndReturnEarlyOnEmptyProblems) {
  double a[4] = {1, 0, 0, 1}, b[2] = {1, 1};
  struct case_row {
    const char* routine;
    char c1, c2, c3;
    int n, nrhs, lda, ldb;
    int want;
  };
  const case_row rows[] = {
      {"DPOTRF", 'X', 0, 0, -1, 0, 0, 0, 1}, {"DPOTRF", 'U', 0, 0, -1, 0, 0, 0, 2},
      {"DPOTRF", 'L', 0, 0, 0, 0, 0, 0, 4},  {"DPOTF2", 'U', 0, 0, 3, 0, 2, 0, 4},
      {"DLAUUM", 'x', 0, 0, 2, 0, 2, 0, 1},  {"DLAUU2", 'L', 0, 0, -1, 0, 0, 0, 2},
      {"DTRTRI", 'X', 'X', 0, -1, 0, 0, 0, 1}, {"DTRTRI", 'U', 'X', 0, -1, 0, 0, 0, 2},
      {"DTRTRI", 'U', 'N', 0, -1, 0, 0, 0, 3}, {"DTRTI2", 'L', 'U', 0, 0, 0, 0, 0, 5},
      {"DTRTI2", 'L', 'U', 0, 3, 0, 2, 0, 5},
      {"DTRTRS", 'X', 'N', 'X', 2, 1, 2, 2, 1}, {"DTRTRS", 'U', 'X', 'X', 2, 1, 2, 2, 2},
      {"DTRTRS", 'U', 'N', 'X', 2, 1, 2, 2, 3}, {"DTRTRS", 'U', 'N', 'N', -1, 1, 2, 2, 4},
      {"DTRTRS", 'U', 'T', 'N', 2, -1, 2, 2, 5}, {"DTRTRS", 'U', 'C', 'N', 2, 1, 1, 2, 7},
      {"DTRTRS", 'L', 'R', 'U', 2, 1, 2, 1, 9},
  };
  for (const case_row& c : rows) {
    int info = 0;
    const std::string r = c.routine;
    auto got = naive::xerbla_reports([&] {
      if (r == "DPOTRF") dpotrf_(&c.c1, &c.n, a, &c.lda, &info);
      if (r == "DPOTF2") dpotf2_(&c.c1, &c.n, a, &c.lda, &info);
      if (r == "DLAUUM") dlauum_(&c.c1, &c.n, a, &c.lda, &info);
      if (r == "DLAUU2") dlauu2_(&c.c1, &c.n, a, &c.lda, &info);
      if (r == "DTRTRI") dtrtri_(&c.c1, &c.c2, &c.n, a, &c.lda, &info);
      if (r == "DTRTI2") dtrti2_(&c.c1, &c.c2, &c.n, a, &c.lda, &info);
      if (r == "DTRTRS")
        dtrtrs_(&c.c1, &c.c2, &c.c3, &c.n, &c.nrhs, a, &c.lda, b, &c.ldb, &info);
    });
    ASSERT_EQ(got.size(), 1u) << r << " expected position " << c.want;
    EXPECT_EQ(got[0].first.substr(0, 6), r);
    EXPECT_EQ(got[0].second, c.want) << r;
    EXPECT_EQ(info, -c.want) << r;
  }
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 1);

  // Empty problems: INFO 0, nothing touched; 'R' and 'C' act as 'N' and 'T'.
  int info = -1, zero = 0, one = 1, two = 2;
  const char u = 'U', n = 'N', rr = 'r';
  dpotrf_(&u, &zero, a, &one, &info);
  EXPECT_EQ(info, 0);
  info = -1;
  dtrtri_(&u, &n, &zero, a, &one, &info);
  EXPECT_EQ(info, 0);
  info = -1;
  dtrtrs_(&u, &rr, &n, &two, &one, a, &two, b, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(b[0], 1);
}

}  // namespace
