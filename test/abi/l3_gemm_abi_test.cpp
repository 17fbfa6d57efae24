// The GEMM and SYMM entry points as programs see them through the shared
// library: which names exist, results in both layouts, and reports that an
// application's own xerbla_ would receive (through the printed line here).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <type_traits>
#include <complex>
#include <vector>

#include "include/public/cblas.h"
#include "support/naive_blas.h"
#include "support/test_paths.h"

extern "C" {
// The linker matches these extern "C" functions by name alone, so a prototype with an argument
// missing or out of order would still link and fail only when called. Scalars and sizes are passed
// by address, as Fortran expects, which is why the tests keep them in named variables.
void dgemm_(const char*, const char*, const int*, const int*, const int*,
            const double*, const double*, const int*, const double*,
            const int*, const double*, double*, const int*);
void dsymm_(const char*, const char*, const int*, const int*, const double*,
            const double*, const int*, const double*, const int*,
            const double*, double*, const int*);
// Complex operands and scalars are void pointers, so std::complex pointers convert without a cast.
// The price is that zgemm_ and cgemm_ have the same type: pairing one with the wrong element type
// compiles and makes it read elements of the wrong size.
void zgemm_(const char*, const char*, const int*, const int*, const int*,
            const void*, const void*, const int*, const void*, const int*,
            const void*, void*, const int*);
void cgemm_(const char*, const char*, const int*, const int*, const int*,
            const void*, const void*, const int*, const void*, const int*,
            const void*, void*, const int*);
void zhemm_(const char*, const char*, const int*, const int*, const void*,
            const void*, const int*, const void*, const int*, const void*,
            void*, const int*);
// Unlike the other complex routines here, the rank-k Hermitian update takes real alpha and beta,
// since a complex factor would not keep C Hermitian. These two pointers are therefore typed by
// precision.
void zherk_(const char*, const char*, const int*, const int*, const double*, const void*,
            const int*, const double*, void*, const int*);
void zsyr2k_(const char*, const char*, const int*, const int*, const void*, const void*,
             const int*, const void*, const int*, const void*, void*, const int*);
// Three letters come first (triangle, op(A), op(B)) and then two sizes, n and k: C is square, so
// there is no separate m.
void zgemmt_(const char*, const char*, const char*, const int*, const int*, const void*,
             const void*, const int*, const void*, const int*, const void*, void*, const int*);
void cgemmt_(const char*, const char*, const char*, const int*, const int*, const void*,
             const void*, const int*, const void*, const int*, const void*, void*, const int*);
void cherk_(const char*, const char*, const int*, const int*, const float*, const void*,
            const int*, const float*, void*, const int*);
void csyr2k_(const char*, const char*, const int*, const int*, const void*, const void*,
             const int*, const void*, const int*, const void*, void*, const int*);
void csymm_(const char*, const char*, const int*, const int*, const void*,
            const void*, const int*, const void*, const int*, const void*,
            void*, const int*);
}

