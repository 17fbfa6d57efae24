// Every exported routine family runs on an application thread with a 64 KiB
// stack: serial, small-matrix and threaded paths alike. Each family is one
// row of the table below, a routine that makes that family's calls on
// integer-valued data and folds the results into a sum; the sum from the
// small stack must equal the one from the main thread. A family added later
// is one more row.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/emulated_run.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "small_stack.h"

namespace {

// 65536 bytes hold only 8192 doubles, less than one 91 by 91 matrix (8281). The families below
// therefore keep their operands in std::vector, whose elements live on the heap, so the measured
// stack is left to the library's calls and small locals.
constexpr std::size_t small_stack_bytes = 64 * 1024;

// Integer-valued data in -3 .. 3, different for each seed.
std::vector<double> data(std::size_t n, int seed) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = double((i * 7 + std::size_t(seed) * 13) % 7) - 3;
  return v;
}

// Weights run 1 to 11 and repeat, so a value landing in the wrong place usually changes the sum:
// {2, 3} folds to 2*1 + 3*2 = 8, while {3, 2} folds to 7. Positions a multiple of 11 apart share a
// weight, so a swap between those goes unseen.
double fold(const std::vector<double>& v) {
  double s = 0;
  for (std::size_t i = 0; i < v.size(); ++i) s += v[i] * double(i % 11 + 1);
  return s;
}

double level1() {
  const int n = 200000;  // long enough for the threaded paths
  std::vector<double> x = data(n, 1), y = data(n, 2);
  double s = cblas_ddot(n, x.data(), 1, y.data(), 1) + cblas_dasum(n, x.data(), 1) +
             cblas_dsum(n, x.data(), 1) + cblas_damax(n, x.data(), 1) +
             cblas_damin(n / 2, x.data(), 2) + double(cblas_idamax(n, x.data(), 1)) +
             double(cblas_idamin(n, y.data(), 1)) + double(cblas_idmax(n, x.data(), 1)) +
             double(cblas_idmin(n, x.data(), 1));
  // Copied before the updates below change x and y. Small integers convert to float exactly.
  const std::vector<float> fx(x.begin(), x.end()), fy(y.begin(), y.end());
  s += cblas_dsdot(n, fx.data(), 1, fy.data(), 1) + cblas_sdsdot(n, 1.0f, fx.data(), 1, fy.data(), 1);
  // The norm involves a square root, so only whether it is positive enters the sum, not its
  // rounded value.
  s += cblas_dnrm2(1000, x.data(), 1) > 0 ? 1 : 0;
  cblas_daxpy(n, 2.0, x.data(), 1, y.data(), 1);
  cblas_daxpby(n, 2.0, x.data(), 1, -1.0, y.data(), 1);
  cblas_dscal(n, -1.0, y.data(), 1);
  cblas_dswap(n / 2, x.data(), 2, y.data(), 2);
  // With cosine 0 and sine 1 the rotation gives x = y and y = -x, so integers stay integers.
  cblas_drot(n, x.data(), 1, y.data(), 1, 0.0, 1.0);
  // The leading -1 selects the full matrix, stored by columns: x becomes 2x - y and y becomes x +
  // y.
  const double param[5] = {-1.0, 2.0, 1.0, -1.0, 1.0};
  cblas_drotm(n, x.data(), 1, y.data(), 1, param);
  cblas_dcopy(n / 3, x.data(), 3, y.data(), 1);
  double a = 3, b = 4, c, d;
  // For 3 and 4 this leaves a = 5, c = 0.6 and d = 0.8. The overwritten b is not added to the sum.
  cblas_drotg(&a, &b, &c, &d);
  double d1 = 1, d2 = 1, x1 = 1, p[5];
  // Only d1 is added to the sum. p stays out because drotmg need not set every entry; which ones
  // it sets depends on the flag in p[0].
  cblas_drotmg(&d1, &d2, &x1, 2.0, p);
  return s + fold(x) + fold(y) + a + c + d + d1;
}

