// The symmetric and Hermitian Level-2 entry points: the exported double
// routines in all three conventions (Fortran-style, CBLAS column-major and
// row-major) against the naive reference on integer data, with one and
// sixteen threads and at the direct-update and thread thresholds; their
// argument checks; and the entry templates of the other precisions
// (complex symmetric and Hermitian included) on reference kernels.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "interface/sym_entry.h"
#include "l1_entry_support.h"
#include "support/naive_blas.h"
#include "support/ref_level2_table.h"
#include "support/xerbla_reports.h"

// The exported Fortran-style routines (C callers pass no string lengths).
extern "C" {
// These declarations are written by hand, and C linkage carries no argument types, so a wrong
// parameter here would still link and fail only at run time. Each argument is passed by address,
// scalars included.
void dsymv_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, const double*, double*, const int*);
void dsbmv_(const char*, const int*, const int*, const double*, const double*,
            const int*, const double*, const int*, const double*, double*,
            const int*);
void dspmv_(const char*, const int*, const double*, const double*,
            const double*, const int*, const double*, double*, const int*);
void dsyr_(const char*, const int*, const double*, const double*, const int*,
           double*, const int*);
void dspr_(const char*, const int*, const double*, const double*, const int*,
           double*);
void dsyr2_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, double*, const int*);
void dspr2_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, double*);
}

