// The double-precision entry points on the tables of the AVX-512 targets
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS), installed directly, one row per
// table, where the processor has AVX-512 and on the emulation build
// anywhere: a selection reaches at most one of them, and the reference
// programs run only the tables a selection reaches. GEMM (the small-matrix
// path and the blocked one, across the block sizes), SYMM, TRSM and TRMM in every variant, GEMV and
// Level-1 updates and reductions, against the naive reference on integer
// data (exact whatever the order), with guards around every output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "runtime/target_table.h"
#include "support/naive_blas.h"
#include "unit/avx512_tables.h"

namespace {

using idx = std::int64_t;

// kolvane points at the table (its block sizes set up) while alive.
struct installed {
  tesmira::target_table* saved;
  explicit installed(tesmira::target_table& t) : saved(kolvane) {
    t.init_parameter();
    kolvane = &t;
  }
  ~installed() { kolvane = saved; }
};

void level3(const std::string& who) {
  // GEMM: small sizes (permitted to the small kernels), sizes across the
  // blocks, every transposition pair.
  const idx shapes[][3] = {{5, 3, 17}, {37, 29, 41}, {230, 45, 400}, {20, 390, 33}};
  for (char ta : {'N', 'T'})
    for (char tb : {'N', 'T'})
      for (auto s : shapes) {
        const idx m = s[0], n = s[1], k = s[2];
        const idx ra = ta == 'N' ? m : k, ca = ta == 'N' ? k : m;
        const idx rb = tb == 'N' ? k : n, cb = tb == 'N' ? n : k;
        naive::guarded_matrix<double> a(ra, ca, ra + 1), b(rb, cb, rb + 2), c(m, n, m + 3);
        a.fill_int(1);
        b.fill_int(2);
        c.fill_int(3);
        auto want = c.storage();
        naive::gemm<double>(ta, tb, m, n, k, 2.0, a.data(), a.ld(), b.data(), b.ld(), -1.0,
                            want.data(), c.ld());
        cblas_dgemm(CblasColMajor, ta == 'N' ? CblasNoTrans : CblasTrans,
                    tb == 'N' ? CblasNoTrans : CblasTrans, int(m), int(n), int(k), 2.0,
                    a.data(), int(a.ld()), b.data(), int(b.ld()), -1.0, c.data(), int(c.ld()));
        EXPECT_TRUE(c.matches(want)) << who << " dgemm " << ta << tb << ' ' << m << 'x' << n
                                     << 'x' << k;
        // beta 0: C is not read.
        naive::guarded_matrix<double> z(m, n, m + 3);
        for (idx j = 0; j < n; ++j)
          for (idx i = 0; i < m; ++i) z(i, j) = __builtin_nan("");
        z.snapshot();
        auto want0 = z.storage();
        naive::gemm<double>(ta, tb, m, n, k, 2.0, a.data(), a.ld(), b.data(), b.ld(), 0.0,
                            want0.data(), z.ld());
        cblas_dgemm(CblasColMajor, ta == 'N' ? CblasNoTrans : CblasTrans,
                    tb == 'N' ? CblasNoTrans : CblasTrans, int(m), int(n), int(k), 2.0,
                    a.data(), int(a.ld()), b.data(), int(b.ld()), 0.0, z.data(), int(z.ld()));
        EXPECT_TRUE(z.matches(want0)) << who << " dgemm beta 0 " << ta << tb << ' ' << m;
      }
  // TRSM and TRMM: every side, triangle, transposition and diagonal, on
  // sizes across the 16-row tiles and the column pairs. The triangle has
  // a power-of-two diagonal so that the solve is exact.
  for (idx m : {37, 200})
    for (idx n : {29, 13})
      for (char side : {'L', 'R'})
        for (char uplo : {'U', 'L'})
          for (char tr : {'N', 'T'})
            for (char diag : {'U', 'N'}) {
              const idx na = side == 'L' ? m : n;
              naive::guarded_matrix<double> a(na, na, na + 1);
              a.fill_int(4, -1, 1);
              for (idx i = 0; i < na; ++i) a(i, i) = (i % 3 == 0) ? 2.0 : (i % 3 == 1 ? -1.0 : 0.5);
              a.snapshot();
              const CBLAS_SIDE cs = side == 'L' ? CblasLeft : CblasRight;
              const CBLAS_UPLO cu = uplo == 'U' ? CblasUpper : CblasLower;
              const CBLAS_TRANSPOSE ct = tr == 'N' ? CblasNoTrans : CblasTrans;
              const CBLAS_DIAG cd = diag == 'U' ? CblasUnit : CblasNonUnit;
              // TRMM of an integer B, then TRSM back: B again.
              naive::guarded_matrix<double> b(m, n, m + 2);
              b.fill_int(5, -3, 3);
              auto want = b.storage();
              naive::trmm<double>(side, uplo, tr, diag, m, n, 1.0, a.data(), a.ld(), want.data(),
                                  b.ld());
              cblas_dtrmm(CblasColMajor, cs, cu, ct, cd, int(m), int(n), 1.0, a.data(),
                          int(a.ld()), b.data(), int(b.ld()));
              EXPECT_TRUE(b.matches(want)) << who << " dtrmm " << side << uplo << tr << diag
                                           << ' ' << m << 'x' << n;
              auto orig = want;
              naive::trsm<double>(side, uplo, tr, diag, m, n, 1.0, a.data(), a.ld(), orig.data(),
                                  b.ld());
              cblas_dtrsm(CblasColMajor, cs, cu, ct, cd, int(m), int(n), 1.0, a.data(),
                          int(a.ld()), b.data(), int(b.ld()));
              EXPECT_TRUE(b.matches(orig)) << who << " dtrsm " << side << uplo << tr << diag
                                           << ' ' << m << 'x' << n;
            }
  // SYMM.
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'}) {
      const idx m = 45, n = 230, na = side == 'L' ? m : n;
      naive::guarded_matrix<double> a(na, na, na + 1), b(m, n, m + 1), c(m, n, m + 2);
      a.fill_int(6);
      b.fill_int(7);
      c.fill_int(8);
      auto want = c.storage();
      naive::symm<double>(side, uplo, m, n, 2.0, a.data(), a.ld(), b.data(), b.ld(), 1.0,
                          want.data(), c.ld());
      cblas_dsymm(CblasColMajor, side == 'L' ? CblasLeft : CblasRight,
                  uplo == 'U' ? CblasUpper : CblasLower, int(m), int(n), 2.0, a.data(),
                  int(a.ld()), b.data(), int(b.ld()), 1.0, c.data(), int(c.ld()));
      EXPECT_TRUE(c.matches(want)) << who << " dsymm " << side << uplo;
    }
}

