// GBMV: the serial and threaded band drivers in every precision and letter
// against the naive reference, on band arrays whose positions outside the
// matrix hold markers; the buffer rules (copies and partial vectors that fit,
// strided slots when they would not); and the entry points in both
// conventions and layouts with their error positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driver/level2/gbmv.h"
#include "include/public/cblas.h"
#include "interface/gbmv_entry.h"
#include "l2_support.h"

extern "C" {
void dgbmv_(const char*, const int*, const int*, const int*, const int*,
            const double*, const double*, const int*, const double*,
            const int*, const double*, double*, const int*);
}

using namespace l2test;

namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

// A band array of an m x n matrix: the band positions that hold matrix
// elements are integers, every other stored position (the corners of the
// band rows, one padding row) holds the marker.
template <class E> struct band_array {
  band_array(i64 m, i64 n, i64 kl, i64 ku, std::uint64_t seed)
      : lda(kl + ku + 2), a(kl + ku + 1, n, kl + ku + 2) {
    naive::int_source g(seed);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = std::max<i64>(0, j - ku); i <= std::min(m - 1, j + kl); ++i)
        a(ku + i - j, j) = g.value<E>(-4, 4);
    a.snapshot();
  }
  i64 lda;
  naive::guarded_matrix<E> a;
};

struct band_shape {
  i64 m, n, kl, ku, incx, incy;
};
const band_shape band_shapes[] = {
    {7, 5, 1, 2, 1, 1},   {5, 9, 0, 0, 2, -3},  {1, 6, 0, 3, -1, 1},
    {4, 12, 1, 1, 1, 2},  {9, 4, 3, 0, -2, -1}, {30, 41, 9, 7, 3, 1},
    {41, 30, 2, 12, 1, -2},
};

enum class band_run { serial, serial_strided, threaded };

// Runs one band driver and compares with the naive product.
template <class Pr>
void check_band(band_run how, int code, const band_shape& s, int threads) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  const bool row = code & 1;
  const i64 lenx = row ? s.m : s.n, leny = row ? s.n : s.m;
  band_array<E> band(s.m, s.n, s.kl, s.ku, 5 + code);
  naive::guarded_vector<E> x(lenx, s.incx), y(leny, s.incy);
  x.fill_int(7);
  y.fill_int(9);
  const E alpha = scalar<Pr>(3, Pr::is_complex ? -2 : 0);
  std::vector<E> xs = x.storage();
  if (code & 4)
    for (auto& v : xs) v = naive::conj(v);
  const char letters[4] = {'N', 'T', 'R', 'C'};
  std::vector<E> want = y.storage();
  naive::gbmv<E>(letters[code & 3], s.m, s.n, s.kl, s.ku, alpha,
                 band.a.data(), band.lda, xs.data(), s.incx, E(1), want.data(),
                 s.incy);

  // A buffer full of NaN: nothing left there may reach the result.
  std::vector<R> work(size_t(64 * (s.m + s.n + 600)), R(nan_d));
  const R* ap = reinterpret_cast<const R*>(band.a.data());
  const R* xp = rebase(reinterpret_cast<const R*>(x.data()), lenx, s.incx,
                       Pr::comp);
  R* yp = rebase(reinterpret_cast<R*>(y.data()), leny, s.incy, Pr::comp);
  const R al[2] = {naive::re(alpha), naive::im(alpha)};
  if (how == band_run::threaded) {
    const auto driver = l2_drivers<Pr>::gbmv_thread[code];
    if constexpr (Pr::is_complex)
      driver(s.m, s.n, s.ku, s.kl, al, ap, band.lda, xp, s.incx, yp, s.incy,
             work.data(), threads);
    else
      driver(s.m, s.n, s.ku, s.kl, al[0], ap, band.lda, xp, s.incx, yp, s.incy,
             work.data(), threads);
  } else if (how == band_run::serial) {
    const auto driver = l2_drivers<Pr>::gbmv[code];
    if constexpr (Pr::is_complex)
      driver(s.m, s.n, s.ku, s.kl, al[0], al[1], ap, band.lda, xp, s.incx, yp,
             s.incy, work.data());
    else
      driver(s.m, s.n, s.ku, s.kl, al[0], ap, band.lda, xp, s.incx, yp, s.incy,
             work.data());
  } else {
    gbmv_strided_table<Pr>::table[code](s.m, s.n, s.ku, s.kl, al, ap,
                                        band.lda, xp, s.incx, yp, s.incy,
                                        nullptr, false);
  }
  EXPECT_TRUE(y.matches(want))
      << "code " << code << " " << s.m << "x" << s.n << " kl " << s.kl
      << " ku " << s.ku << " incs " << s.incx << "," << s.incy << " run "
      << int(how) << " threads " << threads;
  EXPECT_TRUE(band.a.unchanged());
  EXPECT_TRUE(x.unchanged());
}

