// GEMV: the even split of the threaded Level-2 drivers, the threaded gemv
// drivers (their cuts, and their results in every precision and letter on
// reference slots and on the selected kernels), and the entry points
// against the naive reference in both conventions and layouts, with their
// error positions, quick returns and thread threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driver/level2/level2_thread.h"
#include "include/public/cblas.h"
#include "interface/gemv_entry.h"
#include "l2_support.h"

extern "C" {
void dgemv_(const char*, const int*, const int*, const double*, const double*,
            const int*, const double*, const int*, const double*, double*,
            const int*);
}

using namespace l2test;

namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

// ------------------------------------------------------------ even split

TEST(L2Split, EvenSplit) {
  const struct {
    i64 count;
    int threads;
    std::vector<i64> widths;
  } cases[] = {
      {40, 16, std::vector<i64>(10, 4)},
      {3, 16, {3}},
      {10, 4, {4, 4, 2}},
      {100, 4, {25, 25, 25, 25}},
      {41, 4, {11, 10, 10, 10}},
      {7, 1, {7}},
      {0, 4, {}},
  };
  for (const auto& c : cases) {
    i64 bounds[17];
    const int parts = level2_even_split(c.count, c.threads, bounds);
    std::vector<i64> widths;
    for (int i = 0; i < parts; ++i) widths.push_back(bounds[i + 1] - bounds[i]);
    EXPECT_EQ(widths, c.widths) << c.count << " over " << c.threads;
  }
  // 1000 over 16: eight parts of 63, then eight of 62.
  i64 bounds[17];
  ASSERT_EQ(level2_even_split(1000, 16, bounds), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(bounds[i + 1] - bounds[i], i < 8 ? 63 : 62) << i;
  EXPECT_EQ(level2_parts_cap(0), 1);
  EXPECT_EQ(level2_parts_cap(64), 16);
}

// ------------------------------------------------------ threaded drivers

// Runs the threaded driver of `code` and compares y with the naive result;
// returns the slot calls, sorted.
template <class Pr>
std::vector<shape_call> run_thread_case(int code, i64 m, i64 n, i64 incx,
                                        i64 incy, int threads) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  const bool trans = code & 1;
  const i64 lenx = trans ? m : n, leny = trans ? n : m, lda = m + 3;
  naive::guarded_matrix<E> a(m, n, lda);
  a.fill_int(11 + code);
  naive::guarded_vector<E> x(lenx, incx), y(leny, incy);
  x.fill_int(23);
  y.fill_int(37);
  const E alpha = scalar<Pr>(2, Pr::is_complex ? -1 : 0);

  // The reference: conj(x) forms on a conjugated copy of x.
  std::vector<E> xs = x.storage();
  if (code & 4)
    for (auto& v : xs) v = naive::conj(v);
  const char letters[4] = {'N', 'T', 'R', 'C'};
  std::vector<E> want = y.storage();
  naive::gemv<E>(letters[code & 3], m, n, alpha, a.data(), lda, xs.data(),
                 incx, E(1), want.data(), incy);

  gemv_record().calls.clear();
  std::vector<R> work(size_t(2 * (m + n) + 64));
  const R* ap = reinterpret_cast<const R*>(a.data());
  const R* xp = rebase(reinterpret_cast<const R*>(x.data()), lenx, incx,
                       Pr::comp);
  R* yp = rebase(reinterpret_cast<R*>(y.data()), leny, incy, Pr::comp);
  const auto driver = l2_drivers<Pr>::gemv_thread[code];
  if constexpr (Pr::is_complex) {
    const R al[2] = {alpha.real(), alpha.imag()};
    driver(m, n, al, ap, lda, xp, incx, yp, incy, work.data(), threads);
  } else {
    driver(m, n, alpha, ap, lda, xp, incx, yp, incy, work.data(), threads);
  }
  EXPECT_TRUE(y.matches(want)) << "code " << code << " m " << m << " n " << n
                               << " incs " << incx << "," << incy
                               << " threads " << threads;
  EXPECT_TRUE(x.unchanged());
  EXPECT_TRUE(a.unchanged());
  auto calls = gemv_record().calls;
  std::sort(calls.begin(), calls.end(), [](auto p, auto q) {
    return p.rows != q.rows ? p.rows > q.rows : p.cols > q.cols;
  });
  return calls;
}

