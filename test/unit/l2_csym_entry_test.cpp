// The complex symmetric Fortran-style entry points (csymv_, csbmv_, cspmv_,
// csyr_, cspr_, csyr2_, cspr2_: no conjugation anywhere) on the library's
// own kernels, against the naive reference on integer data, both triangles,
// several sizes and increments; the other triangle keeps its markers.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "support/naive_blas.h"

using C = std::complex<float>;
using naive::idx;

extern "C" {
// Every argument, scalars included, goes by pointer, so the test passes addresses of named
// variables.
void csymv_(const char*, const int*, const C*, const C*, const int*, const C*, const int*,
            const C*, C*, const int*);
void csbmv_(const char*, const int*, const int*, const C*, const C*, const int*, const C*,
            const int*, const C*, C*, const int*);
void cspmv_(const char*, const int*, const C*, const C*, const C*, const int*, const C*, C*,
            const int*);
// alpha is complex here, as suits a symmetric update; a Hermitian rank-one update would take a
// real one.
void csyr_(const char*, const int*, const C*, const C*, const int*, C*, const int*);
void cspr_(const char*, const int*, const C*, const C*, const int*, C*);
void csyr2_(const char*, const int*, const C*, const C*, const int*, const C*, const int*, C*,
            const int*);
void cspr2_(const char*, const int*, const C*, const C*, const int*, const C*, const int*, C*);
}

namespace {

// A fixed seed gives the same vector on every run, the unsigned arithmetic wrapping harmlessly.
// Real parts lie in -3..3 and imaginary parts in -2..2, small enough that float sums and products
// stay exact at these sizes, which is what lets the test compare with == instead of a tolerance.
std::vector<C> ints(idx count, unsigned seed) {
  std::vector<C> v(count);
  for (idx i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = C(float(int(seed >> 16) % 7 - 3), float(int(seed >> 20) % 5 - 2));
  }
  return v;
}

::testing::AssertionResult equal(const std::vector<C>& got, const std::vector<C>& want) {
  // NaN never equals itself, so two elements whose real parts are both NaN count as a match; that
  // is how untouched markers pass. want must be at least as long as got.
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == want[i]) && !(std::isnan(got[i].real()) && std::isnan(want[i].real())))
      return ::testing::AssertionFailure() << "element " << i << ": " << got[i] << " vs " << want[i];
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(L2ComplexSymmetricEntries, ProductsAndUpdatesMatchTheReference) {
  // Both scalars have a nonzero imaginary part, so a conjugated or dropped part shows up in the
  // result.
  const C alpha(2, -1), beta(1, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (char uplo : {'U', 'L'})
    for (int n : {1, 3, 9, 20})
      for (auto [incx, incy] : {std::pair{1, 1}, std::pair{2, -1}, std::pair{-3, 2}}) {
        SCOPED_TRACE(testing::Message() << uplo << " n " << n << " incs " << incx << "," << incy);
        // Two padding rows follow each column of a. With n = 1, k = 2 makes the band wider than
        // the matrix.
        const int lda = n + 2, k = 2, ldb = k + 1;
        // The length depends on the increment's size, not its sign: n = 9 with incx = -3 needs 1 +
        // 8 * 3 = 25 elements.
        const idx lx = 1 + (n - 1) * std::abs(incx), ly = 1 + (n - 1) * std::abs(incy);
        const auto x = ints(lx, 3), y0 = ints(ly, 5);
        // Full storage with NaN outside the stored triangle.
        auto a = ints(idx(lda) * n, 7);
        // A product that reads a marker turns its result into NaN and fails against the finite
        // reference.
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < lda; ++i)
            if (i >= n || !naive::detail::stored(uplo, i, j)) a[i + j * lda] = C(nan, nan);
        const auto band = ints(idx(ldb) * n, 9);
        const auto packed = ints(idx(n) * (n + 1) / 2, 11);

        auto y = y0, want = y0;
        csymv_(&uplo, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &incy);
        naive::symv<C>(uplo, n, alpha, a.data(), lda, x.data(), incx, beta, want.data(), incy);
        EXPECT_TRUE(equal(y, want)) << "csymv";
        // The previous call overwrote both vectors, so each product starts again from y0.
        y = want = y0;
        csbmv_(&uplo, &n, &k, &alpha, band.data(), &ldb, x.data(), &incx, &beta, y.data(), &incy);
        naive::sbmv<C>(uplo, n, k, alpha, band.data(), ldb, x.data(), incx, beta, want.data(), incy);
        EXPECT_TRUE(equal(y, want)) << "csbmv";
        y = want = y0;
        cspmv_(&uplo, &n, &alpha, packed.data(), x.data(), &incx, &beta, y.data(), &incy);
        naive::spmv<C>(uplo, n, alpha, packed.data(), x.data(), incx, beta, want.data(), incy);
        EXPECT_TRUE(equal(y, want)) << "cspmv";

        auto got = a, ref = a;
        csyr_(&uplo, &n, &alpha, x.data(), &incx, got.data(), &lda);
        naive::syr<C>(uplo, n, alpha, x.data(), incx, ref.data(), lda);
        EXPECT_TRUE(equal(got, ref)) << "csyr";
        got = ref = a;
        // y0 is the second vector because y now holds a product.
        csyr2_(&uplo, &n, &alpha, x.data(), &incx, y0.data(), &incy, got.data(), &lda);
        naive::syr2<C>(uplo, n, alpha, x.data(), incx, y0.data(), incy, ref.data(), lda);
        EXPECT_TRUE(equal(got, ref)) << "csyr2";
        // Assignment also shrinks both vectors to the packed length, for n = 3 from 15 elements to
        // 6.
        got = ref = packed;
        cspr_(&uplo, &n, &alpha, x.data(), &incx, got.data());
        naive::spr<C>(uplo, n, alpha, x.data(), incx, ref.data());
        EXPECT_TRUE(equal(got, ref)) << "cspr";
        got = ref = packed;
        cspr2_(&uplo, &n, &alpha, x.data(), &incx, y0.data(), &incy, got.data());
        naive::spr2<C>(uplo, n, alpha, x.data(), incx, y0.data(), incy, ref.data());
        EXPECT_TRUE(equal(got, ref)) << "cspr2";
      }
}
