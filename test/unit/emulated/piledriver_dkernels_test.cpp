// The PILEDRIVER double kernels of the set's own orders against scalar
// models of those orders, bit for bit: the GEMM micro-kernel (BULLDOZER's
// order but for the full 8 x 3 tiles of a call with k >= 8, which start from
// the first product), the dot product (fused blocks of 16, the rest with
// rounded products), the rotation at every alignment of x and y, and the
// symmetric products over the copy of alpha * x. The kernels use FMA4: the
// tests run where the processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/target_table.h"
#include "support/l1_models.h"
#include "support/packed_panel_model.h"
#include "unit/emulated/fma4_table.h"
#include "unit/emulated/symv_xcopy_model.h"
#include "unit/kernel_vectors.h"

using namespace dl;
using tesmira_test::packed_offset;

namespace {

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

// ---- GEMM --------------------------------------------------------------------

// Element (i, j) of C: S from a(i, 0) * b(0, j) (a multiply) when the element
// lies in a full 8 x 3 tile (an 8-row panel and a six-column group) and
// k >= 8, else from fma(a(i, 0), b(0, j), +0.0); one fused multiply-add a
// further step in increasing k; C := fma(S, alpha, C).
void gemm_model(i64 m, i64 n, i64 k, double alpha, const std::vector<double>& a,
                const std::vector<double>& b, double* c, i64 ldc) {
  if (m == 0 || n == 0 || k == 0) return;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      const bool full = i < m / 8 * 8 && j < n / 6 * 6 && k >= 8;
      double s = full ? a[i] * b[j * k] : std::fma(a[i], b[j * k], 0.0);
      for (i64 l = 1; l < k; ++l) s = std::fma(a[i + l * m], b[l + j * k], s);
      c[i + j * ldc] = std::fma(s, alpha, c[i + j * ldc]);
    }
}

// A (m x k, column-major) and B (k x n) packed in 8-row and 2-column panels.
void pack(i64 m, i64 n, i64 k, const std::vector<double>& a, const std::vector<double>& b,
          std::vector<double>& pa, std::vector<double>& pb) {
  pa.assign(m * k, kNaN);
  pb.assign(n * k, kNaN);
  for (i64 l = 0; l < k; ++l) {
    for (i64 i = 0; i < m; ++i) pa[packed_offset(i, l, m, k, 8)] = a[i + l * m];
    for (i64 j = 0; j < n; ++j) pb[packed_offset(j, l, n, k, 2)] = b[l + j * k];
  }
}

TEST(PiledriverDouble, GemmKernelFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(31);
  int failures = 0;
  for (i64 m : {1, 2, 3, 7, 8, 13, 15, 16, 17})
    for (i64 n : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13})
      for (i64 k : {1, 7, 8, 9, 16, 23, 24, 25, 168, 170, 171}) {
        if (k > 25 && (m * n) % 4 != 1) continue;  // fewer deep cases
        // Random values, one in eight a signed zero; in a second pass zero
        // sums whose sign shows where each sum starts.
        for (bool zeros : {false, true}) {
          std::vector<double> a(m * k), b(k * n);
          for (double& v : a) v = zeros ? 0.0 : r.below(8) == 0 ? (r.below(2) ? -0.0 : 0.0) : r.value();
          for (double& v : b) v = zeros ? -0.0 : r.below(8) == 0 ? (r.below(2) ? -0.0 : 0.0) : r.value();
          const i64 ldc = m + 3;
          std::vector<double> c(ldc * n + 1, kCanary);
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) c[1 + i + j * ldc] = zeros ? -0.0 : r.value();
          std::vector<double> want = c, pa, pb;
          const double alpha = zeros ? 1.0 : -0.625;
          gemm_model(m, n, k, alpha, a, b, want.data() + 1, ldc);
          pack(m, n, k, a, b, pa, pb);
          pd().dgemm_kernel(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc);
          for (std::size_t e = 0; e < c.size(); ++e)
            if (bits(c[e]) != bits(want[e]) && ++failures <= 10)
              ADD_FAILURE() << m << "x" << n << "x" << k << (zeros ? " zeros" : "") << " element "
                            << e << ": got " << c[e] << ", want " << want[e];
        }
      }
  EXPECT_EQ(failures, 0);
}

// The first-product rule seen on zero sums alone (A +0.0, B -0.0, C -0.0):
// -0.0 where the sum starts from the product, +0.0 where it starts from
// +0.0.
TEST(PiledriverDouble, GemmFullTilesStartFromTheFirstProduct) {
  SKIP_WITHOUT_FMA4_TABLE();
  struct row {
    i64 m, n, k;
    i64 i, j;
    bool negative;
  };
  const row rows[] = {{8, 6, 8, 0, 0, true},   {8, 6, 7, 0, 0, false}, {8, 6, 8, 0, 5, true},
                      {16, 7, 9, 15, 6, false}, {12, 6, 8, 9, 2, false}, {8, 4, 8, 3, 3, false},
                      {9, 12, 24, 7, 11, true}, {9, 12, 24, 8, 0, false}};
  for (const row& w : rows) {
    std::vector<double> pa(w.m * w.k, 0.0), pb(w.n * w.k, -0.0), c(w.m * w.n, -0.0);
    pd().dgemm_kernel(w.m, w.n, w.k, 1.0, pa.data(), pb.data(), c.data(), w.m);
    EXPECT_EQ(std::signbit(c[w.i + w.j * w.m]), w.negative)
        << w.m << "x" << w.n << "x" << w.k << " at " << w.i << "," << w.j;
  }
}