std::vector<shape_call> calls_of(std::initializer_list<shape_call> l) {
  return l;
}

TEST(L2GemvThread, CutDecision) {
  l2_test_table table;
  scoped_threads server(4);
  // 3 row parts leave a thread idle on 10000 elements: the columns are cut,
  // and the partial vectors are added into y at its own increment.
  EXPECT_EQ(run_thread_case<prec_d>(0, 10, 1000, 1, -2, 4),
            calls_of({{10, 250}, {10, 250}, {10, 250}, {10, 250}}));
  // 9000 elements: the row cut stands with one thread idle.
  EXPECT_EQ(run_thread_case<prec_d>(0, 10, 900, 2, 1, 4),
            calls_of({{4, 900}, {4, 900}, {2, 900}}));
  EXPECT_EQ(run_thread_case<prec_d>(0, 100, 100, -1, 3, 4),
            calls_of({{25, 100}, {25, 100}, {25, 100}, {25, 100}}));
  // The column shape cuts the columns, also below 4 per thread.
  EXPECT_EQ(run_thread_case<prec_d>(1, 30, 10, -3, -1, 4),
            calls_of({{30, 4}, {30, 4}, {30, 2}}));
  // One thread: one part, the whole product.
  EXPECT_EQ(run_thread_case<prec_d>(0, 10, 1000, 1, 1, 1),
            calls_of({{10, 1000}}));
  // Complex: 2 x 16 x 40 reals exceed the scratch, so 10 row parts run;
  // 2 x 16 x 32 fit, so the columns are cut into 16 parts.
  scoped_threads many(16);
  EXPECT_EQ(run_thread_case<prec_c>(0, 40, 1000, 1, 1, 16).size(), 10u);
  const auto wide = run_thread_case<prec_c>(0, 32, 1000, 1, 1, 16);
  ASSERT_EQ(wide.size(), 16u);
  EXPECT_EQ(wide.front(), (shape_call{32, 63}));
  EXPECT_EQ(wide.back(), (shape_call{32, 62}));
}

TEST(L2GemvThread, EveryLetterAndPrecisionMatchesReference) {
  l2_test_table table;
  scoped_threads server(8);
  const struct {
    i64 m, n, incx, incy;
    int threads;
  } shapes[] = {{10, 1000, 1, -2, 4}, {37, 5, -3, 2, 8}, {5, 37, 2, 1, 3},
                {1, 1, 1, 1, 16},     {33, 300, -1, -1, 16}};
  for (const auto& s : shapes) {
    for (int code = 0; code < 2; ++code) {
      run_thread_case<prec_s>(code, s.m, s.n, s.incx, s.incy, s.threads);
      run_thread_case<prec_d>(code, s.m, s.n, s.incx, s.incy, s.threads);
    }
    for (int code = 0; code < 8; ++code) {
      run_thread_case<prec_c>(code, s.m, s.n, s.incx, s.incy, s.threads);
      run_thread_case<prec_z>(code, s.m, s.n, s.incx, s.incy, s.threads);
    }
  }
}

TEST(L2GemvThread, SelectedKernelsMatchReference) {
  // The selected table's own kernels, across their 2048-row blocks.
  scoped_threads server(8);
  for (int code = 0; code < 2; ++code) {
    run_thread_case<prec_d>(code, 2050, 300, -3, 2, 8);
    run_thread_case<prec_d>(code, 12, 3000, 1, -1, 8);
    run_thread_case<prec_d>(code, 300, 2051, 2, 1, 5);
  }
}

// ---------------------------------------------------------- entry points

enum class conv { fortran, cblas_col, cblas_row };
const char* conv_name(conv c) {
  return c == conv::fortran ? "dgemv_"
         : c == conv::cblas_col ? "cblas_dgemv col"
                                : "cblas_dgemv row";
}