template <class Pr> void check_all_letters(band_run how, int threads) {
  for (const auto& s : band_shapes)
    for (int code = 0; code < (Pr::is_complex ? 8 : 2); ++code)
      check_band<Pr>(how, code, s, threads);
}

TEST(L2GbmvDriver, SerialEveryLetterAndPrecision) {
  l2_test_table table;
  for (band_run how : {band_run::serial, band_run::serial_strided}) {
    check_all_letters<prec_s>(how, 1);
    check_all_letters<prec_d>(how, 1);
    check_all_letters<prec_c>(how, 1);
    check_all_letters<prec_z>(how, 1);
  }
}

TEST(L2GbmvDriver, ThreadedEveryLetterAndPrecision) {
  l2_test_table table;
  scoped_threads server(8);
  for (int threads : {1, 3, 16}) {
    check_all_letters<prec_s>(band_run::threaded, threads);
    check_all_letters<prec_d>(band_run::threaded, threads);
    check_all_letters<prec_c>(band_run::threaded, threads);
    check_all_letters<prec_z>(band_run::threaded, threads);
  }
}

TEST(L2GbmvDriver, BufferRules) {
  const i64 pool = 134217728;
  // Copies: y alone, x alone, and both with x after the next 4096 boundary.
  EXPECT_TRUE(gbmv_copies_fit<prec_d>(1, 1, 16777216, 2, pool));
  EXPECT_FALSE(gbmv_copies_fit<prec_d>(1, 1, 16777217, 2, pool));
  EXPECT_TRUE(gbmv_copies_fit<prec_d>(16777216, -1, 5, 1, pool));
  EXPECT_FALSE(gbmv_copies_fit<prec_z>(8388609, -1, 5, 1, pool));
  EXPECT_FALSE(gbmv_copies_fit<prec_d>(4096, 2, 16772609, -1, pool));
  EXPECT_TRUE(gbmv_copies_fit<prec_d>(4096, 2, 16772608, -1, pool));
  // Sixteen partial vectors of 1048320 doubles fit, of 1048321 not.
  EXPECT_TRUE(gbmv_thread_fits<prec_d>(false, 16, 1048320, 64, 1, pool, pool));
  EXPECT_FALSE(gbmv_thread_fits<prec_d>(false, 16, 1048321, 64, 1, pool, pool));
  // A row form also copies x (m elements) after the partial vectors, and
  // into each worker's area.
  EXPECT_TRUE(gbmv_thread_fits<prec_d>(true, 4, 1000, 100, 1, pool, 0));
  EXPECT_FALSE(gbmv_thread_fits<prec_d>(true, 4, 1000, 100, 2, pool, 7999));
  EXPECT_TRUE(gbmv_thread_fits<prec_d>(true, 4, 1000, 100, 2, pool, 8000));
}

// ---------------------------------------------------------- entry points

enum class conv { fortran, cblas_col, cblas_row };

void call_dgbmv(conv c, char trans, int m, int n, int kl, int ku, double alpha,
                const double* a, int lda, const double* x, int incx,
                double beta, double* y, int incy) {
  if (c == conv::fortran)
    dgbmv_(&trans, &m, &n, &kl, &ku, &alpha, a, &lda, x, &incx, &beta, y,
           &incy);
  else
    cblas_dgbmv(c == conv::cblas_col ? CblasColMajor : CblasRowMajor,
                CBLAS_TRANSPOSE(cblas_trans_of(trans)), m, n, kl, ku, alpha, a,
                lda, x, incx, beta, y, incy);
}