namespace {

using namespace tesmira;
using i64 = std::int64_t;
using l1test::scoped_threads;
using symentry::op;

// The numeric value of a convention appears in failure messages: "conv 2" is a row-major CBLAS
// call.
enum class conv { fortran, cblas_col, cblas_row };
const conv all_convs[] = {conv::fortran, conv::cblas_col, conv::cblas_row};

// The triangle the naive model reads: a row-major call's stored triangle is
// the other one of the same memory read by columns.
char model_uplo(conv c, char uplo) {
  // With row-major storage and lda 4, element (0,1) lies at index 1; read by columns, index 1 is
  // (1,0), in the lower triangle. The matrix is symmetric, so swapping the letter is all the model
  // needs.
  return c == conv::cblas_row ? (uplo == 'U' ? 'L' : 'U') : uplo;
}
// Any letter other than U becomes lower, so a bad letter can be tried only through the Fortran
// form. A bad CBLAS triangle has to be cast directly from an integer, as ErrorPositions does.
CBLAS_UPLO cblas_uplo(char u) { return u == 'U' ? CblasUpper : CblasLower; }
// The Fortran convention also yields column-major here, but call() does not use the layout for it.
CBLAS_LAYOUT cblas_layout(conv c) {
  return c == conv::cblas_row ? CblasRowMajor : CblasColMajor;
}

// Number of elements in the matrix buffer. Packed forms ignore lda and hold one triangle, so n = 7
// gives 28; full and band forms take lda * n, so n = 7 with lda 8 gives 56. With n = 0 the result
// is 0.
i64 stored_size(op o, i64 n, i64 lda) {
  return o == op::spmv || o == op::spr || o == op::spr2 ? n * (n + 1) / 2
                                                       : lda * n;
}

// One call of an exported double routine.
struct call_args {
  // The callers fill this struct by position, so reordering fields means changing every brace
  // list. They pass the same buffer as a and am, and the same one as y and ym: products read a and
  // write ym, updates read x and y and write am.
  op o;
  conv c;
  char uplo;
  int n, k, lda, incx, incy;
  double alpha, beta;
  const double* a;
  double* am;  // the updated matrix
  const double* x;
  const double* y;
  double* ym;
};

// Sends one set of arguments to the routine chosen by operation and convention. The letter is
// copied to a local because the Fortran form needs its address. Fields an operation has no use
// for, such as k outside sbmv or beta in the updates, are simply not passed.
void call(const call_args& s) {
  const char u = s.uplo;
  const CBLAS_LAYOUT l = cblas_layout(s.c);
  const CBLAS_UPLO cu = cblas_uplo(u);
  const bool f = s.c == conv::fortran;
  switch (s.o) {
    case op::symv:
      f ? dsymv_(&u, &s.n, &s.alpha, s.a, &s.lda, s.x, &s.incx, &s.beta, s.ym, &s.incy)
        : cblas_dsymv(l, cu, s.n, s.alpha, s.a, s.lda, s.x, s.incx, s.beta, s.ym, s.incy);
      break;
    case op::sbmv:
      f ? dsbmv_(&u, &s.n, &s.k, &s.alpha, s.a, &s.lda, s.x, &s.incx, &s.beta, s.ym,
                 &s.incy)
        : cblas_dsbmv(l, cu, s.n, s.k, s.alpha, s.a, s.lda, s.x, s.incx, s.beta, s.ym,
                      s.incy);
      break;
    case op::spmv:
      f ? dspmv_(&u, &s.n, &s.alpha, s.a, s.x, &s.incx, &s.beta, s.ym, &s.incy)
        : cblas_dspmv(l, cu, s.n, s.alpha, s.a, s.x, s.incx, s.beta, s.ym, s.incy);
      break;
    case op::syr:
      f ? dsyr_(&u, &s.n, &s.alpha, s.x, &s.incx, s.am, &s.lda)
        : cblas_dsyr(l, cu, s.n, s.alpha, s.x, s.incx, s.am, s.lda);
      break;
    case op::spr:
      f ? dspr_(&u, &s.n, &s.alpha, s.x, &s.incx, s.am)
        : cblas_dspr(l, cu, s.n, s.alpha, s.x, s.incx, s.am);
      break;
    case op::syr2:
      f ? dsyr2_(&u, &s.n, &s.alpha, s.x, &s.incx, s.y, &s.incy, s.am, &s.lda)
        : cblas_dsyr2(l, cu, s.n, s.alpha, s.x, s.incx, s.y, s.incy, s.am, s.lda);
      break;
    case op::spr2:
      f ? dspr2_(&u, &s.n, &s.alpha, s.x, &s.incx, s.y, &s.incy, s.am)
        : cblas_dspr2(l, cu, s.n, s.alpha, s.x, s.incx, s.y, s.incy, s.am);
      break;
  }
}

const char* op_name(op o) {
  switch (o) {
    case op::symv: return "dsymv";
    case op::sbmv: return "dsbmv";
    case op::spmv: return "dspmv";
    case op::syr: return "dsyr";
    case op::spr: return "dspr";
    case op::syr2: return "dsyr2";
    case op::spr2: return "dspr2";
  }
  return "";
}

// Splits the operations by what they write: a product overwrites y and must leave the matrix
// alone, an update does the opposite. check() chooses its whole comparison by this.
bool is_product(op o) { return o == op::symv || o == op::sbmv || o == op::spmv; }
// The same three operations are listed in stored_size; the two must agree, or check() would treat
// a packed buffer as one with columns of length lda.
bool is_packed(op o) { return o == op::spmv || o == op::spr || o == op::spr2; }

// Runs one exported call and compares with the naive model.
::testing::AssertionResult check(op o, conv c, char uplo, int n, int k, int incx,
                                 int incy, double alpha, double beta) {
  const char mu = model_uplo(c, uplo);
  // One more than the smallest legal value, k + 1 for a band and n for full storage, so each
  // column has a spare row and a routine that confuses lda with the row count gives a wrong
  // result. Packed calls do not use it.
  const int lda = o == op::sbmv ? k + 2 : n + 1;
  const i64 size = stored_size(o, n, lda);
  naive::guarded_vector<double> x(n, incx), y(n, incy);
  x.fill_int(5 + n);
  y.fill_int(6 + n);
  // Puts a zero inside x, so that a routine which skips zero entries still has to agree with the
  // model.
  if (n > 3) x[2] = 0;
  // With beta 0 a product must overwrite y without reading it. NaN times 0 is still NaN, so a
  // routine that scales y instead leaves NaN in the result. Updates only read y and keep their
  // integer data.
  const bool nan_y = is_product(o) && beta == 0;
  if (nan_y) {
    for (i64 i = 0; i < n; ++i) y[i] = std::numeric_limits<double>::quiet_NaN();
    y.snapshot();
  }
  // Taken after the zero is stored, since unchanged() compares with the latest snapshot and would
  // otherwise blame the call for the test's own edit.
  x.snapshot();
  naive::guarded_vector<double> a(size, 1);
  a.fill_int(7 + n);
  std::string what = std::string(op_name(o)) + " conv " + std::to_string(int(c)) +
                     " " + uplo + " n " + std::to_string(n) + " k " + std::to_string(k) +
                     " inc " + std::to_string(incx) + "," + std::to_string(incy) +
                     " alpha " + std::to_string(alpha) + " beta " + std::to_string(beta);
  call_args s{o,      c,        uplo,     n,         k,      lda,
              incx,   incy,     alpha,    beta,      a.data(), a.data(),
              x.data(), y.data(), y.data()};
  if (is_product(o)) {
    // The model works on a copy made before the call, because the routine overwrites y in place.
    auto want = y.storage();
    if (o == op::symv)
      naive::symv<double>(mu, n, alpha, a.data(), lda, x.data(), incx, beta, want.data(), incy);
    else if (o == op::sbmv)
      naive::sbmv<double>(mu, n, k, alpha, a.data(), lda, x.data(), incx, beta, want.data(),
                          incy);
    else
      naive::spmv<double>(mu, n, alpha, a.data(), x.data(), incx, beta, want.data(), incy);
    auto before = a.storage();
    call(s);
    // The result is compared first, then the matrix and x are checked for stray writes. Each later
    // test runs only while the earlier ones hold, so the message describes the first failure.
    auto r = y.matches(want);
    if (r) r = a.matches(before);
    if (r) r = x.unchanged();
    return r ? r : r << " (" << what << ")";
  }
  auto want = a.storage();
  if (o == op::syr) naive::syr<double>(mu, n, alpha, x.data(), incx, want.data(), lda);
  if (o == op::spr) naive::spr<double>(mu, n, alpha, x.data(), incx, want.data());
  if (o == op::syr2)
    naive::syr2<double>(mu, n, alpha, x.data(), incx, y.data(), incy, want.data(), lda);
  if (o == op::spr2)
    naive::spr2<double>(mu, n, alpha, x.data(), incx, y.data(), incy, want.data());
  // Full storage: only the stored triangle may change.
  if (!is_packed(o)) {
    // Entries outside the stored triangle, and the spare row i = n of each column, are put back to
    // their old values in the expected matrix. The comparison then fails if the routine writes
    // there, whatever the model did. This copy must be made before the call changes a.
    const auto before = a.storage();
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < lda; ++i)
        if (i >= n || !naive::detail::stored(mu, i, j))
          want[std::size_t(i + j * lda)] = before[std::size_t(i + j * lda)];
  }
  call(s);
  auto r = a.matches(want);
  if (r) r = x.unchanged();
  if (r) r = y.unchanged();
  return r ? r : r << " (" << what << ")";
}