// Calls dgemv_ or cblas_dgemv on the M x N matrix A stored as `c` says
// (row-major for cblas_row, with lda >= N).
void call_dgemv(conv c, char trans, int m, int n, double alpha,
                const double* a, int lda, const double* x, int incx,
                double beta, double* y, int incy) {
  if (c == conv::fortran)
    dgemv_(&trans, &m, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy);
  else
    cblas_dgemv(c == conv::cblas_col ? CblasColMajor : CblasRowMajor,
                CBLAS_TRANSPOSE(cblas_trans_of(trans)), m, n, alpha, a, lda,
                x, incx, beta, y, incy);
}

TEST(L2GemvEntry, MatchesReference) {
  const int sizes[][2] = {{1, 1}, {7, 5}, {4, 33}, {33, 17}};
  const int incs[] = {1, 2, -1, -3};
  const double scalars[][2] = {{3, -2}, {1, 1}, {0, 0}, {0, 1}, {-1, 0}, {1, 2}};
  const char letters[] = {'N', 't', 'r', 'C'};
  for (conv c : {conv::fortran, conv::cblas_col, conv::cblas_row})
    for (auto sz : sizes)
      for (char tr : letters)
        for (int incx : incs)
          for (int incy : incs)
            for (auto sc : scalars) {
              const int m = sz[0], n = sz[1];
              const bool t = naive::transposes(tr);
              const int lenx = t ? m : n, leny = t ? n : m;
              const bool row = c == conv::cblas_row;
              // Stored matrix: m x n by columns, or n x m (= A^T) by rows.
              const int rows = row ? n : m, cols = row ? m : n, lda = rows + 2;
              naive::guarded_matrix<double> a(rows, cols, lda);
              a.fill_int(m * 7 + n);
              naive::guarded_vector<double> x(lenx, incx), y(leny, incy);
              x.fill_int(5);
              y.fill_int(9);
              // beta = 0 must not read y.
              if (sc[1] == 0) {
                for (int i = 0; i < leny; ++i) y[i] = nan_d;
                y.snapshot();
              }
              // The reference on a column-major copy of the M x N matrix.
              std::vector<double> acm(size_t(m) * n);
              for (int j = 0; j < n; ++j)
                for (int i = 0; i < m; ++i)
                  acm[i + size_t(j) * m] = row ? a(j, i) : a(i, j);
              std::vector<double> want = y.storage();
              naive::gemv<double>(tr, m, n, sc[0], acm.data(), m, x.data(),
                                  incx, sc[1], want.data(), incy);
              call_dgemv(c, tr, m, n, sc[0], a.data(), lda, x.data(), incx,
                         sc[1], y.data(), incy);
              ASSERT_TRUE(y.matches(want))
                  << conv_name(c) << " " << tr << " " << m << "x" << n
                  << " incs " << incx << "," << incy << " alpha " << sc[0]
                  << " beta " << sc[1];
              ASSERT_TRUE(a.unchanged());
              ASSERT_TRUE(x.unchanged());
            }
}

TEST(L2GemvEntry, QuickReturnsAndSpecialScalars) {
  naive::guarded_matrix<double> a(6, 5, 6);
  naive::guarded_vector<double> x(6, 1), y(6, -2);
  x.fill_int(1);
  y.fill_int(2);
  // An empty matrix leaves y alone whatever beta is.
  for (conv c : {conv::fortran, conv::cblas_col, conv::cblas_row}) {
    call_dgemv(c, 'N', 0, 5, 1, a.data(), 6, x.data(), 1, 0, y.data(), -2);
    call_dgemv(c, 'T', 6, 0, 1, a.data(), 6, x.data(), 1, 0, y.data(), -2);
  }
  EXPECT_TRUE(y.unchanged());
  // alpha = 0 reads neither A (all markers) nor x; beta = 1 then writes
  // nothing, any other beta scales y.
  naive::guarded_vector<double> nx(6, 1);
  call_dgemv(conv::fortran, 'N', 6, 5, 0, a.data(), 6, nx.data(), 1, 1,
             y.data(), -2);
  EXPECT_TRUE(y.unchanged());
  std::vector<double> want = y.storage();
  for (int i = 0; i < 6; ++i) want[size_t(2 * i)] *= -3;
  call_dgemv(conv::cblas_row, 'T', 5, 6, 0, a.data(), 6, nx.data(), 1, -3,
             y.data(), -2);
  EXPECT_TRUE(y.matches(want));
  // A NaN alpha computes the product.
  a.fill_int(3);
  call_dgemv(conv::fortran, 'N', 6, 5, nan_d, a.data(), 6, x.data(), 1, 1,
             y.data(), -2);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isnan(y[i])) << i;
}