TEST(L2GbmvEntry, MatchesReference) {
  const int incs[] = {1, 2, -1, -3};
  const double scalars[][2] = {{3, -2}, {1, 1}, {0, 0}, {0, 1}, {-1, 0}};
  const int shapes[][4] = {{7, 5, 1, 2}, {1, 6, 0, 3}, {4, 12, 1, 1},
                           {9, 4, 3, 0}, {20, 17, 5, 11}};
  for (conv c : {conv::fortran, conv::cblas_col, conv::cblas_row})
    for (auto sh : shapes)
      for (char tr : {'n', 'T', 'R', 'c'})
        for (int incx : incs)
          for (int incy : incs)
            for (auto sc : scalars) {
              const int m = sh[0], n = sh[1], kl = sh[2], ku = sh[3];
              const bool row = c == conv::cblas_row;
              const bool t = naive::transposes(tr);
              const int lenx = t ? m : n, leny = t ? n : m;
              // Row-major: the stored band is that of A^T, n x m with ku
              // sub- and kl super-diagonals.
              band_array<double> band(row ? n : m, row ? m : n, row ? ku : kl,
                                      row ? kl : ku, m * 3 + n);
              const int bku = row ? kl : ku;
              naive::guarded_vector<double> x(lenx, incx), y(leny, incy);
              x.fill_int(4);
              y.fill_int(6);
              if (sc[1] == 0) {
                for (int i = 0; i < leny; ++i) y[i] = nan_d;
                y.snapshot();
              }
              // The dense M x N matrix of the call.
              std::vector<double> dense(size_t(m) * n, 0);
              for (int j = 0; j < n; ++j)
                for (int i = 0; i < m; ++i) {
                  const int si = row ? j : i, sj = row ? i : j;
                  const int r = bku + si - sj;
                  if (si >= sj - (row ? kl : ku) && si <= sj + (row ? ku : kl))
                    dense[i + size_t(j) * m] = band.a(r, sj);
                }
              std::vector<double> want = y.storage();
              naive::gemv<double>(tr, m, n, sc[0], dense.data(), m, x.data(),
                                  incx, sc[1], want.data(), incy);
              call_dgbmv(c, tr, m, n, kl, ku, sc[0], band.a.data(),
                         int(band.lda), x.data(), incx, sc[1], y.data(), incy);
              ASSERT_TRUE(y.matches(want))
                  << int(c) << " " << tr << " " << m << "x" << n << " kl "
                  << kl << " ku " << ku << " incs " << incx << "," << incy
                  << " alpha " << sc[0] << " beta " << sc[1];
              ASSERT_TRUE(band.a.unchanged());
            }
}

TEST(L2GbmvEntry, ThreadedAndLongVectors) {
  // Above the threshold (m n >= 250000, kl + ku >= 15) with 8 threads, and a
  // column count where the partial vectors of 16 parts would not fit the
  // buffer, so the serial driver runs: both give the reference result.
  scoped_threads server(8);
  const struct {
    int m, n, kl, ku, incx, incy;
    char trans;
  } cases[] = {{1000, 250, 10, 5, 1, 1, 'N'},  {250, 1000, 4, 11, -2, 1, 'T'},
               {700, 700, 7, 8, 1, -3, 'N'},   {700, 700, 7, 8, 2, 1, 'T'},
               {1200000, 64, 14, 1, 1, 2, 'N'}};
  for (const auto& c : cases) {
    scoped_threads many(c.m > 1000000 ? 16 : 8);
    const bool t = c.trans == 'T';
    const int lenx = t ? c.m : c.n, leny = t ? c.n : c.m, lda = c.kl + c.ku + 1;
    std::vector<double> a(size_t(lda) * c.n);
    naive::int_source g(3);
    for (auto& v : a) v = g.value<double>(-3, 3);
    std::vector<double> x = naive::int_vector<double>(lenx, c.incx, 8);
    std::vector<double> y = naive::int_vector<double>(leny, c.incy, 9);
    // The reference straight from the band: y_i += 2 A(i, j) x_j.
    std::vector<double> want = y;
    for (int j = 0; j < c.n; ++j)
      for (int i = std::max(0, j - c.ku); i <= std::min(c.m - 1, j + c.kl); ++i) {
        const double aij = a[size_t(c.ku + i - j) + size_t(j) * lda];
        const int yi = t ? j : i, xi = t ? i : j;
        want[size_t(naive::vpos(yi, leny, c.incy))] +=
            2 * aij * x[size_t(naive::vpos(xi, lenx, c.incx))];
      }
    call_dgbmv(conv::fortran, c.trans, c.m, c.n, c.kl, c.ku, 2, a.data(), lda,
               x.data(), c.incx, 1, y.data(), c.incy);
    EXPECT_TRUE(naive::compare_vector<double>(leny, y.data(), c.incy,
                                              want.data(), c.incy))
        << c.m << "x" << c.n << " " << c.trans;
  }
}

