// The shared triangular and symmetric templates at complex element types,
// as the complex kernel sets instantiate them: reciprocals of complex
// diagonals, (1, 0) and (0, 0) constants, Hermitian mirroring and real
// diagonals, and solves with the triangle conjugated through GEMM kernel l
// or r.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "tri_kernel_support.h"

#define TESMIRA_KNS tesmira_k_unit_test
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

using namespace dtri;
namespace ks = tesmira_k_unit_test;
using zelem = ks::cplx_elem<double>;
using cd = std::complex<double>;

TEST(HaswellDtriSharedCplx, TrsmCopyStoresComplexReciprocals) {
  // One 4-wide n copy of a 4 x 4 upper block: diagonal (2, 0), (0, 2),
  // (3, 4), (0, 0); the lower triangle is poison and stays unread.
  const double diag[4][2] = {{2, 0}, {0, 2}, {3, 4}, {0, 0}};
  std::vector<double> a(32, kPoison);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r <= c; ++r) {
      a[std::size_t(2 * (r + 4 * c))] = r == c ? diag[c][0] : 10.0 + r;
      a[std::size_t(2 * (r + 4 * c) + 1)] = r == c ? diag[c][1] : -0.0;
    }
  std::vector<double> buf(32, kUnwritten);
  ks::trsm_uncopy<4, zelem, false>(4, 4, a.data(), 4, 0, buf.data());
  auto at = [&](int j, int kk, int q) { return buf[std::size_t(2 * (kk * 4 + j) + q)]; };
  EXPECT_TRUE(same(at(0, 0, 0), 0.5) && same(at(0, 0, 1), -0.0));
  EXPECT_TRUE(same(at(1, 1, 0), 0.0) && same(at(1, 1, 1), -0.5));
  EXPECT_NEAR(at(2, 2, 0), 0.12, 1e-16);
  EXPECT_NEAR(at(2, 2, 1), -0.16, 1e-16);
  EXPECT_TRUE(std::isnan(at(3, 3, 0)) && std::isnan(at(3, 3, 1)));
  for (int j = 0; j < 4; ++j)
    for (int kk = 0; kk < 4; ++kk) {
      if (kk < j) {  // copied: upper elements, signed zero kept
        EXPECT_EQ(at(j, kk, 0), 10.0 + kk);
        EXPECT_TRUE(same(at(j, kk, 1), -0.0));
      } else if (kk > j) {
        EXPECT_TRUE(same(at(j, kk, 0), kUnwritten) && same(at(j, kk, 1), kUnwritten));
      }
    }
  // Unit form: (1, 0) whatever the diagonal holds (here poison).
  for (int c = 0; c < 4; ++c) a[std::size_t(2 * 5 * c)] = a[std::size_t(2 * 5 * c + 1)] = kPoison;
  ks::trsm_uncopy<4, zelem, true>(4, 4, a.data(), 4, 0, buf.data());
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(same(at(j, j, 0), 1.0) && same(at(j, j, 1), 0.0));
}

TEST(HaswellDtriSharedCplx, TrmmCopyWritesComplexOneAndZero) {
  std::vector<double> a(2 * 9, kPoison);
  for (int c = 0; c < 3; ++c)
    for (int r = c; r < 3; ++r) a[std::size_t(2 * (r + 3 * c))] = 1 + r, a[std::size_t(2 * (r + 3 * c) + 1)] = 1 + c;
  // 2-wide ln copy (trailing side), order 3: the pair panel's diagonal step
  // holds (1, 0) and (+0, +0) opposite the diagonal.
  std::vector<double> buf(18, kUnwritten);
  ks::trmm_lncopy<2, zelem, true>(3, 3, a.data(), 3, 0, 0, buf.data());
  const double want[18] = {1, 0, 0, 0, 2, 1, 1, 0, 3, 1, 3, 2, kUnwritten, kUnwritten,
                           kUnwritten, kUnwritten, 1, 0};
  for (int p = 0; p < 18; ++p) EXPECT_TRUE(same(buf[std::size_t(p)], want[p])) << p;
}

