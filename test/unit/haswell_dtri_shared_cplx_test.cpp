// The shared TRSM templates at complex element types, as the complex
// kernel sets instantiate them: solves with the triangle conjugated through
// GEMM kernel l or r (the copies at complex types: kernel_tri_copy_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "tri_kernel_support.h"

#define TESMIRA_KNS tesmira_k_unit_test
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

using namespace dtri;
namespace ks = tesmira_k_unit_test;
using zelem = ks::cplx_elem<double>;
using cd = std::complex<double>;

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