TEST(L2GbmvEntry, ComplexLayouts) {
  // The complex entry templates on reference slots, every CBLAS
  // transposition in both layouts: row-major swaps kl and ku and maps
  // A^H (113) and conj(A) (114) onto the r and c forms of the stored band.
  l2_test_table table;
  using E = elem<prec_z>;
  const int m = 7, n = 5, kl = 1, ku = 2, incx = 2, incy = -1;
  const E alpha(1, 2), beta(0, -1);
  for (bool row : {false, true})
    for (char tr : {'N', 'T', 'R', 'C'}) {
      const bool t = naive::transposes(tr);
      const int lenx = t ? m : n, leny = t ? n : m;
      // Row-major: the stored band is that of A^T (n x m, ku sub-, kl
      // super-diagonals).
      band_array<E> band(row ? n : m, row ? m : n, row ? ku : kl,
                         row ? kl : ku, 11);
      naive::guarded_vector<E> x(lenx, incx), y(leny, incy);
      x.fill_int(12);
      y.fill_int(13);
      std::vector<E> dense(size_t(m) * n, E(0));
      for (int j = 0; j < n; ++j)
        for (int i = std::max(0, j - ku); i <= std::min(m - 1, j + kl); ++i)
          dense[i + size_t(j) * m] =
              row ? band.a(kl + j - i, i) : band.a(ku + i - j, j);
      std::vector<E> want = y.storage();
      naive::gemv<E>(tr, m, n, alpha, dense.data(), m, x.data(), incx, beta,
                     want.data(), incy);
      const double al[2] = {1, 2}, be[2] = {0, -1};
      gbmv_cblas<prec_z>(row ? CblasRowMajor : CblasColMajor,
                         cblas_trans_of(tr), m, n, kl, ku, al,
                         reinterpret_cast<const double*>(band.a.data()),
                         int(band.lda),
                         reinterpret_cast<const double*>(x.data()), incx, be,
                         reinterpret_cast<double*>(y.data()), incy, "test");
      EXPECT_TRUE(y.matches(want)) << (row ? "row " : "col ") << tr;
      EXPECT_TRUE(band.a.unchanged());
    }
}

TEST(L2GbmvEntry, ThreadThreshold) {
  // The threaded driver clears one partial vector per part through the scal
  // slot; the serial driver with beta = 1 calls no scal at all.
  const struct {
    int threads, m, n, kl, ku;
    int scal_calls;
  } cases[] = {
      {4, 500, 500, 10, 5, 4},  // 250000 elements, kl + ku = 15: threaded
      {4, 499, 501, 10, 5, 0},  // 249999 elements
      {4, 500, 500, 9, 5, 0},   // kl + ku = 14
      {1, 500, 500, 10, 5, 0},  // one thread configured
  };
  for (const auto& c : cases) {
    l1test::spy_table spy;
    scoped_threads server(c.threads);
    const int lda = c.kl + c.ku + 1;
    std::vector<double> a(size_t(lda) * c.n, 1), x(size_t(c.n), 1),
        y(size_t(c.m), 0);
    call_dgbmv(conv::fortran, 'N', c.m, c.n, c.kl, c.ku, 1, a.data(), lda,
               x.data(), 1, 1, y.data(), 1);
    EXPECT_EQ(spy.log(l1test::log_scal).calls.load(), c.scal_calls)
        << c.m << "x" << c.n << " kl " << c.kl << " ku " << c.ku;
    EXPECT_EQ(y[100], double(c.kl + c.ku + 1));
  }
}

