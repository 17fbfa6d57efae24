// The exported double-complex symmetric (not Hermitian) Level-2 routines,
// which exist only as Fortran-style entry points: zsymv_, zsbmv_, zspmv_,
// zsyr_, zspr_, zsyr2_, zspr2_ against the naive reference on integer
// data, both triangles, negative increments, on one thread and on four
// (zsymv_ then always runs threaded); only the stored triangle changes.
// The Hermitian product above its thread threshold (the reference programs
// stay below it), column-major and row-major: the threaded driver's column
// ranges on the U, L, V and M kernels.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "l1_entry_support.h"
#include "support/naive_blas.h"

using zc = std::complex<double>;

extern "C" {
// C linkage carries no parameter types, so an argument out of order here would still link and only
// go wrong at run time. Every argument is a pointer, scalars included.
void zsymv_(const char*, const int*, const zc*, const zc*, const int*, const zc*, const int*,
            const zc*, zc*, const int*);
void zsbmv_(const char*, const int*, const int*, const zc*, const zc*, const int*, const zc*,
            const int*, const zc*, zc*, const int*);
void zspmv_(const char*, const int*, const zc*, const zc*, const zc*, const int*, const zc*,
            zc*, const int*);
void zsyr_(const char*, const int*, const zc*, const zc*, const int*, zc*, const int*);
void zspr_(const char*, const int*, const zc*, const zc*, const int*, zc*);
void zsyr2_(const char*, const int*, const zc*, const zc*, const int*, const zc*, const int*,
            zc*, const int*);
void zspr2_(const char*, const int*, const zc*, const zc*, const int*, const zc*, const int*,
            zc*);
void zhemv_(const char*, const int*, const zc*, const zc*, const int*, const zc*, const int*,
            const zc*, zc*, const int*);
}

namespace {

using idx = std::int64_t;
// The order is relied on twice: kNames is indexed by it, and the test casts 0 to 6 into it, taking
// values below 3 as the products that have a beta.
enum class op { symv, sbmv, spmv, syr, spr, syr2, spr2 };
const char* const kNames[] = {"zsymv", "zsbmv", "zspmv", "zsyr", "zspr", "zsyr2", "zspr2"};

::testing::AssertionResult check(op o, char uplo, int n, int incx, int incy, zc alpha,
                                 zc beta) {
  // With n = 1 the band is wider than the matrix, with n = 4 it covers the whole triangle, and
  // from n = 9 on it leaves elements outside.
  const int k = 3;
  // One row more than the minimum (k + 1 or n), so a routine that confuses lda with the row count
  // gives a wrong result. For n = 0 the full form still gets lda = 1, the least the interface
  // accepts.
  const int lda = o == op::sbmv ? k + 2 : n + 1;
  const bool packed = o == op::spmv || o == op::spr || o == op::spr2;
  const bool product = o == op::symv || o == op::sbmv || o == op::spmv;
  // The matrix is kept as a vector of increment 1. For n = 9 that is 45 elements packed, 90 full
  // (lda 10) and 45 band (lda 5).
  naive::guarded_vector<zc> x(n, incx), y(n, incy), a(packed ? n * (n + 1) / 2 : lda * n, 1);
  x.fill_int(3 + n);
  y.fill_int(5 + n);
  // The unused triangle and the padding row are filled too, so an update that writes there no
  // longer matches want.
  a.fill_int(9 + n);
  const std::string what = std::string(kNames[int(o)]) + " " + uplo + " n " +
                           std::to_string(n) + " incs " + std::to_string(incx) + "," +
                           std::to_string(incy);
  // Must be copied before the calls below, which overwrite y or a in place. It takes the whole
  // storage, so the reference can use the same increments or lda on it.
  auto want = (product ? y : a).storage();
  switch (o) {
    case op::symv:
      naive::symv<zc>(uplo, n, alpha, a.data(), lda, x.data(), incx, beta, want.data(), incy);
      zsymv_(&uplo, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &incy);
      break;
    case op::sbmv:
      naive::sbmv<zc>(uplo, n, k, alpha, a.data(), lda, x.data(), incx, beta, want.data(), incy);
      zsbmv_(&uplo, &n, &k, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &incy);
      break;
    case op::spmv:
      naive::spmv<zc>(uplo, n, alpha, a.data(), x.data(), incx, beta, want.data(), incy);
      zspmv_(&uplo, &n, &alpha, a.data(), x.data(), &incx, &beta, y.data(), &incy);
      break;
    case op::syr:
      naive::syr<zc>(uplo, n, alpha, x.data(), incx, want.data(), lda);
      zsyr_(&uplo, &n, &alpha, x.data(), &incx, a.data(), &lda);
      break;
    case op::spr:
      naive::spr<zc>(uplo, n, alpha, x.data(), incx, want.data());
      zspr_(&uplo, &n, &alpha, x.data(), &incx, a.data());
      break;
    case op::syr2:
      naive::syr2<zc>(uplo, n, alpha, x.data(), incx, y.data(), incy, want.data(), lda);
      zsyr2_(&uplo, &n, &alpha, x.data(), &incx, y.data(), &incy, a.data(), &lda);
      break;
    case op::spr2:
      naive::spr2<zc>(uplo, n, alpha, x.data(), incx, y.data(), incy, want.data());
      zspr2_(&uplo, &n, &alpha, x.data(), &incx, y.data(), &incy, a.data());
      break;
  }
  // The output is checked first, then the operands that must stay as they were; the first failure
  // is the one reported.
  auto r = product ? y.matches(want) : a.matches(want);
  if (r && product) r = a.unchanged();
  // y is an input only for the rank-2 updates; syr and spr are never given it.
  if (r && !product && o != op::syr && o != op::spr) r = y.unchanged();
  if (r) r = x.unchanged();
  return r ? r : r << " (" << what << ")";
}

}  // namespace

