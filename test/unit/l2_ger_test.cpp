// GER: the threaded rank-1 drivers in every precision and form against the
// naive reference (also with a strided x longer than the copy block), and
// the entry points: both conventions and layouts, the complex c form in
// row-major storage, error positions and the choice of path.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "interface/ger_entry.h"
#include "l2_support.h"

extern "C" {
// Checks the rank-1 update by running each call on integer-filled, guarded operands and comparing
// the whole stored matrix with one computed naively from a copy taken before the call. One group
// of tests fetches the threaded drivers from their table and calls them directly; the other goes
// through the Fortran and CBLAS entries, which choose a path and exchange the operands for
// row-major storage. Kernel tables and thread counts are installed by scoped objects, so each must
// stay alive across the calls it is meant to affect. A counting kernel shows which path an entry
// took, and a collector of error reports shows which argument it rejected.
void dger_(const int*, const int*, const double*, const double*, const int*,
           const double*, const int*, double*, const int*);
}

using namespace l2test;

namespace {

// A := alpha op_x(x) op_y(y)^T + A by the naive reference; form bit 0
// conjugates y, bit 1 conjugates x.
template <class E>
void ger_reference(int form, i64 m, i64 n, E alpha, std::vector<E> xs,
                   i64 incx, std::vector<E> ys, i64 incy, E* a, i64 lda) {
  // xs and ys are by-value copies, so conjugating them here leaves the caller's operands intact
  // for the call under test. Form 3 runs both loops, form 0 neither; geru itself conjugates
  // nothing.
  if (form & 2)
    for (auto& v : xs) v = naive::conj(v);
  if (form & 1)
    for (auto& v : ys) v = naive::conj(v);
  naive::geru<E>(m, n, alpha, xs.data(), incx, ys.data(), incy, a, lda);
}

// Runs one threaded driver straight from the driver table, bypassing the entry's argument checks
// and path choice, so small shapes reach it too.
template <class Pr>
void check_ger_thread(int form, i64 m, i64 n, i64 incx, i64 incy,
                      int threads) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  naive::guarded_matrix<E> a(m, n, m + 2);
  a.fill_int(3 + form);
  naive::guarded_vector<E> x(m, incx), y(n, incy);
  x.fill_int(4);
  y.fill_int(5);
  const E alpha = scalar<Pr>(-2, Pr::is_complex ? 3 : 0);
  // The expected matrix starts as a copy of the filled storage, so it has to be taken after
  // fill_int and before the driver updates a in place.
  std::vector<E> want = a.storage();
  ger_reference<E>(form, m, n, alpha, x.storage(), incx, y.storage(), incy,
                   want.data(), m + 2);
  // Scratch is counted in reals, one element per row of x plus 16: 7 complex rows give 7 * 2 + 16
  // = 30.
  std::vector<R> work(size_t(m * Pr::comp + 16));
  // The driver gets pointers adjusted by rebase for length, increment and reals per element, while
  // the reference above takes the unadjusted vectors with the same signed increments.
  const R* xp = rebase(reinterpret_cast<const R*>(x.data()), m, incx, Pr::comp);
  const R* yp = rebase(reinterpret_cast<const R*>(y.data()), n, incy, Pr::comp);
  R* ap = reinterpret_cast<R*>(a.data());
  const auto driver = l2_drivers<Pr>::ger_thread[form];
  // Complex drivers take alpha as a pointer to a real and imaginary pair, real ones by value; if
  // constexpr keeps the call that does not fit from being compiled.
  if constexpr (Pr::is_complex) {
    const R al[2] = {alpha.real(), alpha.imag()};
    driver(m, n, al, xp, incx, yp, incy, ap, m + 2, work.data(), threads);
  } else {
    driver(m, n, alpha, xp, incx, yp, incy, ap, m + 2, work.data(), threads);
  }
  EXPECT_TRUE(a.matches(want)) << "form " << form << " " << m << "x" << n
                               << " incs " << incx << "," << incy
                               << " threads " << threads;
  EXPECT_TRUE(x.unchanged());
  EXPECT_TRUE(y.unchanged());
}