double level2() {
  double s = 0;
  for (int n : {7, 300, 2000}) {
    // Widening n first makes the product a std::size_t. At n = 2000 the matrix takes 32,000,000
    // bytes.
    const std::vector<double> a = data(std::size_t(n) * n, 3), x = data(n, 4);
    for (CBLAS_TRANSPOSE t : {CblasNoTrans, CblasTrans}) {
      std::vector<double> y = data(n, 5);
      cblas_dgemv(CblasColMajor, t, n, n, 1.0, a.data(), n, x.data(), 1, 2.0, y.data(), 1);
      s += fold(y);
      // Reads the front of a as band storage with 3 sub- and 2 superdiagonals, hence leading
      // dimension 3 + 2 + 1 = 6. That needs 6n entries, which even n = 7 supplies (42 of 49). y
      // carries on from the gemv result.
      cblas_dgbmv(CblasColMajor, t, n, n, 3, 2, 1.0, a.data(), 6, x.data(), 1, 2.0, y.data(), 1);
      s += fold(y);
    }
    std::vector<double> g = a;
    cblas_dger(CblasColMajor, n, n, 2.0, x.data(), 1, x.data(), 1, g.data(), n);
    s += fold(g);
  }
  return s;
}

double symmetric_level2() {
  double s = 0;
  for (int n : {7, 150, 300}) {  // direct updates, serial and threaded paths
    const std::vector<double> a = data(std::size_t(n) * n, 17), x = data(n, 18);
    // p is a packed triangle of n(n + 1)/2 entries, 28 for n = 7.
    std::vector<double> y = data(n, 19), m = data(std::size_t(n) * n, 20),
                        p = data(std::size_t(n) * (n + 1) / 2, 21);
    cblas_dsymv(CblasColMajor, CblasUpper, n, 1.0, a.data(), n, x.data(), 1, 2.0, y.data(), 1);
    // Three off-diagonals plus the diagonal give leading dimension 4. The increment of -1 walks x
    // from its last element to its first.
    cblas_dsbmv(CblasRowMajor, CblasLower, n, 3, 1.0, a.data(), 4, x.data(), -1, 1.0,
                y.data(), 1);
    cblas_dspmv(CblasColMajor, CblasLower, n, 2.0, a.data(), x.data(), 1, 1.0, y.data(), 1);
    cblas_dsyr(CblasColMajor, CblasLower, n, 1.0, x.data(), 1, m.data(), n);
    cblas_dspr(CblasColMajor, CblasUpper, n, 1.0, x.data(), 1, p.data());
    // The upper triangle in row-major order is the same storage as the lower one in column-major
    // order, so this updates the triangle dsyr just wrote. The y it uses already holds the three
    // products above.
    cblas_dsyr2(CblasRowMajor, CblasUpper, n, 1.0, x.data(), 1, y.data(), 1, m.data(), n);
    cblas_dspr2(CblasColMajor, CblasLower, n, -1.0, x.data(), 1, y.data(), 1, p.data());
    s += fold(y) + fold(m) + fold(p);
  }
  return s;
}

double triangular_level2() {
  double s = 0;
  for (int n : {7, 300, 2000}) {  // serial and threaded products
    // Off-diagonal values of at most 3/64 under a unit diagonal keep the
    // solves finite.
    std::vector<double> a = data(std::size_t(n) * n, 28);
    // Dividing by a power of two is exact, so the scaling adds no rounding.
    for (double& v : a) v /= 64;
    for (CBLAS_UPLO uplo : {CblasUpper, CblasLower})
      for (CBLAS_TRANSPOSE t : {CblasNoTrans, CblasTrans}) {
        // One x passes through all six calls, so a difference in an early one carries into the
        // later ones. The products use the stored diagonal and the solves assume ones, so a solve
        // does not simply undo the product before it.
        std::vector<double> x = data(n, 29);
        cblas_dtrmv(CblasColMajor, uplo, t, CblasNonUnit, n, a.data(), n, x.data(), 1);
        cblas_dtrsv(CblasColMajor, uplo, t, CblasUnit, n, a.data(), n, x.data(), 1);
        cblas_dtpmv(CblasColMajor, uplo, t, CblasNonUnit, n, a.data(), x.data(), 1);
        cblas_dtpsv(CblasColMajor, uplo, t, CblasUnit, n, a.data(), x.data(), 1);
        cblas_dtbmv(CblasColMajor, uplo, t, CblasNonUnit, n, 3, a.data(), 4, x.data(), 1);
        cblas_dtbsv(CblasColMajor, uplo, t, CblasUnit, n, 3, a.data(), 4, x.data(), 1);
        s += fold(x);
      }
  }
  return s;
}