// HEMM copies pack the Hermitian block from either triangle to the same
// bytes: mirrored values conjugated (+0 imaginary becomes -0), diagonal
// imaginary parts +0 whatever is stored. The SYMM copies change nothing.
TEST(HaswellDtriSharedCplx, HermitianAndSymmetricCopies) {
  const i64 N = 11, lda = 12;
  rng g(3);
  // up holds the upper triangle; lo the same Hermitian matrix from below
  // (its diagonal imaginary parts differ: the copies must not use them), ls
  // the symmetric matrix with the same upper triangle from below.
  std::vector<double> up(std::size_t(2 * lda * N), kPoison), lo(up), ls(up);
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r <= c; ++r) {
      const double re = g.small_int(-9, 9), im = g.next() % 3 ? g.small_int(-9, 9) : 0.0;
      const std::size_t u = std::size_t(2 * (r + c * lda)), l = std::size_t(2 * (c + r * lda));
      up[u] = ls[l] = lo[l] = re;
      up[u + 1] = ls[l + 1] = im;
      lo[l + 1] = r == c ? 5.0 : -im;
    }
  auto stored = [&](const std::vector<double>& s, i64 r, i64 c, int q) {
    return s[std::size_t(2 * (r + c * lda) + q)];
  };
  for (i64 width : {1, 3, 4, 7})
    for (i64 pos_w : {0, 2, 4})
      for (i64 pos_k : {0, 1, 4})
        for (i64 k : {1, 4, 7}) {
          const std::size_t len = std::size_t(2 * width * k);
          std::vector<double> hu(len, kUnwritten), hl(hu), su(hu), sl(hu);
          ks::hemm_utcopy<4, zelem>(k, width, up.data(), lda, pos_w, pos_k, hu.data());
          ks::hemm_ltcopy<4, zelem>(k, width, lo.data(), lda, pos_w, pos_k, hl.data());
          ks::symm_ucopy<2, zelem>(k, width, up.data(), lda, pos_w, pos_k, su.data());
          ks::symm_lcopy<2, zelem>(k, width, ls.data(), lda, pos_w, pos_k, sl.data());
          for (i64 j = 0; j < width; ++j)
            for (i64 kk = 0; kk < k; ++kk) {
              const i64 p = pos_w + j, q = pos_k + kk;
              // Hermitian M(p, q) from upper storage.
              double re = stored(up, std::min(p, q), std::max(p, q), 0);
              double im = p == q ? 0.0 : (p < q ? stored(up, p, q, 1) : -stored(up, q, p, 1));
              const std::size_t h = std::size_t(2 * panel_place(width, k, 4, j, kk));
              EXPECT_TRUE(same(hu[h], re) && same(hu[h + 1], im)) << p << "," << q;
              EXPECT_TRUE(same(hl[h], hu[h]) && same(hl[h + 1], hu[h + 1])) << p << "," << q;
              // Symmetric M(p, q): the stored value as it stands.
              const std::size_t s = std::size_t(2 * panel_place(width, k, 2, j, kk));
              EXPECT_TRUE(same(su[s], stored(up, std::min(p, q), std::max(p, q), 0)) &&
                          same(su[s + 1], stored(up, std::min(p, q), std::max(p, q), 1)));
              EXPECT_TRUE(same(sl[s], su[s]) && same(sl[s + 1], su[s + 1]));
            }
        }
}