TEST(L2GerThread, EveryFormAndPrecisionMatchesReference) {
  l2_test_table table;
  scoped_threads server(8);
  // Several shapes have fewer columns or rows than threads, such as 33x5 on 8 and 1x40 on 16, and
  // the increments mix signs and strides.
  const struct {
    i64 m, n, incx, incy;
    int threads;
  } shapes[] = {{7, 10, 1, 1, 4}, {33, 5, 2, -1, 8}, {1, 40, -3, 2, 16},
                {20, 1, 1, -3, 3}, {64, 64, -1, 1, 16}};
  for (const auto& s : shapes) {
    check_ger_thread<prec_s>(0, s.m, s.n, s.incx, s.incy, s.threads);
    check_ger_thread<prec_d>(0, s.m, s.n, s.incx, s.incy, s.threads);
    // Only the complex precisions run all four forms, since conjugation changes nothing for real
    // operands.
    for (int form = 0; form < 4; ++form) {
      check_ger_thread<prec_c>(form, s.m, s.n, s.incx, s.incy, s.threads);
      check_ger_thread<prec_z>(form, s.m, s.n, s.incx, s.incy, s.threads);
    }
  }
}

TEST(L2GerThread, StridedXLongerThanTheCopyBlock) {
  // x is copied in blocks of 2^20 elements: every block and the short last
  // one update their rows once.
  scoped_threads server(4);
  // 1048576 + 37 rows make one full block and a remainder of 37, and the strides -2 and 3 keep x
  // from being contiguous. The 9-column matrix alone takes about 75 MB, and the expected copy as
  // much again.
  check_ger_thread<prec_d>(0, (i64(1) << 20) + 37, 3, -2, 1, 1);
  check_ger_thread<prec_d>(0, (i64(1) << 20) + 37, 9, 3, -1, 4);
}

// ---------------------------------------------------------- entry points

enum class conv { fortran, cblas_col, cblas_row };

// m, n, x and y are passed in their logical roles for every convention; the row-major exchange is
// left to the entry. For cblas_row, lda must be at least n.
void call_dger(conv c, int m, int n, double alpha, const double* x, int incx,
               const double* y, int incy, double* a, int lda) {
  if (c == conv::fortran)
    dger_(&m, &n, &alpha, x, &incx, y, &incy, a, &lda);
  else
    cblas_dger(c == conv::cblas_col ? CblasColMajor : CblasRowMajor, m, n,
               alpha, x, incx, y, incy, a, lda);
}

TEST(L2GerEntry, MatchesReference) {
  // 100x90 is 9000 elements, above the 8192 up to which unit strides take the direct call, so with
  // 8 threads this size reaches the threaded driver.
  const int sizes[][2] = {{1, 1}, {7, 5}, {4, 33}, {33, 17}, {100, 90}};
  const int incs[] = {1, 2, -1, -3};
  for (int threads : {1, 8}) {
    scoped_threads server(threads);
    for (conv c : {conv::fortran, conv::cblas_col, conv::cblas_row})
      for (auto sz : sizes)
        for (int incx : incs)
          for (int incy : incs)
            for (double alpha : {1.0, -2.0, 0.0}) {
              const int m = sz[0], n = sz[1];
              const bool row = c == conv::cblas_row;
              // Row-major: the stored array is A^T, n x m by columns.
              const int rows = row ? n : m, cols = row ? m : n, lda = rows + 3;
              naive::guarded_matrix<double> a(rows, cols, lda);
              a.fill_int(m + 2 * n);
              naive::guarded_vector<double> x(m, incx), y(n, incy);
              x.fill_int(1);
              y.fill_int(2);
              std::vector<double> want = a.storage();
              // Transposing A + alpha x y^T gives A^T + alpha y x^T, so the reference swaps the
              // vectors and the dimensions. A 7x5 row-major case is checked as a 5x7 column-major
              // one with lda 8.
              if (row)
                naive::ger<double>(n, m, alpha, y.data(), incy, x.data(),
                                   incx, want.data(), lda);
              else
                naive::ger<double>(m, n, alpha, x.data(), incx, y.data(),
                                   incy, want.data(), lda);
              call_dger(c, m, n, alpha, x.data(), incx, y.data(), incy,
                        a.data(), lda);
              ASSERT_TRUE(a.matches(want))
                  << int(c) << " " << m << "x" << n << " incs " << incx << ","
                  << incy << " alpha " << alpha << " threads " << threads;
              ASSERT_TRUE(x.unchanged());
              ASSERT_TRUE(y.unchanged());
            }
  }
}