double gemm() {
  double s = 0;
  for (int n : {6, 64, 400}) {  // small-matrix path, serial, threaded
    const std::vector<double> a = data(std::size_t(n) * n, 6), b = data(std::size_t(n) * n, 7);
    for (CBLAS_TRANSPOSE ta : {CblasNoTrans, CblasTrans}) {
      std::vector<double> c = data(std::size_t(n) * n, 8);
      cblas_dgemm(CblasColMajor, ta, CblasTrans, n, n, n, 1.0, a.data(), n, b.data(), n, 1.0,
                  c.data(), n);
      s += fold(c);
    }
  }
  return s;
}

double symm() {
  double s = 0;
  for (int n : {9, 400}) {
    const std::vector<double> a = data(std::size_t(n) * n, 9), b = data(std::size_t(n) * n, 10);
    for (CBLAS_SIDE side : {CblasLeft, CblasRight}) {
      std::vector<double> c = data(std::size_t(n) * n, 11);
      // Only the lower triangle of a is read, and beta = 2 brings the starting c into the result.
      cblas_dsymm(CblasColMajor, side, CblasLower, n, n, 1.0, a.data(), n, b.data(), n, 2.0,
                  c.data(), n);
      s += fold(c);
    }
  }
  return s;
}

double gemmt() {
  double s = 0;
  for (int n : {9, 100, 400}) {
    const std::vector<double> a = data(std::size_t(n) * n, 25), b = data(std::size_t(n) * n, 26);
    for (CBLAS_UPLO uplo : {CblasUpper, CblasLower}) {
      std::vector<double> c = data(std::size_t(n) * n, 27);
      cblas_dgemmt(CblasColMajor, uplo, CblasNoTrans, CblasTrans, n, n, 1.0, a.data(), n,
                   b.data(), n, 2.0, c.data(), n);
      // The fold covers all of c, including the triangle gemmt must leave alone.
      s += fold(c);
    }
  }
  return s;
}

double syrk() {
  double s = 0;
  for (int n : {9, 400}) {
    const std::vector<double> a = data(std::size_t(n) * n, 17), b = data(std::size_t(n) * n, 18);
    for (CBLAS_TRANSPOSE t : {CblasNoTrans, CblasTrans}) {
      std::vector<double> c = data(std::size_t(n) * n, 19);
      cblas_dsyrk(CblasColMajor, CblasUpper, t, n, n, 1.0, a.data(), n, 2.0, c.data(), n);
      // dsyrk updated the upper triangle and this updates the lower, so the two meet only on the
      // diagonal, which receives both updates.
      cblas_dsyr2k(CblasColMajor, CblasLower, t, n, n, 1.0, a.data(), n, b.data(), n, 1.0,
                   c.data(), n);
      s += fold(c);
    }
  }
  return s;
}

double trsm_trmm() {
  double s = 0;
  for (int n : {9, 400}) {
    // Small off-diagonal values under a unit diagonal keep the solves finite.
    std::vector<double> a = data(std::size_t(n) * n, 20);
    // Ones are stored on the diagonal because dtrmm below reads it (CblasNonUnit), while dtrsm
    // takes it as one without reading it.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) a[i + std::size_t(j) * n] = i == j ? 1.0 : a[i + std::size_t(j) * n] / 64;
    for (CBLAS_SIDE side : {CblasLeft, CblasRight})
      for (CBLAS_UPLO uplo : {CblasUpper, CblasLower}) {
        std::vector<double> b = data(std::size_t(n) * n, 21);
        cblas_dtrmm(CblasColMajor, side, uplo, CblasNoTrans, CblasNonUnit, n, n, 1.0, a.data(),
                    n, b.data(), n);
        cblas_dtrsm(CblasColMajor, side, uplo, CblasTrans, CblasUnit, n, n, 2.0, a.data(), n,
                    b.data(), n);
        s += fold(b);
      }
  }
  return s;
}