namespace {

// Every precision runs on built kernels and is exported with its drivers.
TEST(L3GemmAbi, ExportedNames) {
  std::string path;
  ASSERT_TRUE(tesmira_test::library_file(path));
  // RTLD_NOW resolves the library's undefined functions at load time, so a missing dependency
  // fails here with a dlerror text and not at some later call.
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  // EXPECT, not ASSERT, is used in the loop so that one run lists each absent name. A name that is
  // dropped or renamed on purpose has to be changed here as well.
  for (const char* name : {"dgemm_", "cblas_dgemm", "dsymm_", "cblas_dsymm",
                           "sgemm_", "cblas_sgemm", "ssymm_", "cblas_ssymm",
                           "cgemm_", "zgemm_", "cblas_cgemm", "cblas_zgemm",
                           "csymm_", "zsymm_", "chemm_", "zhemm_", "cblas_zhemm",
                           "cblas_chemm", "cblas_cgemm_batch", "cblas_zgemm_batch",
                           "zgemmt_", "cblas_zgemmt", "cgemmt_", "cblas_cgemmt",
                           "zherk_", "cblas_zsyr2k", "cherk_", "cblas_csyrk",
                           "dgemm_nn", "dgemm_tt", "sgemm_tn", "cgemm_rc",
                           "zgemm_cc", "dsymm_RL", "csymm_LU", "chemm_RU",
                           "zhemm_LL"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
}

TEST(L3GemmAbi, DoubleProductsThroughTheLibrary) {
  // A is stored 203 x 517 and B 190 x 517, because B is used transposed. The factors 0.5 and 2 are
  // powers of two, so scaling by them adds no rounding of its own.
  const int m = 203, n = 190, k = 517;
  auto a = naive::int_matrix<double>(m, k, m, 1);
  auto b = naive::int_matrix<double>(n, k, n, 2);
  naive::guarded_matrix<double> c(m, n, m + 1);
  c.fill_int(3);
  // The copy must be taken before the library call: beta is 2, so the reference product needs the
  // same old C that dgemm_ is about to overwrite.
  auto want = c.storage();
  naive::gemm<double>('N', 'T', m, n, k, 0.5, a.data(), m, b.data(), n, 2,
                      want.data(), m + 1);
  const double alpha = 0.5, beta = 2;
  // One more than m, which leaves a spare element below each column of C; a routine that took m
  // for the leading dimension would put the second column in the wrong place.
  const int ldc = m + 1;
  // The letters are lower case here and upper case in the reference call, so this also checks that
  // the library accepts either case.
  dgemm_("n", "t", &m, &n, &k, &alpha, a.data(), &m, b.data(), &n, &beta,
         c.data(), &ldc);
  EXPECT_TRUE(c.matches(want));

  // Row-major: A is m x k (lda k), B is n x k used transposed (ldb k), C
  // is m x n (ldc n + 1); read by columns these are A^T, B^T and C^T, and
  // C^T = B A^T.
  auto ar = naive::int_matrix<double>(k, m, k, 7);
  auto br = naive::int_matrix<double>(k, n, k, 8);
  naive::guarded_matrix<double> cr(n, m, n + 1);
  cr.fill_int(9);
  auto rwant = cr.storage();
  // The operands change places. Read by columns, br holds B^T, so 'T' gives B (190 x 517), and ar
  // holds A^T, used as it is (517 x 203). The result is the 190 x 203 matrix C^T with leading
  // dimension 191, the same number the row-major call passes as ldc.
  naive::gemm<double>('T', 'N', n, m, k, 0.5, br.data(), k, ar.data(), k, 2,
                      rwant.data(), n + 1);
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 0.5, ar.data(),
              k, br.data(), k, 2, cr.data(), n + 1);
  EXPECT_TRUE(cr.matches(rwant));

  // SYMM.
  const int sm = 150, sn = 77;
  // S multiplies from the left, so its order is the row count of G, 150. Both calls name the upper
  // triangle, and with alpha 1 and beta -1 they compute S G - D.
  auto s = naive::int_matrix<double>(sm, sm, sm, 4);
  auto g = naive::int_matrix<double>(sm, sn, sm, 5);
  naive::guarded_matrix<double> d(sm, sn, sm);
  d.fill_int(6);
  auto dwant = d.storage();
  naive::symm<double>('L', 'U', sm, sn, 1, s.data(), sm, g.data(), sm, -1,
                      dwant.data(), sm);
  const double one = 1, minus = -1;
  dsymm_("L", "U", &sm, &sn, &one, s.data(), &sm, g.data(), &sm, &minus,
         d.data(), &sm);
  EXPECT_TRUE(d.matches(dwant));
}

// Complex products across the block sizes of both complex kernel sets, with
// the conjugating letters (each picks its own micro-kernel letter), and the
// Hermitian and symmetric products on both sides.
template <class T, class Gemm, class Symm>
void complex_products(Gemm gemm, Symm symm_or_hemm, bool herm) {
  // Both scalars have nonzero real and imaginary parts, so a lost cross term or a wrong sign in
  // the complex scaling changes the result.
  const T alpha(0.5, -1), beta(2, 1);
  // The first entry spells out std::tuple and so fixes the type that the other braced entries
  // convert to. 'R' means conjugated but not transposed.
  for (auto [ta, tb, m, n, k] : {std::tuple{'N', 'N', 203, 190, 517}, {'C', 'T', 261, 77, 300},
                                 {'T', 'R', 67, 265, 33}, {'R', 'C', 9, 13, 260}}) {
    // Stored shapes follow from the letters: 'N' and 'R' keep the shape of op(X), 'T' and 'C' swap
    // it. For {'T', 'R', 67, 265, 33}, A is stored 33 x 67 and B 33 x 265.
    const int ra = ta == 'N' || ta == 'R' ? m : k, ca = ta == 'N' || ta == 'R' ? k : m;
    const int rb = tb == 'N' || tb == 'R' ? k : n, cb = tb == 'N' || tb == 'R' ? n : k;
    // A has two spare rows and B none, so the two leading dimensions differ from the row counts in
    // different ways.
    auto a = naive::int_matrix<T>(ra, ca, ra + 2, 1);
    auto b = naive::int_matrix<T>(rb, cb, rb, 2);
    naive::guarded_matrix<T> c(m, n, m + 1);
    c.fill_int(3);
    auto want = c.storage();
    naive::gemm<T>(ta, tb, m, n, k, alpha, a.data(), ra + 2, b.data(), rb, beta, want.data(), m + 1);
    const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
    const int lda = ra + 2, ldc = m + 1;
    gemm(sa, sb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &rb, &beta, c.data(), &ldc);
    EXPECT_TRUE(c.matches(want)) << ta << tb;
  }
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'}) {
      // The square factor takes its order from the side it stands on: 270 on the left of a 270 x
      // 29 matrix, 205 on the right of a 31 x 205 one.
      const int m = side == 'L' ? 270 : 31, n = side == 'L' ? 29 : 205, ka = side == 'L' ? m : n;
      auto s = naive::int_matrix<T>(ka, ka, ka, 4);
      auto g = naive::int_matrix<T>(m, n, m, 5);
      naive::guarded_matrix<T> d(m, n, m);
      d.fill_int(6);
      auto dwant = d.storage();
      if (herm)
        naive::hemm<T>(side, uplo, m, n, alpha, s.data(), ka, g.data(), m, beta, dwant.data(), m);
      else
        naive::symm<T>(side, uplo, m, n, alpha, s.data(), ka, g.data(), m, beta, dwant.data(), m);
      const char ss[2] = {side, 0}, su[2] = {uplo, 0};
      symm_or_hemm(ss, su, &m, &n, &alpha, s.data(), &ka, g.data(), &m, &beta, d.data(), &m);
      EXPECT_TRUE(d.matches(dwant)) << side << uplo;
    }
}

TEST(L3GemmAbi, ComplexProductsThroughTheLibrary) {
  // The flag selects the reference routine and must agree with the function passed beside it; the
  // compiler cannot check that. Between them the two calls cover hemm in double and symm in single
  // precision.
  complex_products<std::complex<double>>(zgemm_, zhemm_, true);
  complex_products<std::complex<float>>(cgemm_, csymm_, false);
}

// Complex rank-k and rank-2k updates and the triangle of a product (GEMMT)
// across the block sizes: only the stored triangle changes.
template <class Z, class Herk, class Syr2k, class Gemmt>
void rank_updates(Herk herk, Syr2k syr2k, Gemmt gemmt) {
  using R = typename Z::value_type;
  for (char uplo : {'U', 'L'})
    for (char trans : {'N', 'C'}) {
      // For 'N' the operands are stored 267 x 261, for 'C' 261 x 267; either way op(A) is n x k
      // and C is 267 x 267.
      const int n = 267, k = 261, ra = trans == 'N' ? n : k, ca = trans == 'N' ? k : n;
      auto a = naive::int_matrix<Z>(ra, ca, ra, 1);
      auto b = naive::int_matrix<Z>(ra, ca, ra, 2);
      naive::guarded_matrix<Z> c(n, n, n + 1);
      c.fill_int(3);
      // A Hermitian C keeps a real diagonal.
      for (int i = 0; i < n; ++i) c(i, i) = Z(c(i, i).real(), 0);
      // The diagonal was changed after fill_int, so the snapshot is taken again. The same pair,
      // snapshot and fresh copy of the storage, comes before each later call, because c carries on
      // from one routine to the next.
      c.snapshot();
      auto want = c.storage();
      const char su[2] = {uplo, 0}, st[2] = {trans, 0};
      const int ldc = n + 1;
      const R alpha = 0.5, beta = 2;
      naive::herk<Z>(uplo, trans, n, k, alpha, a.data(), ra, beta, want.data(), ldc);
      herk(su, st, &n, &k, &alpha, a.data(), &ra, &beta, c.data(), &ldc);
      EXPECT_TRUE(c.matches(want, naive::triangle(uplo))) << "herk " << uplo << trans;
      // The complex symmetric update accepts 'N' and 'T' but not 'C', so 'C' becomes 'T'. The
      // stored shape is the same for both, and a and b can be reused.
      const char sy[2] = {trans == 'N' ? 'N' : 'T', 0};
      const Z za(1, -2), zb(0.5, 1);
      c.snapshot();
      // Starting again from the library's own result keeps an error in herk from showing up a
      // second time as a syr2k failure.
      want = c.storage();
      naive::syr2k<Z>(uplo, sy[0], n, k, za, a.data(), ra, b.data(), ra, zb, want.data(), ldc);
      syr2k(su, sy, &n, &k, &za, a.data(), &ra, b.data(), &ra, &zb, c.data(), &ldc);
      EXPECT_TRUE(c.matches(want, naive::triangle(uplo))) << "syr2k " << uplo << trans;
      // op(B) must be k x n, so its letter is the opposite of A's. With 'N', b is 267 x 261 and
      // 'C' turns it into 261 x 267; with 'C', b is already stored 261 x 267.
      const char sc[2] = {trans == 'N' ? 'C' : 'N', 0};
      c.snapshot();
      want = c.storage();
      // op(A) n x k from a (as stored, or conjugate-transposed), op(B) k x n from b.
      naive::gemmt<Z>(uplo, trans, sc[0], n, k, za, a.data(), ra, b.data(), ra, zb, want.data(),
                      ldc);
      gemmt(su, st, sc, &n, &k, &za, a.data(), &ra, b.data(), &ra, &zb, c.data(), &ldc);
      EXPECT_TRUE(c.matches(want, naive::triangle(uplo))) << "gemmt " << uplo << trans;
    }
}

TEST(L3GemmAbi, ComplexRankUpdatesThroughTheLibrary) {
  // Only the element type is given; the function types are deduced. A herk of the wrong precision
  // would not compile because of its real scalars, but the other two take void pointers and must
  // be matched by hand.
  rank_updates<std::complex<double>>(zherk_, zsyr2k_, zgemmt_);
  rank_updates<std::complex<float>>(cherk_, csyr2k_, cgemmt_);
}

}  // namespace