TEST(L2GerEntry, ComplexFormsInBothLayouts) {
  // The complex entry templates on reference slots: gerc in row-major
  // storage runs the v form on the exchanged vectors and gives x y^H on the
  // row-major matrix; geru keeps its form.
  l2_test_table table;
  using E = elem<prec_z>;
  const int m = 6, n = 9, incx = -2, incy = 3;
  for (int threads : {1, 4}) {
    scoped_threads server(threads);
    for (int form : {ger_u, ger_c})
      for (int layout : {CblasColMajor, CblasRowMajor}) {
        const bool row = layout == CblasRowMajor;
        const int rows = row ? n : m, cols = row ? m : n, lda = rows + 1;
        naive::guarded_matrix<E> a(rows, cols, lda);
        a.fill_int(form + 7);
        naive::guarded_vector<E> x(m, incx), y(n, incy);
        x.fill_int(8);
        y.fill_int(9);
        const E alpha(2, -1);
        // The reference on the M x N matrix, stored back as the call stores it.
        std::vector<E> full(size_t(m) * n);
        // full holds the logical M x N matrix by columns with no padding, whichever layout a has,
        // so one reference call serves both layouts.
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < m; ++i)
            full[i + size_t(j) * m] = row ? a(j, i) : a(i, j);
        // In row-major storage the c form becomes conj(y) x^T on the stored transpose: the
        // conjugate moves from the second factor to the first, which exchanging the vectors alone
        // would not give.
        if (form == ger_u)
          naive::geru<E>(m, n, alpha, x.data(), incx, y.data(), incy,
                         full.data(), m);
        else
          naive::gerc<E>(m, n, alpha, x.data(), incx, y.data(), incy,
                         full.data(), m);
        // Starting from a's storage keeps the padding row in the expected result; only the m * n
        // elements are replaced. For i = 1, j = 2, element 13 of full goes to 2 + 1 * 10 = 12 by
        // rows or 1 + 2 * 7 = 15 by columns.
        std::vector<E> want = a.storage();
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < m; ++i)
            want[row ? j + size_t(i) * lda : i + size_t(j) * lda] =
                full[i + size_t(j) * m];
        const double al[2] = {2, -1};
        const double* xp = reinterpret_cast<const double*>(x.data());
        const double* yp = reinterpret_cast<const double*>(y.data());
        double* ap = reinterpret_cast<double*>(a.data());
        // The form is a template argument of ger_cblas, so the loop variable has to be turned into
        // a constant by a branch.
        if (form == ger_u)
          ger_cblas<prec_z, ger_u>(layout, m, n, al, xp, incx, yp, incy, ap,
                                   lda, "test");
        else
          ger_cblas<prec_z, ger_c>(layout, m, n, al, xp, incx, yp, incy, ap,
                                   lda, "test");
        EXPECT_TRUE(a.matches(want)) << "form " << form << " layout "
                                     << layout << " threads " << threads;
      }
  }
}

// The dger_k calls of the selected table, with whether they had a buffer.
std::atomic<int> ger_calls{0}, ger_calls_without_buffer{0};
// Counts the call and forwards it to the selected table's kernel, so the update still happens and
// results can be checked. The test patches its own copy of the table, which leaves the selected
// one pointing at the real kernel. The counters are atomic, so calls from several threads would
// add up correctly.
int spy_dger(i64 m, i64 n, i64 d, double alpha, const double* x, i64 incx,
             const double* y, i64 incy, double* a, i64 lda, double* buffer) {
  ger_calls.fetch_add(1);
  if (buffer == nullptr) ger_calls_without_buffer.fetch_add(1);
  return l1test::selected().dger_k(m, n, d, alpha, x, incx, y, incy, a, lda,
                                   buffer);
}