// The alpha and beta pairs cover overwriting y, the general case, scaling alone (0, 2) and no
// change at all (0, 1). Size 230 lies above the threading limit of 200 for symv, and k = 80 makes
// the band wider than the largest band matrix, n = 70.
TEST(L2SymEntry, ProductsMatchReference) {
  for (int threads : {1, 16}) {
    scoped_threads server(threads);
    for (op o : {op::symv, op::sbmv, op::spmv})
      for (conv c : all_convs)
        for (char u : {'U', 'L'})
          for (int n : {0, 1, 6, 33, o == op::symv ? 230 : 70})
            for (auto inc : {std::pair{1, 1}, std::pair{-2, 3}})
              for (auto ab : {std::pair{2.0, 0.0}, std::pair{-1.0, 3.0},
                              std::pair{0.0, 2.0}, std::pair{0.0, 1.0}})
                for (int k : o == op::sbmv ? std::vector<int>{0, 3, 80}
                                           : std::vector<int>{0})
                  EXPECT_TRUE(check(o, c, u, n, k, inc.first, inc.second, ab.first,
                                    ab.second));
  }
}

// The pairs 49, 50 and 99, 100 test neighbouring sizes around a change of path. Each vector gets a
// negative increment in one of the cases, and alpha 0 must leave the matrix as it was. The
// trailing 0 for beta is a filler that updates ignore.
TEST(L2SymEntry, UpdatesMatchReference) {
  for (int threads : {1, 16}) {
    scoped_threads server(threads);
    for (op o : {op::syr, op::spr, op::syr2, op::spr2})
      for (conv c : all_convs)
        for (char u : {'U', 'L'})
          for (int n : {0, 1, 7, 49, 50, 99, 100, 131})
            for (auto inc : {std::pair{1, 1}, std::pair{-1, 2}, std::pair{1, -3}})
              for (double alpha : {2.0, 0.0})
                EXPECT_TRUE(check(o, c, u, n, 0, inc.first, inc.second, alpha, 0));
  }
}