double gemm_batch() {
  // Two groups: three 5 by 5 products and two 200 by 200 ones. m serves as every dimension and
  // every leading dimension.
  const int m[2] = {5, 200}, size[2] = {3, 2};
  const CBLAS_TRANSPOSE t[2] = {CblasNoTrans, CblasTrans};
  const double alpha[2] = {1.0, 2.0}, beta[2] = {1.0, 0.0};
  std::vector<std::vector<double>> a, b, c;
  std::vector<const double*> ap, bp;
  std::vector<double*> cp;
  for (int g = 0; g < 2; ++g)
    for (int i = 0; i < size[g]; ++i) {
      a.push_back(data(std::size_t(m[g]) * m[g], 12 + i));
      b.push_back(data(std::size_t(m[g]) * m[g], 13 + i));
      c.push_back(data(std::size_t(m[g]) * m[g], 14 + i));
    }
  // The pointer arrays are flat and in group order: entries 0 to 2 belong to the first group, 3
  // and 4 to the second.
  for (std::size_t i = 0; i < a.size(); ++i) {
    ap.push_back(a[i].data());
    bp.push_back(b[i].data());
    cp.push_back(c[i].data());
  }
  cblas_dgemm_batch(CblasColMajor, t, t, m, m, m, alpha, ap.data(), m, bp.data(), m, beta,
                    cp.data(), m, 2, size);
  double s = 0;
  for (const auto& v : c) s += fold(v);
  return s;
}

double matrix_copy_add() {
  const int r = 300, c = 200;
  const std::vector<double> a = data(std::size_t(r) * c, 15);
  std::vector<double> b(std::size_t(r) * c), ab = a, sum = data(std::size_t(r) * c, 16);
  cblas_domatcopy(CblasColMajor, CblasTrans, r, c, 2.0, a.data(), r, b.data(), c);
  // The in-place transpose turns 300 by 200 into 200 by 300 in the same 60000 elements, so the
  // leading dimension goes from r to c.
  cblas_dimatcopy(CblasColMajor, CblasTrans, r, c, -1.0, ab.data(), r, c);
  cblas_dgeadd(CblasColMajor, r, c, 3.0, a.data(), r, 2.0, sum.data(), r);
  return fold(b) + fold(ab) + fold(sum);
}

// The Level-3 families on one configured thread: the serial drivers.
double level3_one_thread() {
  tesmira_set_num_threads(1);
  const double s = gemm() + symm() + syrk() + trsm_trmm() + gemmt();
  // Sets the same count the test body sets, not a saved one; the two must be changed together.
  tesmira_set_num_threads(8);
  return s;
}

struct family {
  // Also becomes the test's name suffix, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  double (*run)();
};

const family families[] = {
    {"level1", level1},         {"level2", level2},
    {"gemmt", gemmt},
    {"symmetric_level2", symmetric_level2},
    {"triangular_level2", triangular_level2},
    {"gemm", gemm},             {"symm", symm},
    {"syrk", syrk},             {"trsm_trmm", trsm_trmm},
    {"gemm_batch", gemm_batch}, {"matrix_copy_add", matrix_copy_add},
    {"level3_one_thread", level3_one_thread},
};

class SmallStack : public ::testing::TestWithParam<family> {};

TEST_P(SmallStack, RunsOn64KiB) {
  const tesmira_test::hang_guard guard(120);
  tesmira_set_num_threads(8);
  const double expect = GetParam().run();
  double result = 0;
  // Capturing result by reference is sound because run joins the thread before it returns. If the
  // thread cannot be created, result stays 0 and ran is false, which is why ran is asserted before
  // the sums are compared.
  const small_stack::use u =
      small_stack::run(small_stack_bytes, [&] { result = GetParam().run(); });
  ASSERT_TRUE(u.ran);
  // Exact equality, with no tolerance: both runs must round alike, including in the families whose
  // solves leave the integers.
  EXPECT_EQ(result, expect);
  std::printf("%s: deepest stack use %zu bytes of %zu\n", GetParam().name, u.depth,
              small_stack_bytes);
  RecordProperty("stack_bytes", std::to_string(u.depth));
}

INSTANTIATE_TEST_SUITE_P(Families, SmallStack, ::testing::ValuesIn(families),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