namespace {

// Solves with the complex kernels at the double-complex widths (4 rows, 2
// columns) on Gaussian integers with unit-modulus diagonals, so every value
// is exact: X op(A) or op(A) X, op(A) = T or conj(T), must give back X.
template <bool Conj>
void complex_solve(char which) {
  const bool left = which == 'L' || which == 'l';
  const bool forward = which == 'L' || which == 'R';  // LT / RN, else LN / RT
  const i64 N = 9, other = 5, lda = N;
  rng g(which + 13 * Conj);
  // Triangle T (upper for LN and RN, lower for LT and RT), packed by the copy
  // that pairs with the kernel; the other triangle is poison.
  const bool upper = (left && !forward) || (!left && forward);
  std::vector<cd> t(std::size_t(N * N), cd(kPoison, kPoison));
  const cd units[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r < N; ++r)
      if (r == c)
        t[std::size_t(r + c * lda)] = units[g.next() % 4];
      else if ((r < c) == upper)
        t[std::size_t(r + c * lda)] = cd(g.small_int(-2, 2), g.small_int(-2, 2));
  auto op = [&](i64 r, i64 c) {
    if (r != c && (r < c) != upper) return cd(0, 0);
    const cd v = t[std::size_t(r + c * lda)];
    return Conj ? std::conj(v) : v;
  };
  const i64 xm = left ? N : other, xn = left ? other : N;
  std::vector<cd> x(std::size_t(xm * xn)), c(x);
  for (auto& v : x) v = cd(g.small_int(-3, 3), g.small_int(-3, 3));
  for (i64 j = 0; j < xn; ++j)
    for (i64 i = 0; i < xm; ++i) {
      cd s = 0;
      for (i64 l = 0; l < N; ++l)
        s += left ? op(i, l) * x[std::size_t(l + j * xm)] : x[std::size_t(i + l * xm)] * op(l, j);
      c[std::size_t(i + j * xm)] = s;
    }
  const double* src = reinterpret_cast<const double*>(t.data());
  double* cp = reinterpret_cast<double*>(c.data());
  std::vector<double> tri(std::size_t(2 * N * N), kUnwritten);
  auto rhs = [&](i64 w, int u, bool rows_along_width) {
    return pack_panel(w, N, u, [&](i64 j, i64 kk, int q) {
      const cd v = rows_along_width ? c[std::size_t(j + kk * xm)] : c[std::size_t(kk + j * xm)];
      return q ? v.imag() : v.real();
    }, 2);
  };
  if (left) {
    // t copies: width along the rows of T.
    if (upper)
      ks::trsm_utcopy<4, zelem, false>(N, N, src, lda, 0, tri.data());
    else
      ks::trsm_ltcopy<4, zelem, false>(N, N, src, lda, 0, tri.data());
    auto pb = rhs(xn, 2, false);
    if (forward)
      ks::trsm_kernel_LT<zelem, 4, 2, Conj>(N, xn, N, tri.data(), pb.data(), cp, xm, 0);
    else
      ks::trsm_kernel_LN<zelem, 4, 2, Conj>(N, xn, N, tri.data(), pb.data(), cp, xm, 0);
  } else {
    // n copies: width along the columns of T.
    if (upper)
      ks::trsm_uncopy<2, zelem, false>(N, N, src, lda, 0, tri.data());
    else
      ks::trsm_lncopy<2, zelem, false>(N, N, src, lda, 0, tri.data());
    auto pa = rhs(xm, 4, true);
    if (forward)
      ks::trsm_kernel_RN<zelem, 4, 2, Conj>(xm, N, N, pa.data(), tri.data(), cp, xm, 0);
    else
      ks::trsm_kernel_RT<zelem, 4, 2, Conj>(xm, N, N, pa.data(), tri.data(), cp, xm, 0);
  }
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_EQ(c[i], x[i]) << which << (Conj ? " conjugated" : "") << " at " << i;
}

}  // namespace

TEST(HaswellDtriSharedCplx, ComplexSolvesPlainAndConjugated) {
  table_guard guard;
  for (char which : {'L', 'l', 'R', 'r'}) {
    complex_solve<false>(which);
    complex_solve<true>(which);
  }
}
