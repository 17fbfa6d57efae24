// The naive reference BLAS against hand-computed results, storage forms
// against each other, and the guarded buffers against injected faults.
// Unreferenced storage holds the marker NaN throughout, so a reference
// routine that reads it produces NaN and fails.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "support/naive_blas.h"

namespace {

using naive::idx;
using z = std::complex<double>;
const z I(0, 1);

TEST(NaiveBlas, Level1HandComputed) {
  // Stored (1, 2, 3): with increment -1 the logical vector is (3, 2, 1).
  double x[] = {1, 2, 3}, y[] = {1, 10, 100};
  EXPECT_EQ(naive::dot<double>(3, x, 1, y, 1), 321);
  EXPECT_EQ(naive::dot<double>(3, x, -1, y, 1), 123);
  EXPECT_EQ(naive::dot<double>(2, x, 2, y, -1), 1 * 10 + 3 * 1);

  double w[] = {0, 0, 0};
  naive::axpy<double>(3, 2, x, 1, w, -1);
  EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{6, 4, 2}));

  double p[] = {1, 2}, q[] = {10, 20};
  naive::axpby<double>(2, 2, p, 1, -1, q, 1);
  EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{-8, -16}));

  double s1[] = {1, 2}, s2[] = {3, 4};
  naive::swap<double>(2, s1, 1, s2, -1);
  EXPECT_EQ(std::vector<double>(s1, s1 + 2), (std::vector<double>{4, 3}));
  EXPECT_EQ(std::vector<double>(s2, s2 + 2), (std::vector<double>{2, 1}));

  double r1[] = {1, 2}, r2[] = {3, 4};
  naive::rot<double>(2, r1, 1, r2, 1, 0.0, 1.0);  // a quarter turn
  EXPECT_EQ(std::vector<double>(r1, r1 + 2), (std::vector<double>{3, 4}));
  EXPECT_EQ(std::vector<double>(r2, r2 + 2), (std::vector<double>{-1, -2}));

  double v[] = {1, -7, 7, 0.5};
  EXPECT_EQ(naive::iamax<double>(3, v, 1), 2);  // first of the equal candidates
  EXPECT_EQ(naive::iamin<double>(4, v, 1), 4);
  EXPECT_EQ(naive::imax<double>(4, v, 1), 3);
  EXPECT_EQ(naive::imin<double>(4, v, 1), 2);
  EXPECT_EQ(naive::iamax<double>(0, v, 1), 0);
  EXPECT_EQ(naive::iamax<double>(3, v, 0), 0);
  EXPECT_EQ(naive::iamax<double>(3, v, -1), 0);
  EXPECT_EQ(naive::amax<double>(3, v, 1), 7);
  EXPECT_EQ(naive::asum<double>(4, v, 1), 15.5);
  EXPECT_EQ(naive::asum<double>(4, v, -1), 0);
  EXPECT_EQ(naive::sum<double>(4, v, 1), 1.5);

  double n2[] = {3, 99, 4};
  EXPECT_EQ(naive::nrm2<double>(2, n2, 2), 5);
  EXPECT_EQ(naive::nrm2<double>(2, n2, -2), 5);

  z a[] = {1. + 2. * I, 3. - 4. * I}, b[] = {3. + 4. * I, -1. + 2. * I};
  EXPECT_EQ(naive::dotu<z>(1, a, 1, b, 1), -5. + 10. * I);
  EXPECT_EQ(naive::dotc<z>(1, a, 1, b, 1), 11. - 2. * I);
  EXPECT_EQ(naive::asum<z>(2, a, 1), 10);
  EXPECT_EQ(naive::sum<z>(2, a, 1), 2);
  EXPECT_EQ(naive::amax<z>(2, a, 1), 7);
  EXPECT_EQ(naive::iamin<z>(2, a, 1), 1);
  EXPECT_EQ(naive::nrm2<z>(1, b, 1), 5);
  naive::axpyc<z>(1, I, a, 1, b, 1);  // b += i * conj(1 + 2i) = b + 2 + i
  EXPECT_EQ(b[0], 5. + 5. * I);
  naive::scal(2, 2.0, a, 1);  // a real scalar scales both parts
  EXPECT_EQ(a[0], 2. + 4. * I);
  EXPECT_EQ(a[1], 6. - 8. * I);
}