TEST(L2GerEntry, PathChoice) {
  const struct {
    int threads, m, n, incx;
    int calls, without_buffer;  // dger_k calls; the threaded driver has none
  } cases[] = {
      {4, 64, 128, 1, 1, 1},  // 8192 elements, unit strides: direct call
      {1, 64, 129, 1, 1, 0},  // 8256: the slot with a work vector
      {4, 64, 129, 1, 0, 0},  // 8256 with 4 threads: the threaded driver
      {4, 2, 5, 2, 1, 0},     // a strided x: the slot with a work vector
  };
  for (const auto& c : cases) {
    // The scoped table is given the address of t, so t is declared first and therefore destroyed
    // last.
    target_table t = l1test::selected();
    t.dger_k = &spy_dger;
    ref3::scoped_table use(&t);
    scoped_threads server(c.threads);
    // The counters are globals and would otherwise carry over from the previous case.
    ger_calls = 0;
    ger_calls_without_buffer = 0;
    std::vector<double> a(size_t(c.m) * c.n, 1), x(size_t(c.m) * c.incx, 1),
        y(size_t(c.n), 2);
    call_dger(conv::fortran, c.m, c.n, 3, x.data(), c.incx, y.data(), 1,
              a.data(), c.m);
    EXPECT_EQ(ger_calls.load(), c.calls) << c.m << "x" << c.n;
    EXPECT_EQ(ger_calls_without_buffer.load(), c.without_buffer);
    // Each element becomes 1 + 3 * 1 * 2 = 7. Checking the first and last also proves the update
    // ran in the threaded case, where the spy sees no call.
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a.back(), 7);
  }
}

// The cases are filled in by position, with lda after both increments as in the argument order of
// the call.
struct error_case {
  conv c;
  int m, n, incx, incy, lda;
  int position;  // -1: no report
};

TEST(L2GerEntry, ErrorPositions) {
  // With several bad arguments the lowest position is reported: n = -1 with both increments 0
  // gives 2, not 5. An lda of 0 is rejected even for m = 0, so the checks come before the return
  // for an empty matrix.
  const error_case cases[] = {
      {conv::fortran, -1, 2, 1, 1, 2, 1},
      {conv::fortran, 2, -1, 1, 1, 2, 2},
      {conv::fortran, 2, 2, 0, 0, 2, 5},
      {conv::fortran, 2, -1, 0, 0, 2, 2},
      {conv::fortran, 2, 2, 1, 0, 2, 7},
      {conv::fortran, 3, 2, 1, 1, 2, 9},
      {conv::fortran, 0, 2, 1, 1, 0, 9},
      {conv::fortran, 0, 0, 1, 1, 1, -1},
      {conv::cblas_col, 2, 2, 0, 1, 2, 5},
      {conv::cblas_col, 3, 2, 1, 1, 2, 9},
      // Row-major: incX is 7, incY 5, M 2, N 1, lda < N 9.
      {conv::cblas_row, 2, 2, 0, 1, 2, 7},
      {conv::cblas_row, 2, 2, 1, 0, 2, 5},
      {conv::cblas_row, -1, 2, 1, 1, 2, 2},
      {conv::cblas_row, 2, -1, 1, 1, 2, 1},
      {conv::cblas_row, 2, 3, 1, 1, 2, 9},
      {conv::cblas_row, 3, 2, 1, 1, 2, -1},
  };
  for (const auto& e : cases) {
    naive::guarded_matrix<double> a(3, 3, 3);
    a.fill_int(1);
    std::vector<double> x(4, 1), y(4, 1);
    auto got = reports([&] {
      call_dger(e.c, e.m, e.n, 2, x.data(), e.incx, y.data(), e.incy,
                a.data(), e.lda);
    });
    const std::string what = std::to_string(int(e.c)) + " m " +
                             std::to_string(e.m) + " n " + std::to_string(e.n);
    // An accepted call may update A, as the 3x2 row-major case does with alpha 2, so the check for
    // an unchanged matrix applies to rejected calls only.
    if (e.position < 0) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    // This must stop the test when nothing was reported, because got[0] is read next.
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0], (std::pair<std::string, int>("DGER  ", e.position)))
        << what;
    EXPECT_TRUE(a.unchanged()) << what;
  }
  // Trailing blanks are part of the routine names and are not uniform: CGERC carries one and ZGERC
  // two, so the comparisons are exact.
  EXPECT_EQ((ger_routine_name<prec_c, ger_u>().length), 8u);
  EXPECT_EQ(std::string(ger_routine_name<prec_c, ger_c>().text), "CGERC ");
  EXPECT_EQ(std::string(ger_routine_name<prec_z, ger_c>().text), "ZGERC  ");
}

}  // namespace
