// Entry points whose results rest on a table's kernels, on every table this
// build runs (unit/table_rows.h: natively in the production build, the
// AVX-512 and FMA4 tables on their emulation in the emulation build), the
// table installed as the selected one:
// - the rank-2 updates add both terms to every column, also where x_j or
//   y_j is zero: an infinity in the other vector then gives NaN in that
//   column (0 times infinity), on the direct path (unit increments, below
//   100 columns, packed below 50) and on the drivers alike, with one and
//   four threads;
// - cblas_icmax, cblas_icmin, cblas_izmax and cblas_izmin run on the real
//   value searches of their precision with the caller's n, x and incx: x is
//   read as n reals at a stride of incx reals, the answer 0-based.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "include/public/cblas.h"
#include "unit/l1_entry_support.h"
#include "unit/table_rows.h"

extern "C" {
void dsyr2_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, double*, const int*);
void dspr2_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, double*);
}

namespace {

using table_rows::row_runs_here;
using table_rows::table_row;

// Runs f(row) with each table this build runs installed; skips when none.
template <class F> void on_each_table(F f) {
  int ran = 0;
  for (const table_row& row : table_rows::kRows) {
    if (!row_runs_here(row.target)) continue;
    ++ran;
    tesmira::ref3::scoped_table use(row.t);
    SCOPED_TRACE(row.name);
    f(row);
  }
  if (ran == 0) GTEST_SKIP() << "no table of this build runs here";
}

TEST(EntryRows, RankTwoZeroEntriesStillUpdate) {
  const double inf = std::numeric_limits<double>::infinity();
  on_each_table([&](const table_row&) {
    for (int threads : {1, 4}) {
      l1test::scoped_threads server(threads);
      for (bool packed : {false, true})
        for (int n : {9, 60, 120})
          for (bool fortran : {true, false})
            for (char u : {'U', 'L'}) {
              std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
              for (int j = 0; j < n; ++j) {
                x[std::size_t(j)] = j % 3 == 0 ? 0 : j % 5 + 1;
                y[std::size_t(j)] = j % 4 == 1 ? 0 : j % 7 + 1;
              }
              y[2] = inf;  // columns with x_j = 0 get NaN in row 2
              x[7] = inf;  // columns with y_j = 0 get NaN in row 7
              const int lda = n + 1, one = 1;
              std::vector<double> a(std::size_t(packed ? n * (n + 1) / 2 : lda * n));
              for (std::size_t e = 0; e < a.size(); ++e) a[e] = double(e % 11);
              std::vector<double> want = a;
              const double alpha = 2;
              std::int64_t p = 0;
              for (int j = 0; j < n; ++j)
                for (int i = u == 'U' ? 0 : j; i < (u == 'U' ? j + 1 : n); ++i) {
                  double& w = want[std::size_t(packed ? p++ : i + j * lda)];
                  w += (alpha * x[std::size_t(j)]) * y[std::size_t(i)];
                  w += (alpha * y[std::size_t(j)]) * x[std::size_t(i)];
                }
              const CBLAS_UPLO cu = u == 'U' ? CblasUpper : CblasLower;
              if (packed)
                fortran ? dspr2_(&u, &n, &alpha, x.data(), &one, y.data(), &one, a.data())
                        : cblas_dspr2(CblasColMajor, cu, n, alpha, x.data(), 1, y.data(), 1,
                                      a.data());
              else
                fortran ? dsyr2_(&u, &n, &alpha, x.data(), &one, y.data(), &one, a.data(), &lda)
                        : cblas_dsyr2(CblasColMajor, cu, n, alpha, x.data(), 1, y.data(), 1,
                                      a.data(), lda);
              int bad = 0;
              for (std::size_t e = 0; e < a.size(); ++e)
                if (!(a[e] == want[e] || (std::isnan(a[e]) && std::isnan(want[e])))) ++bad;
              EXPECT_EQ(bad, 0) << (packed ? "dspr2" : "dsyr2") << (fortran ? "_" : " cblas")
                                << " n " << n << " " << u << " threads " << threads;
            }
    }
  });
}

TEST(EntryRows, ComplexValueIndexSearchesReadReals) {
  // As reals (1, 0, 3, 9, -4): the largest is element 3, the smallest 4;
  // at a stride of 2 reals (1, 3, -4, 5): 3 and 2. (As complex elements by
  // |re| + |im| the answers would be 1 and 0.)
  const double xd[10] = {1, 0, 3, 9, -4, 2, 5, 0, 0, 0};
  float xs[10];
  for (int i = 0; i < 10; ++i) xs[i] = float(xd[i]);
  struct row {
    int n, inc;
    CBLAS_INDEX max, min;
  };
  on_each_table([&](const table_row&) {
    for (const row& r : {row{5, 1, 3, 4}, row{4, 2, 3, 2}, row{5, 0, 0, 0}, row{5, -1, 0, 0},
                         row{0, 1, 0, 0}, row{1, 1, 0, 0}}) {
      EXPECT_EQ(cblas_izmax(r.n, xd, r.inc), r.max) << r.n << " " << r.inc;
      EXPECT_EQ(cblas_izmin(r.n, xd, r.inc), r.min) << r.n << " " << r.inc;
      EXPECT_EQ(cblas_icmax(r.n, xs, r.inc), r.max) << r.n << " " << r.inc;
      EXPECT_EQ(cblas_icmin(r.n, xs, r.inc), r.min) << r.n << " " << r.inc;
    }
  });
}

}  // namespace