// The full-storage product runs threaded from n = 200 when more than one
// thread is configured: the symv slot is then called once per part.
std::atomic<int> symv_calls{0};
// Counts its calls and passes the work to the reference kernel, so the product stays correct while
// being counted. The counter is atomic because several threads may enter at once. The signature
// has to match the table slot it replaces.
int counting_symv(i64 m, i64 offset, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buf) {
  symv_calls.fetch_add(1);
  return ref2::ref_l2<prec_d>::symv_real<true, false, false>(m, offset, alpha, a, lda, x,
                                                             incx, y, incy, buf);
}

TEST(L2SymEntry, FullProductThreadThreshold) {
  // A copy of the active table with one slot replaced. It is declared before the scope that points
  // to it, so it is destroyed after the scope ends.
  target_table t = *current_table();
  t.dsymv_U = &counting_symv;
  ref3::scoped_table scope(&t);
  // Size 199 stays in one part with four threads, 200 splits into four, and 400 with a single
  // thread stays whole, so both the size and the thread count must allow splitting.
  for (auto [threads, n, parts] : {std::tuple{4, 199, 1}, std::tuple{4, 200, 4},
                                   std::tuple{1, 400, 1}}) {
    scoped_threads server(threads);
    std::vector<double> a(std::size_t(n) * n, 1), x(std::size_t(n), 1), y(std::size_t(n), 0);
    // Reset for each case, or the counts would add up across the loop.
    symv_calls = 0;
    cblas_dsymv(CblasColMajor, CblasUpper, n, 1, a.data(), n, x.data(), 1, 0, y.data(), 1);
    EXPECT_EQ(symv_calls.load(), parts) << n;
    // With the matrix and x all ones, each entry of y is n. Row 0 of the upper triangle has an
    // entry in every column, so y[0] shows a part that was lost or added twice when the partial
    // results were combined.
    EXPECT_EQ(y[0], double(n));
    EXPECT_EQ(y[std::size_t(n - 1)], double(n));
  }
}