TEST(L2GemvEntry, ComplexLayoutsAndLetters) {
  // The complex entry templates on reference slots: every CBLAS
  // transposition in both layouts (row-major 113, A^H, runs the r form of
  // the stored transpose; 114, conj(A), the c form), and the Fortran-style
  // letters O U S D on conj(x).
  l2_test_table table;
  using E = elem<prec_z>;
  const int m = 7, n = 5, incx = -2, incy = 3;
  const E alpha(2, -1), beta(-1, 2);
  struct form {
    bool fortran, row;
    char letter;  // the CBLAS value's letter, or the Fortran-style letter
  };
  std::vector<form> forms;
  for (char l : {'N', 'T', 'R', 'C'}) {
    forms.push_back({false, false, l});
    forms.push_back({false, true, l});
  }
  for (char l : {'n', 't', 'r', 'c', 'o', 'u', 's', 'd'})
    forms.push_back({true, false, l});
  for (const form& f : forms) {
    const char up = naive::up(f.letter);
    const bool conj_x = up == 'O' || up == 'U' || up == 'S' || up == 'D';
    const char op = up == 'O' ? 'N' : up == 'U' ? 'T' : up == 'S' ? 'R'
                    : up == 'D' ? 'C' : up;
    const bool t = naive::transposes(op);
    const int lenx = t ? m : n, leny = t ? n : m;
    const int rows = f.row ? n : m, cols = f.row ? m : n, lda = rows + 1;
    naive::guarded_matrix<E> a(rows, cols, lda);
    a.fill_int(3);
    naive::guarded_vector<E> x(lenx, incx), y(leny, incy);
    x.fill_int(4);
    y.fill_int(5);
    std::vector<E> acm(size_t(m) * n), xs = x.storage();
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i)
        acm[i + size_t(j) * m] = f.row ? a(j, i) : a(i, j);
    if (conj_x)
      for (auto& v : xs) v = naive::conj(v);
    std::vector<E> want = y.storage();
    naive::gemv<E>(op, m, n, alpha, acm.data(), m, xs.data(), incx, beta,
                   want.data(), incy);
    const double al[2] = {2, -1}, be[2] = {-1, 2};
    const double* ap = reinterpret_cast<const double*>(a.data());
    const double* xp = reinterpret_cast<const double*>(x.data());
    double* yp = reinterpret_cast<double*>(y.data());
    if (f.fortran) {
      const int mi = m, ni = n, ldai = lda, ix = incx, iy = incy;
      gemv_fortran<prec_z>(&f.letter, &mi, &ni, al, ap, &ldai, xp, &ix, be, yp,
                           &iy, "test");
    } else {
      gemv_cblas<prec_z>(f.row ? CblasRowMajor : CblasColMajor,
                         cblas_trans_of(f.letter), m, n, al, ap, lda, xp, incx,
                         be, yp, incy, "test");
    }
    EXPECT_TRUE(y.matches(want)) << (f.fortran ? "fortran " : "cblas ")
                                 << (f.row ? "row " : "col ") << f.letter;
  }
}

struct error_case {
  conv c;
  char trans;
  int m, n, lda, incx, incy;
  int position;  // -1: no report
};

