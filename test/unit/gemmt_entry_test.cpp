// GEMMT: only the chosen triangle of C changes, equal to the triangle of the
// naive alpha op(A) op(B) + beta C, for every transposition, both triangles,
// both conventions and layouts, on the column path and the blocked path
// (sizes across its row, depth and diagonal band blocks), alpha/beta
// special values, 1 and 8 threads; the complex forms (conj(B) included) on
// reference slots; the threaded columns; the error positions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "interface/gemmt_entry.h"
#include "l2_support.h"
#include "l3_gemm_support.h"

extern "C" {
void dgemmt_(const char*, const char*, const char*, const int*, const int*,
             const double*, const double*, const int*, const double*,
             const int*, const double*, double*, const int*);
}

using namespace l2test;

namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

enum class conv { fortran, cblas_col, cblas_row };

int cblas_uplo_of(char u) {
  return naive::up(u) == 'U' ? CblasUpper : naive::up(u) == 'L' ? CblasLower
                                                                 : 120;
}

// One call of the entry point of precision Pr in convention c: the Fortran
// and CBLAS templates (dgemmt_ and cblas_dgemmt for double).
template <class Pr>
void call_gemmt(conv c, char uplo, char ta, char tb, int n, int k,
                elem<Pr> alpha, const elem<Pr>* a, int lda,
                const elem<Pr>* b, int ldb, elem<Pr> beta, elem<Pr>* cm,
                int ldc) {
  using R = typename Pr::real;
  const R al[2] = {naive::re(alpha), naive::im(alpha)};
  const R be[2] = {naive::re(beta), naive::im(beta)};
  const R* ap = reinterpret_cast<const R*>(a);
  const R* bp = reinterpret_cast<const R*>(b);
  R* cp = reinterpret_cast<R*>(cm);
  if constexpr (std::is_same_v<Pr, prec_d>) {
    if (c == conv::fortran)
      dgemmt_(&uplo, &ta, &tb, &n, &k, al, ap, &lda, bp, &ldb, be, cp, &ldc);
    else
      cblas_dgemmt(c == conv::cblas_col ? CblasColMajor : CblasRowMajor,
                   CBLAS_UPLO(cblas_uplo_of(uplo)),
                   CBLAS_TRANSPOSE(cblas_trans_of(ta)),
                   CBLAS_TRANSPOSE(cblas_trans_of(tb)), n, k, al[0], ap, lda,
                   bp, ldb, be[0], cp, ldc);
  } else {
    if (c == conv::fortran)
      gemmt_fortran<Pr>(&uplo, &ta, &tb, &n, &k, al, ap, &lda, bp, &ldb, be,
                        cp, &ldc, "test");
    else
      gemmt_cblas<Pr>(c == conv::cblas_col ? CblasColMajor : CblasRowMajor,
                      cblas_uplo_of(uplo), cblas_trans_of(ta),
                      cblas_trans_of(tb), n, k, al, ap, lda, bp, ldb, be, cp,
                      ldc, "test");
  }
}

// Element (i, j) of the logical matrix stored at p with leading dimension
// ld, by columns or (row-major) by rows.
template <class E> E& at(bool row, E* p, int ld, int i, int j) {
  return row ? p[size_t(i) * ld + j] : p[i + size_t(j) * ld];
}