// Argument checks: the lowest failing position, nothing touched.
TEST(L2SymEntry, ErrorPositions) {
  struct error_case {
    op o;
    conv c;
    char uplo;
    int n, k, lda, incx, incy, position;  // position -1: accepted
  };
  // Positions follow the Fortran argument list even for CBLAS calls, so the layout is not counted:
  // a short lda in symv is 5 in both. Rows with several faults fix the order, as with X and n =
  // -1, which give 1. An lda of 0 fails even for n = 0, while a band matrix needs only k + 1 rows,
  // so lda 1 with k = 0 is accepted for n = 5.
  const error_case cases[] = {
      {op::symv, conv::fortran, 'X', -1, 0, 1, 1, 1, 1},
      {op::symv, conv::fortran, 'V', 2, 0, 2, 1, 1, 1},
      {op::symv, conv::fortran, 'U', -1, 0, 1, 1, 1, 2},
      {op::symv, conv::fortran, 'U', 0, 0, 0, 1, 1, 5},
      {op::symv, conv::fortran, 'L', 2, 0, 2, 0, 0, 7},
      {op::symv, conv::fortran, 'L', 2, 0, 2, 1, 0, 10},
      {op::symv, conv::cblas_row, 'U', 3, 0, 2, 1, 1, 5},
      {op::sbmv, conv::fortran, 'U', 2, 0, 1, 1, 1, -1},
      {op::sbmv, conv::fortran, 'U', 5, 0, 1, 1, 1, -1},
      {op::sbmv, conv::fortran, 'U', 5, 3, 3, 1, 1, 6},
      {op::sbmv, conv::fortran, 'L', 5, -1, 3, 1, 1, 3},
      {op::sbmv, conv::cblas_col, 'L', 5, 1, 2, 0, 1, 8},
      {op::sbmv, conv::cblas_row, 'L', 5, 1, 2, 1, 0, 11},
      {op::spmv, conv::fortran, 'U', 3, 0, 0, 0, 1, 6},
      {op::spmv, conv::fortran, 'U', 3, 0, 0, 1, 0, 9},
      {op::spmv, conv::fortran, 'M', 3, 0, 0, 1, 1, 1},
      {op::syr, conv::fortran, 'U', 0, 0, 0, 1, 1, 7},
      {op::syr, conv::fortran, 'U', 2, 0, 2, 0, 1, 5},
      {op::syr, conv::cblas_row, 'L', 3, 0, 2, 1, 1, 7},
      {op::spr, conv::fortran, 'L', 2, 0, 0, 0, 1, 5},
      {op::spr, conv::cblas_col, 'L', -2, 0, 0, 1, 1, 2},
      {op::syr2, conv::fortran, 'U', 3, 0, 2, 1, 1, 9},
      {op::syr2, conv::fortran, 'U', 3, 0, 3, 1, 0, 7},
      {op::syr2, conv::fortran, 'U', 3, 0, 3, 0, 0, 5},
      {op::syr2, conv::cblas_row, 'U', 3, 0, 3, 0, 1, 5},
      {op::spr2, conv::fortran, 'L', 3, 0, 0, 1, 0, 7},
      {op::spr2, conv::cblas_row, 'L', 3, 0, 0, 1, 0, 7},
  };
  // Indexed by the numeric value of op, so the order must follow that enumeration. Names are
  // padded with blanks to six characters, as they are reported.
  const char* names[] = {"DSYMV ", "DSBMV ", "DSPMV ", "DSYR  ", "DSPR  ", "DSYR2 ",
                         "DSPR2 "};
  for (const auto& e : cases) {
    naive::guarded_vector<double> a(64, 1), x(8, 1), y(8, 1);
    a.fill_int(1);
    x.fill_int(2);
    y.fill_int(3);
    call_args s{e.o,   e.c,    e.uplo,   e.n,      e.k,      e.lda,    e.incx,  e.incy,
                2.0,   0.0,    a.data(), a.data(), x.data(), y.data(), y.data()};
    auto got = naive::xerbla_reports([&] { call(s); });
    const std::string what = std::string(op_name(e.o)) + " conv " +
                             std::to_string(int(e.c)) + " " + e.uplo + " n " +
                             std::to_string(e.n) + " expect " + std::to_string(e.position);
    // An accepted call has beta 0 and writes y, so the checks for untouched data below must be
    // skipped.
    if (e.position < 0) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines read got[0], which does not exist when
    // nothing was reported.
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0].first, names[int(e.o)]) << what;
    EXPECT_EQ(got[0].second, e.position) << what;
    EXPECT_TRUE(a.unchanged()) << what;
    EXPECT_TRUE(y.unchanged()) << what;
  }
  // A bad layout is parameter 0; a bad CBLAS triangle parameter 1.
  std::vector<double> a(4, 1), x(2, 1), y(2, 1);
  // The CBLAS values are 101 and 102 for layouts and 121 and 122 for triangles, so 103 and 120
  // match neither. Both calls share one capture, and the reports are expected in call order.
  auto got = naive::xerbla_reports([&] {
    cblas_dspr2(CBLAS_LAYOUT(103), CblasUpper, 2, 1, x.data(), 1, y.data(), 1, a.data());
    cblas_dsyr(CblasRowMajor, CBLAS_UPLO(120), 2, 1, x.data(), 1, a.data(), 2);
  });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (std::pair<std::string, int>{"DSPR2 ", 0}));
  EXPECT_EQ(got[1], (std::pair<std::string, int>{"DSYR  ", 1}));
}