TEST(NaiveBlas, GemmOptionsOnEitherSide) {
  // A = [1+i 2; 0 3-i] and op(A) for each option, by hand.
  const z m = naive::marker<z>();
  z a[] = {1. + I, 0, 2, 3. - I};
  z id[] = {1, 0, 0, 1};
  struct Case {
    char t;
    z want[4];  // column-major
  } cases[] = {{'N', {1. + I, 0, 2, 3. - I}},
               {'T', {1. + I, 2, 0, 3. - I}},
               {'R', {1. - I, 0, 2, 3. + I}},
               {'C', {1. - I, 2, 0, 3. + I}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    z left[4] = {m, m, m, m}, right[4] = {m, m, m, m};
    naive::gemm<z>(c.t, 'N', 2, 2, 2, 1, a, 2, id, 2, 0, left, 2);
    naive::gemm<z>('N', c.t, 2, 2, 2, 1, id, 2, a, 2, 0, right, 2);
    EXPECT_TRUE(naive::compare_matrix<z>(2, 2, left, 2, c.want, 2));
    EXPECT_TRUE(naive::compare_matrix<z>(2, 2, right, 2, c.want, 2));
  }

  // [1 2 3; 4 5 6] * [7 8; 9 10; 11 12] = [58 64; 139 154]; with alpha 2,
  // beta -1 and C = [1 2; 3 4]: [115 126; 275 304]. A and B are stored as
  // given or transposed; C has a padding row.
  const double an[] = {1, 4, 2, 5, 3, 6}, at[] = {1, 2, 3, 4, 5, 6};
  const double bn[] = {7, 9, 11, 8, 10, 12}, bt[] = {7, 8, 9, 10, 11, 12};
  for (char ta : {'N', 'T'})
    for (char tb : {'N', 'C'}) {
      SCOPED_TRACE((std::string{ta, tb}));
      naive::guarded_matrix<double> c(2, 2, 3);
      c(0, 0) = 1, c(1, 0) = 3, c(0, 1) = 2, c(1, 1) = 4;
      c.snapshot();
      naive::gemm<double>(ta, tb, 2, 2, 3, 2, ta == 'N' ? an : at, ta == 'N' ? 2 : 3,
                          tb == 'N' ? bn : bt, tb == 'N' ? 3 : 2, -1, c.data(), 3);
      std::vector<double> want = {115, 275, m.real(), 126, 304, m.real()};
      EXPECT_TRUE(c.matches(want));
    }

  // beta = 0: C is not read (the marker does not propagate); alpha = 0: A
  // and B are not read.
  double c0[4] = {m.real(), m.real(), m.real(), m.real()};
  naive::gemm<double>('N', 'N', 2, 2, 3, 1, an, 2, bn, 3, 0, c0, 2);
  EXPECT_EQ(std::vector<double>(c0, c0 + 4), (std::vector<double>{58, 139, 64, 154}));
  double poison[6];
  for (double& e : poison) e = m.real();
  naive::gemm<double>('N', 'N', 2, 2, 3, 0, poison, 2, poison, 3, 2, c0, 2);
  EXPECT_EQ(std::vector<double>(c0, c0 + 4), (std::vector<double>{116, 278, 128, 308}));
}

TEST(NaiveBlas, Level2HandComputed) {
  const double m = naive::marker<double>();
  // U = [1 2 3; 0 4 5; 0 0 6] stored upper, lower part unreferenced.
  const double u[] = {1, m, m, 2, 4, m, 3, 5, 6};
  // Its transpose stored lower.
  const double l[] = {1, 2, 3, m, 4, 5, m, m, 6};
  struct Case {
    const double* a;
    char uplo, trans, diag;
    std::vector<double> want;  // op(A) * (1, 1, 1)
  } cases[] = {{u, 'U', 'N', 'N', {6, 9, 6}},  {u, 'U', 'T', 'N', {1, 6, 14}},
               {u, 'U', 'N', 'U', {6, 6, 1}},  {l, 'L', 'N', 'N', {1, 6, 14}},
               {l, 'L', 'T', 'N', {6, 9, 6}},  {l, 'L', 'C', 'U', {6, 6, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE((std::string{c.uplo, c.trans, c.diag}));
    std::vector<double> x = {1, 1, 1};
    naive::trmv<double>(c.uplo, c.trans, c.diag, 3, c.a, 3, x.data(), 1);
    EXPECT_EQ(x, c.want);
    naive::trsv<double>(c.uplo, c.trans, c.diag, 3, c.a, 3, x.data(), 1);
    EXPECT_EQ(x, (std::vector<double>{1, 1, 1}));
  }
  // U * (1, -1, 2) = (5, 6, 12), solved back through a negative increment.
  std::vector<double> b = {12, 6, 5};
  naive::trsv<double>('U', 'N', 'N', 3, u, 3, b.data(), -1);
  EXPECT_EQ(b, (std::vector<double>{2, -1, 1}));

  // Band [1 0 0; 2 3 0; 0 4 5], one sub-diagonal: column j holds A(j, j),
  // A(j + 1, j).
  const double band[] = {1, 2, 3, 4, 5, m};
  std::vector<double> y = {m, m, m};
  const double ones[] = {1, 1, 1};
  naive::gbmv<double>('N', 3, 3, 1, 0, 1, band, 2, ones, 1, 0, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{1, 5, 9}));
  naive::gbmv<double>('T', 3, 3, 1, 0, 1, band, 2, ones, 1, 0, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{3, 7, 5}));

  // Hermitian H = [2 1-i; 1+i 3]: H * (1, i) = (3+i, 1+4i). The diagonal's
  // imaginary parts are not part of H. Complex symmetric S = [2 1-i; 1-i 3]:
  // S * (1, i) = (3+i, 1+2i).
  const z mz = naive::marker<z>();
  const z hu[] = {2. + 9. * I, mz, 1. - I, 3. - 7. * I};
  const z hl[] = {2. + 5. * I, 1. + I, mz, 3. + 1. * I};
  const z su[] = {2, mz, 1. - I, 3};
  const z xz[] = {1, I};
  std::vector<z> yz(2);
  naive::hemv<z>('U', 2, 1, hu, 2, xz, 1, 0, yz.data(), 1);
  EXPECT_EQ(yz, (std::vector<z>{3. + I, 1. + 4. * I}));
  naive::hemv<z>('L', 2, 1, hl, 2, xz, 1, 0, yz.data(), 1);
  EXPECT_EQ(yz, (std::vector<z>{3. + I, 1. + 4. * I}));
  naive::symv<z>('U', 2, 1, su, 2, xz, 1, 0, yz.data(), 1);
  EXPECT_EQ(yz, (std::vector<z>{3. + I, 1. + 2. * I}));
  // gemv on H stored in full with 'R': conj(H) * (1, i) = (1+i, 1+2i).
  const z hfull[] = {2, 1. + I, 1. - I, 3};
  naive::gemv<z>('R', 2, 2, 1, hfull, 2, xz, 1, 0, yz.data(), 1);
  EXPECT_EQ(yz, (std::vector<z>{1. + I, 1. + 2. * I}));

  // her: A := 2 (1, i)(1, i)^H + A on the upper triangle; the diagonal
  // becomes real, the lower triangle is not touched.
  naive::guarded_matrix<z> a(2, 2, 2);
  a(0, 0) = 1. + 5. * I, a(0, 1) = 1, a(1, 1) = 3. - 2. * I;
  a.snapshot();
  naive::her<z>('U', 2, 2, xz, 1, a.data(), 2);
  std::vector<z> want = {3, mz, 1. - 2. * I, 5};
  EXPECT_TRUE(a.matches(want, naive::triangle('U')));
}

// The band and packed forms give what the full form gives for the same
// matrix; the packed and band arrays are built here by walking the stored
// triangle column by column.
TEST(NaiveBlas, BandAndPackedMatchFullStorage) {
  const idx n = 5, k = 2, lda = n + 1, ldb = k + 2;
  for (char uplo : {'U', 'L'}) {
    // A full matrix whose stored triangle has k off-diagonals; the rest of
    // the stored triangle is 0 and the other triangle holds the marker.
    std::vector<z> full(std::size_t(lda * n), naive::marker<z>());
    std::vector<z> packed, band(std::size_t(ldb * n), naive::marker<z>());
    naive::int_source g(uplo);
    for (idx j = 0; j < n; ++j) {
      idx first = uplo == 'U' ? 0 : j, last = uplo == 'U' ? j : n - 1;
      for (idx i = first; i <= last; ++i) {
        bool in_band = (uplo == 'U' ? j - i : i - j) <= k;
        z v = in_band ? g.value<z>(-3, 3) : z(0);
        full[std::size_t(i + j * lda)] = v;
        packed.push_back(v);
      }
      // Band column j: from the top, the k + 1 stored diagonals of the
      // column, farthest from the diagonal first (upper) or the diagonal
      // first (lower).
      for (idx d = 0; d <= k; ++d) {
        idx i = uplo == 'U' ? j - k + d : j + d;
        if (i >= 0 && i < n) band[std::size_t(d + j * ldb)] = full[std::size_t(i + j * lda)];
      }
    }
    const std::vector<z> x0 = naive::int_vector<z>(n, -2, 11);
    const std::vector<z> y0 = naive::int_vector<z>(n, 1, 12);
    for (char trans : {'N', 'T', 'C'})
      for (char diag : {'N', 'U'}) {
        SCOPED_TRACE((std::string{uplo, trans, diag}));
        auto want = x0, tp = x0, tb = x0;
        naive::trmv<z>(uplo, trans, diag, n, full.data(), lda, want.data(), -2);
        naive::tpmv<z>(uplo, trans, diag, n, packed.data(), tp.data(), -2);
        naive::tbmv<z>(uplo, trans, diag, n, k, band.data(), ldb, tb.data(), -2);
        EXPECT_TRUE(naive::compare_vector<z>(n, tp.data(), -2, want.data(), -2));
        EXPECT_TRUE(naive::compare_vector<z>(n, tb.data(), -2, want.data(), -2));
        if (diag == 'U') {  // exact solves: back to x0
          naive::tpsv<z>(uplo, trans, diag, n, packed.data(), tp.data(), -2);
          naive::tbsv<z>(uplo, trans, diag, n, k, band.data(), ldb, tb.data(), -2);
          naive::trsv<z>(uplo, trans, diag, n, full.data(), lda, want.data(), -2);
          EXPECT_TRUE(naive::compare_vector<z>(n, tp.data(), -2, x0.data(), -2));
          EXPECT_TRUE(naive::compare_vector<z>(n, tb.data(), -2, x0.data(), -2));
          EXPECT_TRUE(naive::compare_vector<z>(n, want.data(), -2, x0.data(), -2));
        }
      }
    for (bool herm : {false, true}) {
      SCOPED_TRACE((std::string{uplo, herm ? 'H' : 'S'}));
      const z alpha = 2. - I, beta = -1;
      auto want = y0, yp = y0, yb = y0;
      if (herm) {
        naive::hemv<z>(uplo, n, alpha, full.data(), lda, x0.data(), -2, beta, want.data(), 1);
        naive::hpmv<z>(uplo, n, alpha, packed.data(), x0.data(), -2, beta, yp.data(), 1);
        naive::hbmv<z>(uplo, n, k, alpha, band.data(), ldb, x0.data(), -2, beta, yb.data(), 1);
      } else {
        naive::symv<z>(uplo, n, alpha, full.data(), lda, x0.data(), -2, beta, want.data(), 1);
        naive::spmv<z>(uplo, n, alpha, packed.data(), x0.data(), -2, beta, yp.data(), 1);
        naive::sbmv<z>(uplo, n, k, alpha, band.data(), ldb, x0.data(), -2, beta, yb.data(), 1);
      }
      EXPECT_TRUE(naive::compare_vector<z>(n, yp.data(), 1, want.data(), 1));
      EXPECT_TRUE(naive::compare_vector<z>(n, yb.data(), 1, want.data(), 1));

      // Rank-1 and rank-2 updates of the packed triangle match the full ones.
      auto upd_full = full, y1 = naive::int_vector<z>(n, 3, 13);
      auto upd_packed = packed;
      if (herm) {
        naive::her<z>(uplo, n, 3, x0.data(), -2, upd_full.data(), lda);
        naive::hpr<z>(uplo, n, 3, x0.data(), -2, upd_packed.data());
        naive::her2<z>(uplo, n, alpha, x0.data(), -2, y1.data(), 3, upd_full.data(), lda);
        naive::hpr2<z>(uplo, n, alpha, x0.data(), -2, y1.data(), 3, upd_packed.data());
      } else {
        naive::syr<z>(uplo, n, alpha, x0.data(), -2, upd_full.data(), lda);
        naive::spr<z>(uplo, n, alpha, x0.data(), -2, upd_packed.data());
        naive::syr2<z>(uplo, n, alpha, x0.data(), -2, y1.data(), 3, upd_full.data(), lda);
        naive::spr2<z>(uplo, n, alpha, x0.data(), -2, y1.data(), 3, upd_packed.data());
      }
      std::size_t p = 0;
      for (idx j = 0; j < n; ++j)
        for (idx i = uplo == 'U' ? 0 : j; i <= (uplo == 'U' ? j : n - 1); ++i, ++p)
          EXPECT_EQ(upd_packed[p], upd_full[std::size_t(i + j * lda)]) << i << "," << j;
      for (idx j = 0; j < n; ++j)  // the other triangle still holds the marker
        for (idx i = 0; i < n; ++i)
          if (uplo == 'U' ? i > j : i < j) {
            EXPECT_TRUE(std::isnan(upd_full[std::size_t(i + j * lda)].real()));
          }
    }
  }
}

TEST(NaiveBlas, SymmetricProductsHandComputed) {
  // H = [2 1-i; 1+i 3] (upper stored), S = [2 1-i; 1-i 3].
  // H * [1; i] = [3+i; 1+4i], [1 i] * H = [1+i 1+2i];
  // S * [1; i] = [3+i; 1+2i], [1 i] * S = [3+i 1+2i].
  const z mz = naive::marker<z>();
  const z hu[] = {2. + 4. * I, mz, 1. - I, 3};
  const z hl[] = {2, 1. + I, mz, 3};
  const z su[] = {2, mz, 1. - I, 3};
  const z col[] = {1, I}, row[] = {1, I};
  struct Case {
    bool herm;
    char side, uplo;
    const z* a;
    std::vector<z> want;
  } cases[] = {{true, 'L', 'U', hu, {3. + I, 1. + 4. * I}},
               {true, 'L', 'L', hl, {3. + I, 1. + 4. * I}},
               {true, 'R', 'U', hu, {1. + I, 1. + 2. * I}},
               {false, 'L', 'U', su, {3. + I, 1. + 2. * I}},
               {false, 'R', 'U', su, {3. + I, 1. + 2. * I}}};
  for (const Case& c : cases) {
    SCOPED_TRACE((std::string{c.herm ? 'H' : 'S', c.side, c.uplo}));
    bool left = c.side == 'L';
    idx m = left ? 2 : 1, n = left ? 1 : 2;
    std::vector<z> out(2, 100);  // beta 1/2: out = product + 50
    if (c.herm)
      naive::hemm<z>(c.side, c.uplo, m, n, 1, c.a, 2, left ? col : row, left ? 2 : 1, 0.5,
                     out.data(), left ? 2 : 1);
    else
      naive::symm<z>(c.side, c.uplo, m, n, 1, c.a, 2, left ? col : row, left ? 2 : 1, 0.5,
                     out.data(), left ? 2 : 1);
    EXPECT_EQ(out, (std::vector<z>{c.want[0] + 50., c.want[1] + 50.}));
  }
}

// Triangle-only updates against gemm of the explicit products, with the
// other triangle, padding and guards checked untouched.
TEST(NaiveBlas, RankUpdatesMatchGemmOnTheirTriangle) {
  const idx n = 4, k = 3, ld = 6;
  const z alpha = 2. + I;
  for (char uplo : {'U', 'L'})
    for (char trans : {'N', 'T', 'C'})
      for (int kind = 0; kind < 5; ++kind) {  // syrk herk syr2k her2k gemmt
        bool herm = kind == 1 || kind == 3;
        if (herm ? trans == 'T' : trans == 'C' && kind != 4) continue;
        SCOPED_TRACE(testing::Message() << uplo << trans << " kind " << kind);
        bool t = trans != 'N';
        auto a = naive::int_matrix<z>(t ? k : n, t ? n : k, ld, 21);
        auto b = naive::int_matrix<z>(t ? k : n, t ? n : k, ld, 22);
        naive::guarded_matrix<z> c(n, n, ld);
        c.fill_int(23);
        auto want = c.storage();
        char ta = trans, tb = herm ? (t ? 'N' : 'C') : (t ? 'N' : 'T');
        const double rbeta = -2;
        switch (kind) {
          case 0:
            naive::syrk<z>(uplo, trans, n, k, alpha, a.data(), ld, rbeta, c.data(), ld);
            naive::gemm<z>(ta, tb, n, n, k, alpha, a.data(), ld, a.data(), ld, rbeta,
                           want.data(), ld);
            break;
          case 1:
            naive::herk<z>(uplo, trans, n, k, 3, a.data(), ld, rbeta, c.data(), ld);
            naive::gemm<z>(ta, tb, n, n, k, 3, a.data(), ld, a.data(), ld, rbeta, want.data(), ld);
            break;
          case 2:
            naive::syr2k<z>(uplo, trans, n, k, alpha, a.data(), ld, b.data(), ld, rbeta, c.data(),
                            ld);
            naive::gemm<z>(ta, tb, n, n, k, alpha, a.data(), ld, b.data(), ld, rbeta,
                           want.data(), ld);
            naive::gemm<z>(ta, tb, n, n, k, alpha, b.data(), ld, a.data(), ld, 1, want.data(), ld);
            break;
          case 3:
            naive::her2k<z>(uplo, trans, n, k, alpha, a.data(), ld, b.data(), ld, rbeta,
                            c.data(), ld);
            naive::gemm<z>(ta, tb, n, n, k, alpha, a.data(), ld, b.data(), ld, rbeta,
                           want.data(), ld);
            naive::gemm<z>(ta, tb, n, n, k, std::conj(alpha), b.data(), ld, a.data(), ld, 1,
                           want.data(), ld);
            break;
          case 4:  // op(A) n x k times op(B) k x n with different options
            naive::gemmt<z>(uplo, trans, t ? 'N' : 'C', n, k, alpha, a.data(), ld,
                            b.data(), ld, rbeta, c.data(), ld);
            naive::gemm<z>(trans, t ? 'N' : 'C', n, n, k, alpha, a.data(), ld, b.data(), ld,
                           rbeta, want.data(), ld);
            break;
        }
        if (herm)  // a Hermitian result has a real diagonal
          for (idx j = 0; j < n; ++j) want[std::size_t(j + j * ld)].imag(0);
        EXPECT_TRUE(c.matches(want, naive::triangle(uplo)));
      }
}

// trsm undoes trmm for every option; hand cases for the right side.
TEST(NaiveBlas, TriangularSolveUndoesProduct) {
  const idx m = 3, n = 4, lda = 5, ldb = 4;
  const z units[] = {1, -1, I, -I};  // divisions by these are exact
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T', 'R', 'C'})
        for (char diag : {'N', 'U'}) {
          SCOPED_TRACE((std::string{side, uplo, trans, diag}));
          idx ka = side == 'L' ? m : n;
          auto a = naive::int_matrix<z>(ka, ka, lda, 31);
          for (idx i = 0; i < ka; ++i)
            a[std::size_t(i + i * lda)] = diag == 'U' ? naive::marker<z>() : units[i % 4];
          for (idx j = 0; j < ka; ++j)  // the other triangle is not referenced
            for (idx i = 0; i < ka; ++i)
              if (uplo == 'U' ? i > j : i < j) a[std::size_t(i + j * lda)] = naive::marker<z>();
          naive::guarded_matrix<z> b(m, n, ldb);
          b.fill_int(32);
          auto b0 = b.storage();
          naive::trmm<z>(side, uplo, trans, diag, m, n, 1, a.data(), lda, b.data(), ldb);
          naive::trsm<z>(side, uplo, trans, diag, m, n, 2, a.data(), lda, b.data(), ldb);
          for (z& e : b0) e *= 2;
          EXPECT_TRUE(b.matches(b0));
        }

  // [1 1] * [1 2; 0 3] = [1 5]; [1 1] * [1 2; 0 3]^T = [3 3].
  const double m0 = naive::marker<double>();
  const double u[] = {1, m0, 2, 3};
  double row[] = {1, 1};
  naive::trmm<double>('R', 'U', 'N', 'N', 1, 2, 1, u, 2, row, 1);
  EXPECT_EQ(std::vector<double>(row, row + 2), (std::vector<double>{1, 5}));
  naive::trsm<double>('R', 'U', 'N', 'N', 1, 2, 1, u, 2, row, 1);
  EXPECT_EQ(std::vector<double>(row, row + 2), (std::vector<double>{1, 1}));
  naive::trmm<double>('R', 'U', 'T', 'N', 1, 2, 1, u, 2, row, 1);
  EXPECT_EQ(std::vector<double>(row, row + 2), (std::vector<double>{3, 3}));
}

// The guarded buffers report every kind of stray write, and only those.
TEST(NaiveBlas, GuardedBuffersFindStrayWrites) {
  // A routine that writes the upper-triangle elements (0, 0) and (2, 3)
  // correctly, then commits the fault of the case.
  using fault = std::function<void(naive::guarded_matrix<float>&)>;
  struct Case {
    const char* what;
    fault f;
    bool caught;
  } cases[] = {
      {"no fault", [](auto&) {}, false},
      {"same value rewritten outside", [](auto& c) { c(1, 0) = float(c(1, 0)); }, false},
      {"guard before", [](auto& c) { c.data()[-1] = 0; }, true},
      {"guard after", [](auto& c) { c.data()[c.ld() * c.cols()] = 0; }, true},
      {"padding row", [](auto& c) { c(3, 1) = 0; }, true},
      {"outside the triangle", [](auto& c) { c(1, 0) = 1e9f; }, true},
      {"wrong value inside", [](auto& c) { c(1, 2) = 99; }, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    naive::guarded_matrix<float> c(3, 4, 4);
    c.fill_int(41);
    auto want = c.storage();
    want[0] = 7, want[2 + 3 * 4] = 8;
    c(0, 0) = 7, c(2, 3) = 8;
    t.f(c);
    EXPECT_EQ(bool(c.matches(want, naive::triangle('U'))), !t.caught);
  }

  // A vector with a negative increment: element 0 is the last one stored.
  naive::guarded_vector<double> v(3, -2);
  v.fill_int(42);
  auto want = v.storage();
  EXPECT_EQ(v.data()[4], v[0]);
  want[4] = 5;
  v[0] = 5;
  EXPECT_TRUE(v.matches(want));
  v.data()[1] = 0;  // a gap
  EXPECT_FALSE(v.matches(want));
  naive::guarded_vector<double> w(2, 1);
  w.fill_int(43);
  w.data()[2] = 1;  // just past the end
  EXPECT_FALSE(w.unchanged());
}

}  // namespace