template <class Pr>
void check_gemmt(conv c, char uplo, char ta, char tb, int n, int k,
                 elem<Pr> alpha, elem<Pr> beta) {
  using E = elem<Pr>;
  const bool row = c == conv::cblas_row;
  const bool at_ = naive::transposes(ta), bt = naive::transposes(tb);
  // Logical shapes of A and B; storage transposed for row-major.
  const int ar = at_ ? k : n, ac = at_ ? n : k, br = bt ? n : k,
            bc = bt ? k : n;
  const int lda = (row ? ac : ar) + 2, ldb = (row ? bc : br) + 1,
            ldc = n + 3;
  naive::guarded_matrix<E> a(row ? ac : ar, row ? ar : ac, lda),
      b(row ? bc : br, row ? br : bc, ldb), cmat(n, n, ldc);
  a.fill_int(n + k);
  b.fill_int(2 * n + 1);
  cmat.fill_int(3);
  // Outside the triangle: markers, which must stay bit for bit.
  const bool upper_stored = (naive::up(uplo) == 'U') != row;
  const auto inside = naive::triangle(upper_stored ? 'U' : 'L');
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (!inside(i, j)) cmat(i, j) = naive::marker<E>();
      else if (beta == E(0)) cmat(i, j) = E(nan_d);
    }
  cmat.snapshot();

  // The reference on column-major copies of the logical matrices.
  std::vector<E> acm(size_t(ar) * ac), bcm(size_t(br) * bc),
      ccm(size_t(n) * n);
  for (int j = 0; j < ac; ++j)
    for (int i = 0; i < ar; ++i) acm[i + size_t(j) * ar] = at(row, a.data(), lda, i, j);
  for (int j = 0; j < bc; ++j)
    for (int i = 0; i < br; ++i) bcm[i + size_t(j) * br] = at(row, b.data(), ldb, i, j);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) ccm[i + size_t(j) * n] = at(row, cmat.data(), ldc, i, j);
  naive::gemm<E>(ta, tb, n, n, k, alpha, acm.data(), ar, bcm.data(), br, beta,
                 ccm.data(), n);
  std::vector<E> want = cmat.storage();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      at(row, want.data(), ldc, i, j) = ccm[i + size_t(j) * n];

  call_gemmt<Pr>(c, uplo, ta, tb, n, k, alpha, a.data(), lda, b.data(), ldb,
                 beta, cmat.data(), ldc);
  EXPECT_TRUE(cmat.matches(want, inside))
      << int(c) << " " << uplo << ta << tb << " n " << n << " k " << k
      << " alpha " << naive::re(alpha) << " beta " << naive::re(beta);
  EXPECT_TRUE(a.unchanged());
  EXPECT_TRUE(b.unchanged());
}

TEST(Gemmt, MatchesReferenceOnTheTriangle) {
  // n, k: the column path (n <= 64 or k <= 16), the blocked path with one
  // row block (70, 40), with two (300 -> 192 + 108) and with two depth
  // blocks too (450, 420), each through bands on the diagonal that end
  // inside a block.
  const int shapes[][2] = {{1, 1}, {5, 3}, {17, 0}, {33, 20}, {70, 40},
                           {300, 24}, {100, 17}, {200, 64}, {450, 420}};
  const double scalars[][2] = {{2, -1}, {1, 0}, {0, 1}, {0, 0}, {-1, 1}};
  for (int threads : {1, 8}) {
    scoped_threads server(threads);
    for (conv c : {conv::fortran, conv::cblas_col, conv::cblas_row})
      for (auto sh : shapes)
        for (char uplo : {'U', 'l'})
          for (char ta : {'N', 'T', 'c'})
            for (char tb : {'N', 't', 'R'})
              for (auto sc : scalars) {
                if (sh[0] > 64 && (sc[0] != 2 || ta == 'c')) continue;
                check_gemmt<prec_d>(c, uplo, ta, tb, sh[0], sh[1], sc[0],
                                    sc[1]);
              }
  }
}

TEST(Gemmt, ComplexFormsOnReferenceSlots) {
  l2_test_table table;
  ref3::use_reference<prec_z>(table.table(), l3test::small_blocks::z);
  using E = elem<prec_z>;
  const E alpha(2, -1), beta(-1, 3);
  for (int threads : {1, 4}) {
    scoped_threads server(threads);
    for (conv c : {conv::fortran, conv::cblas_row})
      for (auto sh : {std::pair{9, 5}, std::pair{70, 30}})
        for (char uplo : {'U', 'L'})
          for (char ta : {'N', 'T', 'R', 'C'})
            for (char tb : {'N', 'T', 'R', 'C'})
              check_gemmt<prec_z>(c, uplo, ta, tb, sh.first, sh.second, alpha,
                                  beta);
  }
}