// ---------------------------------------------- the other precisions

// The checks of the complex routines that are not exported yet: which
// letters each takes, and the row-major Hermitian rank-2 calls, which report
// incx at position 7 and incy at 5.
TEST(L2SymEntry, ComplexErrorPositions) {
  using R = double;
  // Complex values are passed as pairs of reals, so the 2 by 2 matrix takes eight and each vector
  // of two takes four.
  const R alpha[2] = {1, 0}, beta[2] = {1, 0};
  R a[8] = {}, x[4] = {}, y[4] = {};
  // The triangle code, n and lda are valid here, so only the increments can be reported.
  const auto her2 = [&](bool row_major, int incx, int incy) {
    return naive::xerbla_reports([&] {
      symentry::update_run<prec_z, true, false, true>(cblas_all_good, "t", 0, 2, alpha, x,
                                                      incx, y, incy, a, 2, row_major);
    });
  };
  using report = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(her2(true, 0, 1), (report{{"ZHER2 ", 7}}));
  EXPECT_EQ(her2(true, 1, 0), (report{{"ZHER2 ", 5}}));
  // With both increments zero the lower position wins in either layout, but in row-major order
  // that position belongs to incy.
  EXPECT_EQ(her2(true, 0, 0), (report{{"ZHER2 ", 5}}));
  EXPECT_EQ(her2(false, 0, 1), (report{{"ZHER2 ", 5}}));
  EXPECT_EQ(her2(false, 1, 0), (report{{"ZHER2 ", 7}}));
  // hemv_ and hbmv_ take V and M; hpmv_, her_ and the symmetric ones do not.
  EXPECT_EQ((symentry::fortran_code<true, op::symv>("v")), 2);
  EXPECT_EQ((symentry::fortran_code<true, op::sbmv>("M")), 3);
  EXPECT_EQ((symentry::fortran_code<true, op::spmv>("M")), -1);
  EXPECT_EQ((symentry::fortran_code<true, op::syr>("V")), -1);
  EXPECT_EQ((symentry::fortran_code<false, op::symv>("V")), -1);
  const float fa[2] = {1, 0}, fb[2] = {1, 0}, fap[6] = {}, fx[4] = {};
  float fy[4] = {};
  const auto hpmv = naive::xerbla_reports([&] {
    // The refused letter arrives as code -1, and it is the run template that turns it into a
    // report at position 1. Three packed complex elements need the six floats of fap.
    symentry::product_run<prec_c, true, op::spmv>(
        fortran_all_good, "t", symentry::fortran_code<true, op::spmv>("M"), 2, 0, fa, fap,
        0, fx, 1, fb, fy, 1);
  });
  EXPECT_EQ(hpmv, (report{{"CHPMV ", 1}}));
}

template <class Pr>
using elem = std::conditional_t<Pr::is_complex, std::complex<typename Pr::real>,
                                typename Pr::real>;

