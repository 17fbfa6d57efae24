// The rank-k and rank-2k entry points: dsyrk_, dsyr2k_ and their CBLAS
// twins in both layouts against the naive reference on integer data (only
// the uplo triangle written, the other holding the marker), the accepted
// transposition letters and values, the error positions, the thread rule;
// and the complex and Hermitian readers (not exported yet) through their
// templates on reference kernels, row-major HER2K's conjugated alpha
// included.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "interface/syrk_entry.h"
#include "l3_syrk_support.h"
#include "support/xerbla_reports.h"

extern "C" {
// Argument order sets the error positions tested below: uplo is 1, trans 2, n 3, k 4, lda 7 and
// ldc 10.
void dsyrk_(const char*, const char*, const int*, const int*, const double*,
            const double*, const int*, const double*, double*, const int*);
// B and its leading dimension shift the tail by two against dsyrk_: ldb is position 9 and ldc 12,
// while lda stays at 7.
void dsyr2k_(const char*, const char*, const int*, const int*, const double*,
             const double*, const int*, const double*, const int*,
             const double*, double*, const int*);
}

using namespace l3test;

namespace {

// How a test calls the routine: Fortran-style, or CBLAS in a layout.
enum class conv { fortran, col_major, row_major };

// One call on logical matrices: A (and B) are n x k for form N, k x n
// otherwise; the expected result is computed column-major, the call sees
// the storage its convention asks for (row-major: the transposes).
template <class Pr, bool Rank2, bool Herm, class Call>
::testing::AssertionResult run_case(conv cv, char uplo, char trans, int n, int k,
                                    elem<Pr> alpha, elem<Pr> beta, Call call,
                                    std::uint64_t seed = 1) {
  using E = elem<Pr>;
  // Both T and C count as transposed; only N keeps A as n x k.
  const bool t = trans != 'N';
  const int rows = t ? k : n, cols = t ? n : k;
  const bool rm = cv == conv::row_major;
  // The three paddings differ so that a mixed-up leading dimension shows. For form N with n 9 and
  // k 4, column-major gives lda 11, ldb 10 and ldc 12; row-major gives lda 6 and ldb 5.
  const int lda = (rm ? cols : rows) + 2, ldb = (rm ? cols : rows) + 1, ldc = n + 3;
  // Logical matrices in column-major storage with leading dimension rows.
  auto a = naive::int_matrix<E>(rows, cols, rows, seed);
  // Another seed keeps B different from A, so a rank-2k call that swaps or reuses an operand does
  // not match by accident.
  auto b = naive::int_matrix<E>(rows, cols, rows, seed + 3);
  // Copies a logical matrix into the layout of the call. Element (i, j) goes to j + i * ld in
  // row-major and i + j * ld otherwise, and the padding keeps the marker, so reading it would
  // spoil the result.
  auto store = [&](const std::vector<E>& x, int ld) {
    std::vector<E> s(std::size_t(ld) * (rm ? rows : cols), naive::marker<E>());
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i)
        s[std::size_t(rm ? j + i * ld : i + j * ld)] = x[std::size_t(i + j * rows)];
    return s;
  };
  auto as = store(a, lda), bs = store(b, ldb);
  naive::guarded_matrix<E> c(n, n, ldc);  // the call's storage
  c.fill_int(seed + 5);
  auto stored = [&](int i, int j) { return uplo == 'U' ? i <= j : i >= j; };
  // Logical C(i, j) lies at (i, j) of the storage, or (j, i) in row-major.
  auto at = [&](int i, int j) -> E& { return rm ? c(j, i) : c(i, j); };
  // Markers go in by logical index through at(), so in row-major they land in the mirrored storage
  // triangle.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (!stored(i, j)) at(i, j) = naive::marker<E>();
  c.snapshot();
  // The reference works on a dense column-major copy with leading dimension n, so it never depends
  // on the layout or padding under test.
  std::vector<E> logical(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) logical[std::size_t(i + j * n)] = at(i, j);
  // The reference gets the one transposed letter of its family. A real call with C is therefore
  // compared with the T result, which is the same for real data.
  const char tr = t ? (Herm ? 'C' : 'T') : 'N';
  // Hermitian updates take a real beta, and herk a real alpha as well; only her2k keeps the full
  // complex alpha.
  if constexpr (Herm && Rank2)
    naive::her2k<E>(uplo, tr, n, k, alpha, a.data(), rows, b.data(), rows,
                    naive::re(beta), logical.data(), n);
  else if constexpr (Herm)
    naive::herk<E>(uplo, tr, n, k, naive::re(alpha), a.data(), rows, naive::re(beta),
                   logical.data(), n);
  else if constexpr (Rank2)
    naive::syr2k<E>(uplo, tr, n, k, alpha, a.data(), rows, b.data(), rows, beta,
                    logical.data(), n);
  else
    naive::syrk<E>(uplo, tr, n, k, alpha, a.data(), rows, beta, logical.data(), n);
  // Starts from a copy of the whole storage made before the call and replaces just the stored
  // triangle, so padding and the other triangle are expected to stay as they were.
  auto want = c.storage();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (stored(i, j))
        want[std::size_t(rm ? j + i * ldc : i + j * ldc)] = logical[std::size_t(i + j * n)];
  call(as.data(), lda, bs.data(), ldb, c.data(), ldc);
  // Row-major storage is the transpose of the logical matrix: logical (0, 2) of an upper triangle
  // lies at storage (2, 0), which is in the lower one.
  const char su = rm ? (uplo == 'U' ? 'L' : 'U') : uplo;  // storage triangle
  return c.matches(want, naive::triangle(su));
}