TEST(Gemmt, ThreadedColumns) {
  // n = 100, k = 200: a column runs threaded from r k >= 9216, i.e. r >= 47:
  // upper columns 46..99, lower columns 0..53, each in 4 row parts.
  l2_test_table table;
  const int n = 100, k = 200;
  std::vector<double> a(size_t(n) * k, 1), b(size_t(k) * n, 1),
      c(size_t(n) * n, 0);
  const double one = 1;
  for (int threads : {1, 4})
    for (int uplo : {uplo_u, uplo_l}) {
      scoped_threads server(threads);
      gemmt_problem<prec_d> p{uplo, 0, 0, n, k, &one, a.data(), n, b.data(),
                              k, &one, c.data(), n};
      gemv_record().calls.clear();
      gemmt_columns<prec_d>(kolvane, p, "test", 0, n);
      const auto& calls = gemv_record().calls;
      int whole = 0;  // calls covering their whole column part
      for (const auto& s : calls) {
        EXPECT_EQ(s.cols, k);
        if (s.rows <= 46) ++whole;
      }
      if (threads == 1) {
        EXPECT_EQ(calls.size(), 100u);
      } else {
        EXPECT_EQ(calls.size(), size_t(46 + 54 * 4)) << uplo;
        EXPECT_GE(whole, 46);
      }
    }
}

struct error_case {
  conv c;
  char uplo, ta, tb;
  int n, k, lda, ldb, ldc;
  int position;  // -1: no report
};

TEST(Gemmt, ErrorPositions) {
  const error_case cases[] = {
      {conv::fortran, 'X', 'X', 'N', 2, 2, 2, 2, 2, 1},
      {conv::fortran, 'U', 'X', 'N', 2, 2, 2, 2, 2, 2},
      {conv::fortran, 'U', 'N', 'X', 2, 2, 2, 2, 2, 3},
      {conv::fortran, 'U', 'N', 'N', -1, 2, 2, 2, 2, 4},
      {conv::fortran, 'U', 'N', 'N', 2, -1, 2, 2, 2, 5},
      {conv::fortran, 'U', 'T', 'N', 2, 3, 2, 3, 2, 8},
      {conv::fortran, 'U', 'N', 'N', 3, 2, 2, 2, 3, 8},
      {conv::fortran, 'U', 'N', 'T', 3, 2, 3, 2, 3, 10},
      {conv::fortran, 'U', 'N', 'N', 2, 3, 2, 2, 2, 10},
      {conv::fortran, 'U', 'N', 'N', 0, 0, 1, 1, 0, 13},
      {conv::fortran, 'L', 'r', 'c', 0, 0, 1, 1, 1, -1},
      {conv::cblas_col, 'U', 'X', 'X', 2, 2, 2, 2, 2, 2},
      {conv::cblas_col, 'U', 'N', 'N', 3, 2, 2, 2, 3, 8},
      // Row-major: each argument under its own position, in the precedence
      // of the mapped call.
      {conv::cblas_row, 'U', 'X', 'X', 2, 2, 2, 2, 2, 3},
      {conv::cblas_row, 'U', 'X', 'N', 2, 2, 2, 2, 2, 2},
      {conv::cblas_row, 'U', 'N', 'X', 2, 2, 2, 2, 2, 3},
      {conv::cblas_row, 'U', 'N', 'N', 3, 3, 2, 2, 3, 10},
      {conv::cblas_row, 'U', 'N', 'N', 3, 3, 2, 3, 3, 8},
      {conv::cblas_row, 'X', 'N', 'N', -1, 2, 2, 2, 2, 1},
      {conv::cblas_row, 'U', 'N', 'N', 2, 2, 2, 2, 1, 13},
  };
  for (const auto& e : cases) {
    std::vector<double> a(16, 1), b(16, 1);
    naive::guarded_matrix<double> cm(3, 3, 3);
    cm.fill_int(1);
    auto got = reports([&] {
      call_gemmt<prec_d>(e.c, e.uplo, e.ta, e.tb, e.n, e.k, 1, a.data(),
                         e.lda, b.data(), e.ldb, 0, cm.data(), e.ldc);
    });
    const std::string what = std::to_string(int(e.c)) + " " + e.uplo + e.ta +
                             e.tb + " n " + std::to_string(e.n) + " k " +
                             std::to_string(e.k);
    if (e.position < 0) {
      EXPECT_TRUE(got.empty()) << what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << what;
    EXPECT_EQ(got[0], (std::pair<std::string, int>("DGEMMT ", e.position)))
        << what;
    EXPECT_TRUE(cm.unchanged()) << what;
  }
  auto got = reports([] {
    std::vector<double> a(4, 1), b(4, 1), cm(4, 1);
    cblas_dgemmt(CBLAS_LAYOUT(103), CblasUpper, CblasNoTrans, CblasNoTrans, 2,
                 2, 1, a.data(), 2, b.data(), 2, 0, cm.data(), 2);
  });
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"DGEMMT ", 0}}));
}

}  // namespace