// The run templates of every precision and triangle code on reference
// kernels: the product (full, band, packed) and the updates, serial and
// threaded, against the naive model; codes 2 and 3 (V, M) take the
// product or update with every conjugation reversed.
template <class Pr, bool Herm> void entry_templates() {
  using E = elem<Pr>;
  using R = typename Pr::real;
  target_table t = *current_table();
  ref2::use_reference_l2<Pr>(t);
  ref3::scoped_table scope(&t);
  // One buffer of 38 * 37 = 1406 elements serves all three storage forms: the band needs only k +
  // 1 = 6 rows of each column, and the packed triangle 37 * 38 / 2 = 703 elements.
  const i64 n = 37, k = 5, lda = n + 1;
  E alpha{}, beta{};
  if constexpr (Pr::is_complex) {
    // Nonzero imaginary parts make a missing or extra conjugation of a scalar change the result.
    alpha = E(R(2), R(-1));
    beta = E(R(1), R(1));
  } else {
    alpha = E(2);
    beta = E(3);
  }
  for (int threads : {1, 8})
    for (int code = 0; code < (Herm ? 4 : 2); ++code) {
      scoped_threads server(threads);
      const char uplo = code == 0 || code == 2 ? 'U' : 'L';
      const bool rev = code >= 2;
      auto a = naive::int_matrix<E>(lda, n, lda, 3);
      // A reversed code reads the same memory as the conjugate matrix. The model has no such mode,
      // so it gets conjugated data, while the routine gets the original a together with the code.
      std::vector<E> seen = a;  // the matrix the reversed codes see
      if (rev)
        for (E& v : seen) v = naive::conj(v);
      naive::guarded_vector<E> x(n, -2), y(n, 3);
      x.fill_int(4);
      y.fill_int(5);
      // std::complex<R> is guaranteed to be laid out as two consecutive R values, real part first,
      // which makes these views valid.
      const R* ar = reinterpret_cast<const R*>(&alpha);
      const R* br = reinterpret_cast<const R*>(&beta);
      const R* xr = reinterpret_cast<const R*>(x.data());
      R* yr = reinterpret_cast<R*>(y.data());
      const R* aptr = reinterpret_cast<const R*>(a.data());
      for (op o : {op::symv, op::sbmv, op::spmv}) {
        if (o == op::spmv && rev) continue;  // only through the CBLAS mapping
        y.fill_int(5);
        auto want = y.storage();
        if (o == op::symv)
          Herm ? naive::hemv<E>(uplo, n, alpha, seen.data(), lda, x.data(), -2, beta,
                                want.data(), 3)
               : naive::symv<E>(uplo, n, alpha, seen.data(), lda, x.data(), -2, beta,
                                want.data(), 3);
        if (o == op::sbmv)
          Herm ? naive::hbmv<E>(uplo, n, k, alpha, seen.data(), lda, x.data(), -2, beta,
                                want.data(), 3)
               : naive::sbmv<E>(uplo, n, k, alpha, seen.data(), lda, x.data(), -2, beta,
                                want.data(), 3);
        if (o == op::spmv)
          Herm ? naive::hpmv<E>(uplo, n, alpha, seen.data(), x.data(), -2, beta,
                                want.data(), 3)
               : naive::spmv<E>(uplo, n, alpha, seen.data(), x.data(), -2, beta,
                                want.data(), 3);
        // The operation is a template argument, so the loop variable cannot be passed on and each
        // value needs its own branch.
        if (o == op::symv)
          symentry::product_run<Pr, Herm, op::symv>(fortran_all_good, "t", code, n, 0,
                                                    ar, aptr, lda, xr, -2, br, yr, 3);
        if (o == op::sbmv)
          symentry::product_run<Pr, Herm, op::sbmv>(fortran_all_good, "t", code, n, k,
                                                    ar, aptr, lda, xr, -2, br, yr, 3);
        if (o == op::spmv)
          symentry::product_run<Pr, Herm, op::spmv>(fortran_all_good, "t", code, n, 0,
                                                    ar, aptr, 0, xr, -2, br, yr, 3);
        EXPECT_TRUE(y.matches(want)) << Pr::letter << " op " << int(o) << " code " << code
                                     << " threads " << threads;
      }
      // Rank-2 update in full storage (rank-1 and packed forms share the
      // drivers tested elsewhere and this run template).
      y.fill_int(5);
      // The update starts from fresh y data, since the products above left their results in y.
      naive::guarded_matrix<E> m(n, n, lda);
      m.fill_int(6);
      auto want = m.storage();
      if (Herm && rev) {
        // The reversed update is the Hermitian one of conj(y) and conj(x).
        std::vector<E> cx(static_cast<std::size_t>(n)), cy(static_cast<std::size_t>(n));
        // Indexing x and y goes by logical element, so the copies are contiguous and the model
        // takes increments of 1, while the routine below still gets -2 and 3.
        for (i64 i = 0; i < n; ++i) {
          cx[std::size_t(i)] = naive::conj(x[i]);
          cy[std::size_t(i)] = naive::conj(y[i]);
        }
        // Transposing alpha x y^H + conj(alpha) y x^H gives alpha conj(y) x^T + conj(alpha)
        // conj(x) y^T, which is the same update with conj(y) as first vector and conj(x) as
        // second. Alpha itself is not conjugated.
        naive::her2<E>(uplo, n, alpha, cy.data(), 1, cx.data(), 1, want.data(), lda);
      } else if (Herm) {
        naive::her2<E>(uplo, n, alpha, x.data(), -2, y.data(), 3, want.data(), lda);
      } else {
        naive::syr2<E>(uplo, n, alpha, x.data(), -2, y.data(), 3, want.data(), lda);
      }
      symentry::update_run<Pr, Herm, false, true>(
          fortran_all_good, "t", code, n, ar, xr, -2, reinterpret_cast<const R*>(y.data()), 3,
          reinterpret_cast<R*>(m.data()), lda);
      // The triangle comes from the letter, not the code, because V and M store the same halves as
      // U and L.
      EXPECT_TRUE(m.matches(want, naive::triangle(uplo)))
          << Pr::letter << " rank-2 code " << code << " threads " << threads;
    }
}

