// The complex scaled matrix copies (comatcopy, zomatcopy, cimatcopy,
// zimatcopy) and cgeadd, zgeadd through their exported Fortran-style and CBLAS
// names: results against a naive model on Gaussian-integer data in both
// orders, every operation (N, T, R, C), in place and through the temporary,
// and values with infinite parts, which the temporary must give back as the
// in-place kernels leave them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "support/naive_blas.h"

extern "C" {
void comatcopy_(const char*, const char*, const int*, const int*, const float*, const float*,
                const int*, float*, const int*);
void zomatcopy_(const char*, const char*, const int*, const int*, const double*, const double*,
                const int*, double*, const int*);
void cimatcopy_(const char*, const char*, const int*, const int*, const float*, float*,
                const int*, const int*);
void zimatcopy_(const char*, const char*, const int*, const int*, const double*, double*,
                const int*, const int*);
void cgeadd_(const int*, const int*, const float*, const float*, const int*, const float*,
             float*, const int*);
void zgeadd_(const int*, const int*, const double*, const double*, const int*, const double*,
             double*, const int*);
}

namespace {

using i64 = std::int64_t;

template <class R> struct api;
template <> struct api<float> {
  static constexpr auto omat = comatcopy_;
  static constexpr auto imat = cimatcopy_;
  static constexpr auto comat = cblas_comatcopy;
  static constexpr auto cimat = cblas_cimatcopy;
  static constexpr auto geadd = cgeadd_;
  static constexpr auto cgeadd = cblas_cgeadd;
};
template <> struct api<double> {
  static constexpr auto omat = zomatcopy_;
  static constexpr auto imat = zimatcopy_;
  static constexpr auto comat = cblas_zomatcopy;
  static constexpr auto cimat = cblas_zimatcopy;
  static constexpr auto geadd = zgeadd_;
  static constexpr auto cgeadd = cblas_zgeadd;
};

int cblas_order(char o) { return o == 'C' ? CblasColMajor : CblasRowMajor; }
int cblas_op(char op) {
  return op == 'N' ? CblasNoTrans : op == 'T' ? CblasTrans : op == 'R' ? CblasConjNoTrans
                                                                        : CblasConjTrans;
}

// B := alpha op(A) on the storage of either order: line l (a column, or a
// row in row-major order), element x, goes to line x, element l when
// transposing.
template <class C>
void model(char order, char op, i64 rows, i64 cols, C alpha, const C* a, i64 lda, C* b, i64 ldb) {
  const i64 lines = order == 'C' ? cols : rows, len = order == 'C' ? rows : cols;
  const bool tr = op == 'T' || op == 'C', cj = op == 'R' || op == 'C';
  for (i64 l = 0; l < lines; ++l)
    for (i64 x = 0; x < len; ++x) {
      const C v = a[x + l * lda];
      b[tr ? l + x * ldb : x + l * ldb] = alpha * (cj ? std::conj(v) : v);
    }
}

template <class R> void copies_match_model() {
  using C = std::complex<R>;
  const int shapes[][2] = {{1, 1}, {4, 3}, {3, 5}, {6, 6}};
  const C alphas[] = {C(2, -1), C(1, 0), C(0, 0)};
  for (auto s : shapes)
    for (char order : {'C', 'R'})
      for (char op : {'N', 'T', 'R', 'C'})
        for (C alpha : alphas)
          for (bool fortran : {true, false}) {
            const int rows = s[0], cols = s[1];
            const bool tr = op == 'T' || op == 'C';
            const i64 la = order == 'C' ? cols : rows, na = order == 'C' ? rows : cols;
            const i64 lb = tr ? na : la, nb = tr ? la : na;
            const int lda = int(na + 2), ldb = int(nb + 1);
            const auto a = naive::int_matrix<C>(na, la, lda, 5);
            naive::guarded_matrix<C> b(nb, lb, ldb);
            b.fill_int(6);
            auto want = b.storage();
            model(order, op, rows, cols, alpha, a.data(), lda, want.data(), ldb);
            const R* al = reinterpret_cast<const R*>(&alpha);
            if (fortran)
              api<R>::omat(&order, &op, &rows, &cols, al, reinterpret_cast<const R*>(a.data()), &lda,
                           reinterpret_cast<R*>(b.data()), &ldb);
            else
              api<R>::comat(CBLAS_ORDER(cblas_order(order)), CBLAS_TRANSPOSE(cblas_op(op)), rows,
                            cols, al, a.data(), lda, b.data(), ldb);
            EXPECT_TRUE(b.matches(want)) << (fortran ? "fortran " : "cblas ") << order << op << " "
                                         << rows << "x" << cols << " alpha " << alpha;
          }
}

TEST(ExtComplexMatcopy, OutOfPlaceEveryOrderAndOperation) {
  copies_match_model<float>();
  copies_match_model<double>();
}

struct imat_case {
  char order, op;
  int rows, cols, lda, ldb;
};
// In place (lda == ldb, a transposition only when square) and through the
// temporary (lda != ldb, a non-square transposition).
const imat_case imat_cases[] = {{'C', 'N', 4, 3, 5, 5}, {'C', 'C', 4, 4, 6, 6}, {'R', 'R', 3, 4, 4, 6},
                                {'C', 'T', 3, 5, 5, 5}, {'R', 'C', 2, 6, 6, 3}, {'C', 'R', 4, 2, 6, 4},
                                {'R', 'T', 5, 5, 5, 5}, {'R', 'N', 3, 3, 3, 5}};

template <class R> void in_place_matches_model() {
  using C = std::complex<R>;
  for (const auto& e : imat_cases)
    for (C alpha : {C(-1, 2), C(1, 0)})
      for (bool fortran : {true, false}) {
        const bool tr = e.op == 'T' || e.op == 'C';
        const i64 la = e.order == 'C' ? e.cols : e.rows, na = e.order == 'C' ? e.rows : e.cols;
        const i64 lb = tr ? na : la, nb = tr ? la : na;
        const i64 extent = std::max(e.lda * la, e.ldb * lb);
        naive::guarded_matrix<C> ab(extent, 1, extent);
        C* p = ab.data();
        naive::int_source g(9);
        for (i64 l = 0; l < la; ++l)
          for (i64 x = 0; x < na; ++x) p[x + l * e.lda] = g.value<C>(-4, 4);
        ab.snapshot();
        std::vector<C> want = ab.storage();
        std::vector<C> result(std::size_t(e.ldb * lb));
        model(e.order, e.op, e.rows, e.cols, alpha, p, e.lda, result.data(), e.ldb);
        for (i64 l = 0; l < lb; ++l)
          for (i64 x = 0; x < nb; ++x) want[std::size_t(x + l * e.ldb)] = result[std::size_t(x + l * e.ldb)];
        const R* al = reinterpret_cast<const R*>(&alpha);
        if (fortran)
          api<R>::imat(&e.order, &e.op, &e.rows, &e.cols, al, reinterpret_cast<R*>(p), &e.lda, &e.ldb);
        else
          api<R>::cimat(CBLAS_ORDER(cblas_order(e.order)), CBLAS_TRANSPOSE(cblas_op(e.op)), e.rows,
                        e.cols, al, p, e.lda, e.ldb);
        // The places of the result hold it; the rest of the storage the
        // routine may leave as anything it passed through, so only the
        // guards are checked there.
        EXPECT_TRUE(ab.guards_intact());
        for (i64 l = 0; l < lb; ++l)
          for (i64 x = 0; x < nb; ++x)
            EXPECT_TRUE(naive::close(p[x + l * e.ldb], want[std::size_t(x + l * e.ldb)], 0))
                << (fortran ? "fortran " : "cblas ") << e.order << e.op << " " << e.rows << "x"
                << e.cols << " lda " << e.lda << " ldb " << e.ldb << " alpha " << alpha
                << " element " << x << " of line " << l;
      }
}

TEST(ExtComplexMatcopy, InPlaceAndThroughTheTemporary) {
  in_place_matches_model<float>();
  in_place_matches_model<double>();
}

// alpha (2, 3) times (1, 1e308) is (-inf, inf) element by element; the
// temporary gives that back unchanged (a multiplication by (1, 0) would
// make it (NaN, NaN)), as the in-place kernel leaves it.
TEST(ExtComplexMatcopy, TemporaryKeepsInfiniteParts) {
  const double alpha[2] = {2, 3};
  const int one = 1;
  for (int ldb : {1, 2}) {
    double ab[4] = {1, 1e308, 7, 7};
    zimatcopy_("C", "N", &one, &one, alpha, ab, &one, &ldb);
    EXPECT_EQ(ab[0], -std::numeric_limits<double>::infinity()) << "ldb " << ldb;
    EXPECT_EQ(ab[1], std::numeric_limits<double>::infinity()) << "ldb " << ldb;
  }
}

// geadd: C := alpha A + beta C, a row-major call on the transposed view;
// a zero alpha leaves A (NaN here) unread, a zero beta C (NaN here).
template <class R> void geadd_matches_model() {
  using C = std::complex<R>;
  const C nan(std::numeric_limits<R>::quiet_NaN(), 0);
  for (auto s : {std::pair<int, int>{1, 1}, {5, 3}, {2, 7}})
    for (int conv : {0, int(CblasColMajor), int(CblasRowMajor)})
      for (C alpha : {C(2, -1), C(0, 0)})
        for (C beta : {C(-1, 3), C(0, 0), C(1, 0)}) {
          const int m = s.first, n = s.second;
          const bool row = conv == CblasRowMajor;
          const i64 vr = row ? n : m, vc = row ? m : n;
          const int lda = int(vr + 1), ldc = int(vr + 2);
          auto a = naive::int_matrix<C>(vr, vc, lda, 3);
          if (alpha == C(0, 0))
            for (auto& v : a) v = nan;
          naive::guarded_matrix<C> c(vr, vc, ldc);
          c.fill_int(4);
          if (beta == C(0, 0)) {
            for (i64 j = 0; j < vc; ++j)
              for (i64 i = 0; i < vr; ++i) c(i, j) = nan;
            c.snapshot();
          }
          auto want = c.storage();
          for (i64 j = 0; j < vc; ++j)
            for (i64 i = 0; i < vr; ++i) {
              C& w = want[std::size_t(i + j * ldc)];
              const C bw = beta == C(0, 0) ? C(0, 0) : beta * w;
              w = alpha == C(0, 0) ? bw : alpha * a[std::size_t(i + j * lda)] + bw;
            }
          const R* al = reinterpret_cast<const R*>(&alpha);
          const R* be = reinterpret_cast<const R*>(&beta);
          if (conv == 0)
            api<R>::geadd(&m, &n, al, reinterpret_cast<const R*>(a.data()), &lda, be,
                          reinterpret_cast<R*>(c.data()), &ldc);
          else
            api<R>::cgeadd(CBLAS_LAYOUT(conv), m, n, al, a.data(), lda, be, c.data(), ldc);
          EXPECT_TRUE(c.matches(want)) << "convention " << conv << " " << m << "x" << n
                                       << " alpha " << alpha << " beta " << beta;
        }
}

TEST(ExtComplexGeadd, ResultsBothConventionsAndLayouts) {
  geadd_matches_model<float>();
  geadd_matches_model<double>();
}

}  // namespace