TEST(L2GemvEntry, ErrorPositions) {
  const error_case cases[] = {
      {conv::fortran, 'X', 2, 2, 2, 1, 1, 1},
      {conv::fortran, 'N', -1, 2, 2, 1, 1, 2},
      {conv::fortran, 'N', 2, -1, 2, 1, 1, 3},
      {conv::fortran, 'N', 3, 2, 2, 1, 1, 6},
      {conv::fortran, 'T', 0, 2, 0, 1, 1, 6},
      {conv::fortran, 'N', 2, 2, 2, 0, 0, 8},
      {conv::fortran, 'X', 2, 2, 2, 0, 0, 1},
      {conv::fortran, 'N', 2, 2, 2, 1, 0, 11},
      {conv::fortran, 'C', 0, 0, 1, 1, 1, -1},
      {conv::cblas_col, 'X', 2, 2, 2, 1, 1, 1},
      {conv::cblas_col, 'N', -1, 2, 2, 1, 1, 2},
      {conv::cblas_col, 'N', 2, -1, 2, 1, 1, 3},
      {conv::cblas_col, 'N', 3, 2, 2, 1, 1, 6},
      {conv::cblas_col, 'N', 2, 2, 2, 1, 0, 11},
      // Row-major: M < 0 is parameter 3, N < 0 parameter 2, lda < N is 6.
      {conv::cblas_row, 'N', -1, 2, 2, 1, 1, 3},
      {conv::cblas_row, 'N', 2, -1, 2, 1, 1, 2},
      {conv::cblas_row, 'N', 2, 3, 2, 1, 1, 6},
      {conv::cblas_row, 'N', 3, 2, 2, 1, 1, -1},
      {conv::cblas_row, 'X', -1, -1, 0, 0, 0, 1},
      {conv::cblas_row, 'T', 2, 2, 2, 0, 1, 8},
  };
  for (const auto& e : cases) {
    naive::guarded_matrix<double> a(3, 3, 3);
    naive::guarded_vector<double> x(3, 1), y(3, 1);
    a.fill_int(1);
    x.fill_int(2);
    y.fill_int(3);
    auto got = reports([&] {
      call_dgemv(e.c, e.trans, e.m, e.n, 2, a.data(), e.lda, x.data(), e.incx,
                 0, y.data(), e.incy);
    });
    const std::string what = std::string(conv_name(e.c)) + " " + e.trans +
                             " m " + std::to_string(e.m) + " n " +
                             std::to_string(e.n);
    if (e.position < 0) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].first, "DGEMV ") << what;
    EXPECT_EQ(got[0].second, e.position) << what;
    EXPECT_TRUE(y.unchanged()) << what;
  }
  for (int layout : {0, 103}) {
    std::vector<double> a(4, 1), x(2, 1), y(2, 1);
    auto got = reports([&] {
      cblas_dgemv(CBLAS_LAYOUT(layout), CblasNoTrans, 2, 2, 1, a.data(), 2,
                  x.data(), 1, 0, y.data(), 1);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<std::string, int>("DGEMV ", 0)));
    EXPECT_EQ(y[0], 1);
  }
}

TEST(L2GemvEntry, ThreadThreshold) {
  l2_test_table table;
  const struct {
    int threads, m, n;
    char trans;
    size_t calls;
  } cases[] = {
      {4, 41, 11239, 'N', 1},   // 460799 elements: one slot call
      {4, 40, 11520, 'N', 4},   // 460800: the threaded driver, 4 row parts
      {4, 11520, 40, 'T', 4},   // column shape
      {1, 40, 11520, 'N', 1},   // one thread configured
  };
  for (const auto& c : cases) {
    scoped_threads server(c.threads);
    std::vector<double> a(size_t(c.m) * c.n, 1), x(size_t(c.m + c.n), 1),
        y(size_t(c.m + c.n), 0);
    gemv_record().calls.clear();
    call_dgemv(conv::fortran, c.trans, c.m, c.n, 1, a.data(), c.m, x.data(),
               1, 0, y.data(), 1);
    EXPECT_EQ(gemv_record().calls.size(), c.calls) << c.m << "x" << c.n;
    const int leny = c.trans == 'N' ? c.m : c.n;
    EXPECT_EQ(y[0], double(c.trans == 'N' ? c.n : c.m));
    EXPECT_EQ(y[size_t(leny - 1)], y[0]);
  }
}

}  // namespace