// ---- dot ---------------------------------------------------------------------

// The two-lane order, fused (support/l1_models.h).
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return tesmira_test::ddot_2lane_model(true, n, x, incx, y, incy);
}

TEST(PiledriverDouble, DotFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(32);
  for (i64 n : {0, 1, 7, 15, 16, 17, 31, 32, 47, 1407, 1408, 10000})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}, {-3, 2}, {0, 1}})
      for (int off : {0, 1}) {
        strided x(n, ix == 0 ? 1 : ix, off), y(n, iy, 1 - off);
        fill_random(x, r);
        fill_random(y, r);
        const double got = pd().ddot_k(n, x.ptr(), ix, y.ptr(), iy);
        const double want = dot_model(n, x.ptr(), ix, y.ptr(), iy);
        EXPECT_TRUE(same(got, want)) << "n " << n << " incs " << ix << "," << iy << " offset "
                                     << off << ": " << got << " vs " << want;
      }
}

// Beyond 10000 elements with four threads: four consecutive parts of 2501,
// 2500, 2500 and 2500 elements in the serial order, added from 0.0 in part
// order; a zero increment keeps the call serial.
class PiledriverDoubleThreaded : public threads_fixture {};
TEST_F(PiledriverDoubleThreaded, DotAddsItsPartsInOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  pelk_set_num_threads(4);
  rng r(36);
  for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {-1, 2}, {0, 1}}) {
    const i64 n = 10001;
    strided x(n, ix == 0 ? 1 : ix, 1), y(n, iy, 0);
    fill_random(x, r);
    fill_random(y, r);
    double want = 0.0;
    if (ix == 0) {
      want = dot_model(n, x.ptr(), ix, y.ptr(), iy);
    } else {
      i64 start = 0;
      for (i64 w : {2501, 2500, 2500, 2500}) {
        want = want + dot_model(w, &x[start], ix, &y[start], iy);
        start += w;
      }
    }
    EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&pd(), n, x.ptr(), ix, y.ptr(), iy), want))
        << "incs " << ix << "," << iy;
  }
}

// ---- rotation ------------------------------------------------------------------

// x' = (c x) + (s y), y' = (c y) - (s x), every product rounded, on every
// path; x and y at each place in their 16-byte lines; nothing else written.
TEST(PiledriverDouble, RotationIsElementwiseOnEveryPath) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(33);
  const double c = r.value(), s = r.value();
  for (i64 n : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 100})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 2}, {3, -2}, {1, 2}})
      for (int ox : {0, 1})
        for (int oy : {0, 1}) {
          strided x(n, ix, ox), y(n, iy, oy);
          fill_random(x, r);
          fill_random(y, r);
          std::vector<double> wx = x.values(), wy = y.values();
          for (i64 i = 0; i < n; ++i) {
            const double xv = wx[i], yv = wy[i];
            wx[i] = c * xv + s * yv;
            wy[i] = c * yv - s * xv;
          }
          pd().drot_k(n, x.ptr(), ix, y.ptr(), iy, c, s);
          const std::string at = "n " + std::to_string(n) + " incs " + std::to_string(ix) + "," +
                                 std::to_string(iy) + " offsets " + std::to_string(ox) +
                                 std::to_string(oy);
          EXPECT_TRUE(same_vec(x.values().data(), wx.data(), n)) << at;
          EXPECT_TRUE(same_vec(y.values().data(), wy.data(), n)) << at;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact()) << at;
        }
  // A zero increment rotates x[0] against each y in turn.
  double x0 = 0.5, y3[3] = {1.0, -2.0, 0.25}, w = x0;
  for (double yv : y3) w = c * w + s * yv;
  pd().drot_k(3, &x0, 0, y3, 1, c, s);
  EXPECT_TRUE(same(x0, w));
  // c = 1, s = 0 still multiplies: an infinite y turns x into NaN.
  double xi[2] = {1.0, 2.0}, yi[2] = {kInf, 3.0};
  pd().drot_k(2, xi, 1, yi, 1, 1.0, 0.0);
  EXPECT_TRUE(std::isnan(xi[0]));
  EXPECT_EQ(xi[1], 2.0);
}

// ---- symmetric products --------------------------------------------------------

// Random values bit for bit against the two-lane model, every path of both
// routines (symv_xcopy_model.h). BARCELONA's symmetric products are the same
// code, built for its SSE class: the same checks on its table, wherever the
// tests run.
TEST(PiledriverDouble, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  expect_dsymv_order(pd().dsymv_U, pd().dsymv_L, 34);
}
TEST(BarcelonaDouble, SymmetricProductsFollowPiledriversOrder) {
  expect_dsymv_order(kolvane_BARCELONA.dsymv_U, kolvane_BARCELONA.dsymv_L, 34);
}

// On integer values every sum is exact (symv_xcopy_model.h).
TEST(PiledriverDouble, SymmetricProductsAddTheirShares) {
  SKIP_WITHOUT_FMA4_TABLE();
  expect_symv_shares(pd().dsymv_U, pd().dsymv_L);
}
TEST(BarcelonaDouble, SymmetricProductsAddTheirShares) {
  expect_symv_shares(kolvane_BARCELONA.dsymv_U, kolvane_BARCELONA.dsymv_L);
}

}  // namespace