int cblas_uplo(char u) { return u == 'U' ? CblasUpper : CblasLower; }
// Every letter other than N, T and C falls through to the conjugated no-transpose value, so a
// caller that wants an invalid value must supply it itself.
int cblas_trans(char t) {
  return t == 'N' ? CblasNoTrans : t == 'T' ? CblasTrans : t == 'C' ? CblasConjTrans
                                                                   : CblasConjNoTrans;
}

// The exported double routines, every triangle and letter, three
// conventions, sizes through the serial and the threaded paths.
TEST(L3SyrkEntry, DoubleBothConventionsAndLayouts) {
  current_table();
  // The thread count outlives this test, so it is put back after the loops.
  const int saved = tesmira_get_num_threads();
  for (int threads : {1, 4})
    for (conv cv : {conv::fortran, conv::col_major, conv::row_major})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T', 'C'})
          for (auto [n, k] : {std::pair{1, 1}, {9, 4}, {33, 20}, {80, 76}}) {
            // With four threads only n 80, k 76 is over both thresholds: 81 * 80 * 76 = 492480 for
            // rank-k and 80 * 76 = 6080 for rank-2k. The next size, 33 by 20, gives 22440 and 660
            // and stays below both.
            tesmira_set_num_threads(threads);
            const double alpha = 2, beta = -1;
            // Takes B and its leading dimension without using them, so that run_case can call
            // rank-k and rank-2k routines with one signature.
            auto rk = [&](double* a, int lda, double*, int, double* c, int ldc) {
              if (cv == conv::fortran)
                dsyrk_(&uplo, &trans, &n, &k, &alpha, a, &lda, &beta, c, &ldc);
              else
                cblas_dsyrk(cv == conv::row_major ? CblasRowMajor : CblasColMajor,
                            CBLAS_UPLO(cblas_uplo(uplo)), CBLAS_TRANSPOSE(cblas_trans(trans)),
                            n, k, alpha, a, lda, beta, c, ldc);
            };
            auto r2k = [&](double* a, int lda, double* b, int ldb, double* c, int ldc) {
              if (cv == conv::fortran)
                dsyr2k_(&uplo, &trans, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
              else
                cblas_dsyr2k(cv == conv::row_major ? CblasRowMajor : CblasColMajor,
                             CBLAS_UPLO(cblas_uplo(uplo)), CBLAS_TRANSPOSE(cblas_trans(trans)),
                             n, k, alpha, a, lda, b, ldb, beta, c, ldc);
            };
            const std::string what = std::string("threads ") + std::to_string(threads) +
                                     " conv " + std::to_string(int(cv)) + " " + uplo +
                                     trans + " n " + std::to_string(n) + " k " +
                                     std::to_string(k);
            // The extra parentheses keep the commas of the template arguments from splitting the
            // macro argument.
            EXPECT_TRUE((run_case<prec_d, false, false>(cv, uplo, trans, n, k, alpha, beta, rk)))
                << "dsyrk " << what;
            EXPECT_TRUE((run_case<prec_d, true, false>(cv, uplo, trans, n, k, alpha, beta, r2k)))
                << "dsyr2k " << what;
          }
  tesmira_set_num_threads(saved);
}

// CBLAS accepts the conjugated no-transpose value as N for real data.
TEST(L3SyrkEntry, RealConjNoTransIsN) {
  current_table();
  for (conv cv : {conv::col_major, conv::row_major})
    for (char uplo : {'U', 'L'}) {
      const int n = 7, k = 5;
      auto rk = [&](double* a, int lda, double*, int, double* c, int ldc) {
        cblas_dsyrk(cv == conv::row_major ? CblasRowMajor : CblasColMajor,
                    CBLAS_UPLO(cblas_uplo(uplo)), CblasConjNoTrans, n, k, 3.0, a, lda,
                    2.0, c, ldc);
      };
      // The reference is told N while the call passes CblasConjNoTrans, so the two agree only if
      // the value is treated as plain no-transpose.
      EXPECT_TRUE((run_case<prec_d, false, false>(cv, uplo, 'N', n, k, 3.0, 2.0, rk)));
    }
}

// The complex and Hermitian readers on reference kernels; the row-major
// Hermitian rank-2k call runs with conj(alpha).
TEST(L3SyrkEntry, ComplexAndHermitianReaders) {
  current_table();
  target_table t = rank_table();
  // The guard is given the address of t, so t is declared before it and destroyed after it.
  ref3::scoped_table use(&t);
  using E = elem<prec_z>;
  // alpha and beta have nonzero imaginary parts, so a lost or wrongly conjugated scalar changes
  // the result. hbeta is real, as Hermitian updates need.
  const E alpha(2, -3), beta(-1, 2), hbeta(3, 0);
  for (conv cv : {conv::fortran, conv::col_major, conv::row_major})
    for (char uplo : {'U', 'L'})
      for (char herm_trans : {'N', 'C'}) {
        // Each family has its own transposed letter: T for the symmetric routines, C for the
        // Hermitian ones.
        const char sym_trans = herm_trans == 'C' ? 'T' : 'N';
        const int n = 23, k = 9;
        const double* al = reinterpret_cast<const double*>(&alpha);
        // Builds the callable for one family. The flags arrive as tag types because the readers
        // need them as template arguments.
        auto call = [&](auto rank2, auto herm, char trans, const E& be) {
          constexpr bool R2 = decltype(rank2)::value, H = decltype(herm)::value;
          // trans is captured by value because it is a parameter that ends when this lambda
          // returns. be refers to beta or hbeta of the enclosing loop scope, which outlive the
          // call.
          return [&, trans](E* a, int lda, E* b, int ldb, E* c, int ldc) {
            // std::complex<double> may be accessed as pairs of doubles, the form in which the
            // readers take scalars and matrices.
            const double* bp = reinterpret_cast<const double*>(&be);
            double* cp = reinterpret_cast<double*>(c);
            const double* ap = reinterpret_cast<const double*>(a);
            const double* bb = reinterpret_cast<const double*>(b);
            if (cv == conv::fortran)
              rank_fortran<prec_z, R2, H>(&uplo, &trans, &n, &k, al, ap, &lda, bb, &ldb,
                                          bp, cp, &ldc, "test");
            else
              rank_cblas<prec_z, R2, H>(
                  cv == conv::row_major ? CblasRowMajor : CblasColMajor, cblas_uplo(uplo),
                  cblas_trans(trans), n, k, al, ap, lda, bb, ldb, bp, cp, ldc, "test");
          };
        };
        using no = std::false_type;
        using yes = std::true_type;
        EXPECT_TRUE((run_case<prec_z, false, false>(cv, uplo, sym_trans, n, k, alpha, beta,
                                                    call(no{}, no{}, sym_trans, beta))))
            << "zsyrk " << int(cv) << uplo << sym_trans;
        EXPECT_TRUE((run_case<prec_z, true, false>(cv, uplo, sym_trans, n, k, alpha, beta,
                                                   call(yes{}, no{}, sym_trans, beta))))
            << "zsyr2k " << int(cv) << uplo << sym_trans;
        // The reference gets alpha 2, but the call still passes al, which is (2, -3). The case
        // holds only if the imaginary part of alpha is ignored.
        EXPECT_TRUE((run_case<prec_z, false, true>(cv, uplo, herm_trans, n, k, E(2, 0), hbeta,
                                                   call(no{}, yes{}, herm_trans, hbeta))))
            << "zherk " << int(cv) << uplo << herm_trans;
        // In row-major the call sees A, B and C transposed. Transposing alpha A B^H + conj(alpha)
        // B A^H swaps the roles of the two terms, so the column-major update on that storage
        // matches only with conj(alpha).
        EXPECT_TRUE((run_case<prec_z, true, true>(cv, uplo, herm_trans, n, k, alpha, hbeta,
                                                  call(yes{}, yes{}, herm_trans, hbeta))))
            << "zher2k " << int(cv) << uplo << herm_trans;
      }
}

// ------------------------------------------------------ error positions

struct error_case {
  char uplo, trans;
  int n, k, lda, ldb, ldc;
  int rank_k, rank_2k;  // positions reported (0: none)
};

// Runs one call and compares what it reported with the wanted routine name and position; a wanted
// position of 0 means no report at all.
template <class F>
void expect_report(const std::string& name, int want, F call, const std::string& what) {
  naive::guarded_matrix<double> c(8, 8, 8);
  c.fill_int(1);
  auto got = naive::xerbla_reports([&] { call(c.data()); });
  if (want == 0) {
    EXPECT_TRUE(got.empty()) << what;
    // A valid call may update C, so its contents are not checked here.
    return;
  }
  // Must be an ASSERT: it leaves the function before got[0] is read from an empty list.
  ASSERT_EQ(got.size(), 1u) << what;
  EXPECT_EQ(got[0].first, name) << what;
  EXPECT_EQ(got[0].second, want) << what;
  // A rejected call has to return before it writes anything to C.
  EXPECT_TRUE(c.unchanged()) << what;
}

// Each row breaks one rule or sits on its limit. For L, C with n 3 and k 4, A and B have 4 rows:
// lda 4 passes, so dsyrk reports nothing, while ldb 3 gives dsyr2k position 9. X with n -1 breaks
// two rules and must report 1.
TEST(L3SyrkEntry, ErrorPositions) {
  current_table();
  // Column-major positions; the first failing argument wins.
  const error_case cases[] = {
      {'U', 'N', 3, 2, 3, 3, 3, 0, 0},  {'X', 'N', -1, 2, 3, 3, 3, 1, 1},
      {'U', 'R', 3, 2, 3, 3, 3, 2, 2},  {'U', 'N', -1, 2, 3, 3, 3, 3, 3},
      {'U', 'N', 3, -1, 3, 3, 3, 4, 4}, {'U', 'N', 3, 2, 2, 3, 3, 7, 7},
      {'U', 'T', 3, 4, 3, 4, 3, 7, 7},  {'L', 'C', 3, 4, 4, 3, 3, 0, 9},
      {'U', 'N', 3, 2, 3, 2, 3, 0, 9},  {'U', 'N', 3, 2, 3, 3, 2, 10, 12},
      {'U', 'N', 0, 2, 1, 1, 1, 0, 0},  {'U', 'T', 3, 0, 1, 1, 3, 0, 0},
      {'l', 't', 3, 4, 4, 4, 3, 0, 0},  {'U', 'N', 3, 2, 3, 3, 0, 10, 12},
  };
  const double alpha = 1, beta = 1;
  std::vector<double> a(64, 1), b(64, 1);
  for (const auto& e : cases)
    for (int layout : {0, int(CblasColMajor)}) {
      // Layout 0 selects the Fortran entry in this loop; it is not passed to CBLAS here.
      const std::string what = std::string("layout ") + std::to_string(layout) + " " +
                               e.uplo + e.trans + " n " + std::to_string(e.n) + " k " +
                               std::to_string(e.k);
      // Clearing bit 0x20 turns t into T. R needs 0, an invalid value, because cblas_trans would
      // give CblasConjNoTrans, which real routines accept as N, and position 2 would not be
      // reported.
      const int ct = e.trans == 'R' ? 0 : cblas_trans(char(e.trans & ~0x20));
      // A letter that is neither U nor L in either case becomes 0, so the CBLAS call fails at
      // position 1 just as the Fortran one does.
      const int cu = (e.uplo & ~0x20) == 'U' ? CblasUpper : (e.uplo & ~0x20) == 'L' ? CblasLower : 0;
      // Routine names are compared at six characters, hence the trailing blank.
      expect_report("DSYRK ", e.rank_k, [&](double* c) {
        if (layout == 0)
          dsyrk_(&e.uplo, &e.trans, &e.n, &e.k, &alpha, a.data(), &e.lda, &beta, c, &e.ldc);
        else
          cblas_dsyrk(CBLAS_LAYOUT(layout), CBLAS_UPLO(cu), CBLAS_TRANSPOSE(ct), e.n, e.k,
                      alpha, a.data(), e.lda, beta, c, e.ldc);
      }, what);
      expect_report("DSYR2K", e.rank_2k, [&](double* c) {
        if (layout == 0)
          dsyr2k_(&e.uplo, &e.trans, &e.n, &e.k, &alpha, a.data(), &e.lda, b.data(), &e.ldb,
                  &beta, c, &e.ldc);
        else
          cblas_dsyr2k(CBLAS_LAYOUT(layout), CBLAS_UPLO(cu), CBLAS_TRANSPOSE(ct), e.n, e.k,
                       alpha, a.data(), e.lda, b.data(), e.ldb, beta, c, e.ldc);
      }, what);
    }
  // Row-major: the form swaps, so the rows of A are checked against the
  // other extent (N with lda 2 < k = 3 fails; T with lda 3 >= n passes).
  expect_report("DSYRK ", 7, [&](double* c) {
    // The position is still 7: CBLAS errors are numbered as in the Fortran argument list, without
    // counting the layout.
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasNoTrans, 4, 3, alpha, a.data(), 2, beta, c, 4);
  }, "row-major N");
  expect_report("DSYRK ", 0, [&](double* c) {
    // A is 4 x 3 here, so lda 3 would be too small in column-major; passing shows that the row
    // length is what gets checked.
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, 3, 4, alpha, a.data(), 3, beta, c, 3);
  }, "row-major T");
  // Values next to, but not equal to, the two valid layouts. One small array can serve as A, B and
  // C because the calls are expected to stop at the layout.
  for (int layout : {0, 100, 103}) {
    double x[4] = {1, 1, 1, 1};
    auto got = naive::xerbla_reports([&] {
      cblas_dsyrk(CBLAS_LAYOUT(layout), CblasUpper, CblasNoTrans, 2, 2, alpha, x, 2, beta, x, 2);
      cblas_dsyr2k(CBLAS_LAYOUT(layout), CblasUpper, CblasNoTrans, 2, 2, alpha, x, 2, x, 2,
                   beta, x, 2);
    });
    ASSERT_EQ(got.size(), 2u) << "layout " << layout;
    // A bad layout is reported as position 0, which no real argument has.
    EXPECT_EQ(got[0], (std::pair<std::string, int>{"DSYRK ", 0}));
    EXPECT_EQ(got[1], (std::pair<std::string, int>{"DSYR2K", 0}));
  }
  // Complex letters: symmetric rejects C, Hermitian rejects T.
  EXPECT_EQ((rank_form<prec_z, false>(trans_c, false)), -1);
  EXPECT_EQ((rank_form<prec_z, true>(trans_t, true)), -1);
  // An accepted letter yields the form, here 1 for the transposed one; -1 marks a rejected letter.
  EXPECT_EQ((rank_form<prec_z, true>(trans_c, true)), 1);
  EXPECT_EQ((rank_form<prec_z, false>(trans_r, true)), -1);
}