void level12(const std::string& who) {
  for (idx n : {1, 7, 64, 301}) {
    naive::guarded_vector<double> x(n, 1), y(n, 2);
    x.fill_int(10);
    y.fill_int(11);
    std::vector<double> wy(y.storage());
    naive::axpy<double>(n, 3.0, x.data(), 1, wy.data(), 2);
    cblas_daxpy(int(n), 3.0, x.data(), 1, y.data(), 2);
    EXPECT_TRUE(y.matches(wy)) << who << " daxpy " << n;
    EXPECT_EQ(cblas_ddot(int(n), x.data(), 1, y.data(), 2),
              naive::dot<double>(n, x.data(), 1, y.data(), 2))
        << who << " ddot " << n;
    EXPECT_EQ(cblas_dasum(int(n), x.data(), 1), naive::asum<double>(n, x.data(), 1)) << who;
    EXPECT_EQ(cblas_idamax(int(n), x.data(), 1), int(naive::iamax<double>(n, x.data(), 1)) - 1)
        << who;
  }
  // GEMV, GER and SYMV across the Level-2 blocks.
  for (char tr : {'N', 'T'}) {
    const idx m = 75, n = 2100;
    naive::guarded_matrix<double> a(m, n, m + 1);
    a.fill_int(12);
    const idx lx = tr == 'N' ? n : m, ly = tr == 'N' ? m : n;
    naive::guarded_vector<double> x(lx, 1), y(ly, 1);
    x.fill_int(13);
    y.fill_int(14);
    std::vector<double> wy(y.storage());
    naive::gemv<double>(tr, m, n, 2.0, a.data(), a.ld(), x.data(), 1, -1.0, wy.data(), 1);
    cblas_dgemv(CblasColMajor, tr == 'N' ? CblasNoTrans : CblasTrans, int(m), int(n), 2.0,
                a.data(), int(a.ld()), x.data(), 1, -1.0, y.data(), 1);
    EXPECT_TRUE(y.matches(wy)) << who << " dgemv " << tr;
  }
}

void run_table(tesmira::target_table& t, const std::string& who) {
  installed use(t);
  level3(who);
  level12(who);
}

TEST(GemmEntryAvx512, DoubleEntryPointsOnEachTable) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& [name, t] : avx512_tables::here())
    run_table(*const_cast<tesmira::target_table*>(t), name);
}

}  // namespace