TEST(L2ZsymEntry, ComplexSymmetricRoutinesMatchReference) {
  const std::pair<int, int> incs[] = {{1, 1}, {-2, 3}};
  for (int threads : {1, 4}) {
    l1test::scoped_threads scope(threads);
    for (int o = 0; o < 7; ++o)
      for (char uplo : {'U', 'L'})
        for (int n : {0, 1, 4, 9, 40})
          for (auto [ix, iy] : incs) {
            EXPECT_TRUE(check(op(o), uplo, n, ix, iy, {2, -1}, {-1, 3})) << threads << " threads";
            // A zero beta matters only to the products; the updates ignore that argument.
            if (o < 3) EXPECT_TRUE(check(op(o), uplo, n, ix, iy, {1, 1}, {0, 0}));
          }
  }
}

TEST(L2ZsymEntry, HermitianProductAboveTheThreadThreshold) {
  const zc alpha{1, -2}, beta{2, 1};
  for (int threads : {1, 4})
    for (int n : {362, 517})
      for (char uplo : {'U', 'L'})
        for (bool row_major : {false, true})
          for (auto [incx, incy] : {std::pair<int, int>{1, 1}, {-2, 3}}) {
            l1test::scoped_threads scope(threads);
            const int lda = n + 3;
            naive::guarded_vector<zc> x(n, incx), y(n, incy), a(lda * n, 1);
            x.fill_int(1 + n);
            y.fill_int(2 + n);
            a.fill_int(3 + n);
            // Row-major storage of one triangle is the other triangle by columns.
            const char mu = row_major ? (uplo == 'U' ? 'L' : 'U') : uplo;
            auto want = y.storage();
            // The row-major matrix is the transpose of the stored one, conj(H).
            if (row_major) {
              // Read by columns the array is M = conj(H), so y = alpha H x + beta y is computed
              // conjugated: conj(y) = conj(alpha) M conj(x) + conj(beta) conj(y). Here alpha 1-2i
              // goes in as 1+2i and beta 2+i as 2-i.
              auto x_c = x.storage(), w_c = want;
              for (auto& v : x_c) v = std::conj(v);
              for (auto& v : w_c) v = std::conj(v);
              naive::hemv<zc>(mu, n, std::conj(alpha), a.data(), lda, x_c.data(), incx,
                              std::conj(beta), w_c.data(), incy);
              // Conjugating back covers the whole storage, so the gaps between strided elements,
              // conjugated twice, regain their values.
              for (std::size_t i = 0; i < want.size(); ++i) want[i] = std::conj(w_c[i]);
              // Gets the caller's uplo, not mu: swapping the triangle for row-major order is the
              // entry point's own work.
              cblas_zhemv(CblasRowMajor, uplo == 'U' ? CblasUpper : CblasLower, n, &alpha,
                          a.data(), lda, x.data(), incx, &beta, y.data(), incy);
            } else {
              naive::hemv<zc>(mu, n, alpha, a.data(), lda, x.data(), incx, beta, want.data(),
                              incy);
              zhemv_(&uplo, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &incy);
            }
            // Integer sums below 2^53 are exact in double, so the result cannot depend on how the
            // columns are split among threads.
            EXPECT_TRUE(y.matches(want)) << threads << " threads, n " << n << " " << uplo
                                         << (row_major ? " row-major" : "") << " incs " << incx
                                         << "," << incy;
          }
}