// The thread rule: rank-k goes threaded above (n + 1) n k = 439776 (real),
// rank-2k above n k = 999.
TEST(L3SyrkEntry, ThreadRule) {
  using rk = rank_k_family<prec_d, false>;
  using r2 = rank_2k_family<prec_d, false>;
  rk::problem p{};
  // 77 * 76 * 76 = 444752 is above the threshold, and n 75 gives 76 * 75 * 76 = 433200, below it.
  p.n = 76, p.k = 76;
  EXPECT_GT(rk::estimate(p), rk::threshold);
  p.n = 75;
  EXPECT_LE(rk::estimate(p), rk::threshold);
  using ck = rank_k_family<prec_z, true>;
  ck::problem q{};
  // The complex Hermitian family switches at a far smaller size: (n + 1) n k is 59280 at k 40 and
  // 60762 at k 41.
  q.n = 38, q.k = 40;
  EXPECT_LE(ck::estimate(q), ck::threshold);
  q.k = 41;
  EXPECT_GT(ck::estimate(q), ck::threshold);
  r2::problem s{};
  // 9 * 111 is exactly 999 and must stay serial, since the comparison is strict; 10 * 100 = 1000
  // is the first product above it.
  s.n = 9, s.k = 111;
  EXPECT_LE(r2::estimate(s), r2::threshold);
  s.n = 10, s.k = 100;
  EXPECT_GT(r2::estimate(s), r2::threshold);
  // n and k stay the same for both checks, so the change in split mode comes from uplo and form
  // alone.
  s.uplo = uplo_l, s.form = 1;
  EXPECT_EQ(r2::split_mode(s), 0x813);
  s.uplo = uplo_u, s.form = 0;
  EXPECT_EQ(r2::split_mode(s), 0x103);
}

}  // namespace