// Double precision symmetric calls are covered through the exported routines above. Hermitian runs
// exist only for complex types, as a real Hermitian matrix is just symmetric.
TEST(L2SymEntry, TemplatesOfEveryPrecision) {
  entry_templates<prec_s, false>();
  entry_templates<prec_c, false>();
  entry_templates<prec_z, false>();
  entry_templates<prec_c, true>();
  entry_templates<prec_z, true>();
}

// The first argument is 1 for row-major. A row-major upper triangle read by columns is a lower
// one, which gives 1 for a plain mapping, but Hermitian data is also conjugated, which gives 3.
// Symmetric data needs only the swap, so it stays within 0 and 1 for either layout.
TEST(L2SymEntry, CblasTriangleMapping) {
  EXPECT_EQ(symentry::uplo_cblas(0, CblasUpper, true), 0);
  EXPECT_EQ(symentry::uplo_cblas(0, CblasLower, true), 1);
  EXPECT_EQ(symentry::uplo_cblas(1, CblasUpper, true), 3);  // M
  EXPECT_EQ(symentry::uplo_cblas(1, CblasLower, true), 2);  // V
  EXPECT_EQ(symentry::uplo_cblas(1, CblasUpper, false), 1);
  EXPECT_EQ(symentry::uplo_cblas(1, CblasLower, false), 0);
  EXPECT_EQ(symentry::uplo_cblas(1, 7, true), -1);
  EXPECT_EQ(symentry::uplo_letter('V', true), 2);
  EXPECT_EQ(symentry::uplo_letter('M', false), -1);
}

}  // namespace