struct error_case {
  conv c;
  char trans;
  int m, n, kl, ku, lda, incx, incy;
  int position;  // -1: no report
};

TEST(L2GbmvEntry, ErrorPositions) {
  const error_case cases[] = {
      {conv::fortran, 'X', 2, 2, 0, 0, 1, 1, 1, 1},
      {conv::fortran, 'N', -1, 2, 0, 0, 1, 1, 1, 2},
      {conv::fortran, 'N', 2, -1, 0, 0, 1, 1, 1, 3},
      {conv::fortran, 'N', 2, 2, -1, -1, 1, 1, 1, 4},
      {conv::fortran, 'N', 2, 2, 0, -1, 1, 1, 1, 5},
      {conv::fortran, 'N', 2, 2, 1, 2, 3, 1, 1, 8},
      {conv::fortran, 'N', 2, 2, 1, 2, 4, 1, 1, -1},
      {conv::fortran, 'N', 2, 2, 0, 0, 1, 0, 0, 10},
      {conv::fortran, 'T', 2, 2, 0, 0, 1, 1, 0, 13},
      {conv::cblas_col, 'N', 2, 2, -1, 0, 1, 1, 1, 4},
      {conv::cblas_col, 'X', -1, 2, 0, 0, 1, 1, 1, 1},
      // Row-major: kl and ku, m and n trade positions.
      {conv::cblas_row, 'N', 2, 2, -1, -1, 1, 1, 1, 4},
      {conv::cblas_row, 'N', 2, 2, -1, 0, 1, 1, 1, 5},
      {conv::cblas_row, 'N', 2, 2, 0, -1, 1, 1, 1, 4},
      {conv::cblas_row, 'N', -1, 2, 0, 0, 1, 1, 1, 3},
      {conv::cblas_row, 'N', 2, -1, 0, 0, 1, 1, 1, 2},
      {conv::cblas_row, 'N', 3, 5, 1, 2, 3, 1, 1, 8},
      {conv::cblas_row, 'T', 3, 5, 1, 2, 4, 0, 1, 10},
  };
  for (const auto& e : cases) {
    std::vector<double> a(64, 1), x(8, 1);
    naive::guarded_vector<double> y(8, 1);
    y.fill_int(2);
    auto got = reports([&] {
      call_dgbmv(e.c, e.trans, e.m, e.n, e.kl, e.ku, 1, a.data(), e.lda,
                 x.data(), e.incx, 0, y.data(), e.incy);
    });
    const std::string what = std::to_string(int(e.c)) + " " + e.trans +
                             " m " + std::to_string(e.m) + " n " +
                             std::to_string(e.n) + " kl " +
                             std::to_string(e.kl) + " ku " +
                             std::to_string(e.ku);
    if (e.position < 0) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0], (std::pair<std::string, int>("DGBMV ", e.position)))
        << what;
    EXPECT_TRUE(y.unchanged()) << what;
  }
  auto got = reports([] {
    std::vector<double> a(4, 1), x(2, 1), y(2, 1);
    cblas_dgbmv(CBLAS_LAYOUT(0), CblasNoTrans, 2, 2, 0, 0, 1, a.data(), 1,
                x.data(), 1, 0, y.data(), 1);
  });
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"DGBMV ", 0}}));
  // An empty matrix leaves y alone, also with beta 0.
  naive::guarded_vector<double> y(5, 1);
  y.fill_int(3);
  std::vector<double> a(8, 1), x(8, 1);
  call_dgbmv(conv::fortran, 'T', 0, 5, 0, 0, 1, a.data(), 1, x.data(), 1, 0,
             y.data(), 1);
  EXPECT_TRUE(y.unchanged());
}

}  // namespace
