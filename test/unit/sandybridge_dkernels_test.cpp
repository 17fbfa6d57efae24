// The SANDYBRIDGE double kernels whose order of operations is their own,
// bit for bit against scalar models of that order (compiled without
// contraction: every product is rounded before it is added, as the kernels
// do on AVX without fused multiply-add). Its TRMM kernels are rows of
// kernel_tri_sse_test.cpp, the negating copy of kernel_gemm_sse_test.cpp,
// the gemv and symmetric products of kernel_l2_sse_test.cpp,
// the micro-kernel of the GEMM engine's model table (kernel_model_test.cpp);
// the slots that are other sets' code are compared with those sets in
// double_twins_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& sb = kolvane_SANDYBRIDGE;

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(n > 0 ? n : 0);
  for (double& x : v) x = r.value();
  return v;
}

TEST(SandybridgeDouble, EveryDoubleSlotHoldsAKernel) {
#define SB_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_SANDYBRIDGE, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(SB_BOUND)
#undef SB_BOUND
}

// ddot: unit stride, 16-element blocks into four 4-lane sums A_j (elements
// 4j..4j+3 of each block), each folded (l0 + l2, l1 + l3), then
// (F0 + F1) + (F2 + F3), lane 0 + lane 1, then the rest one by one; other
// strides s0 (elements 0, 2 of each four) and s1 (1, 3), the rest into s0,
// s1 + s0.
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  if (incx == 1 && incy == 1) {
    const i64 m = n / 16 * 16;
    double r = 0.0;
    if (m > 0) {
      double a[4][4] = {};
      for (i64 i = 0; i < m; i += 16)
        for (int j = 0; j < 4; ++j)
          for (int l = 0; l < 4; ++l) a[j][l] = a[j][l] + x[i + 4 * j + l] * y[i + 4 * j + l];
      double f[4][2];
      for (int j = 0; j < 4; ++j) f[j][0] = a[j][0] + a[j][2], f[j][1] = a[j][1] + a[j][3];
      const double g0 = (f[0][0] + f[1][0]) + (f[2][0] + f[3][0]);
      const double g1 = (f[0][1] + f[1][1]) + (f[2][1] + f[3][1]);
      r = g0 + g1;
    }
    for (i64 i = m; i < n; ++i) r = r + x[i] * y[i];
    return r;
  }
  double s0 = 0.0, s1 = 0.0;
  const i64 n4 = n & ~i64(3);
  for (i64 i = 0; i < n4; i += 4) {
    s0 = s0 + (x[i * incx] * y[i * incy] + x[(i + 2) * incx] * y[(i + 2) * incy]);
    s1 = s1 + (x[(i + 1) * incx] * y[(i + 1) * incy] + x[(i + 3) * incx] * y[(i + 3) * incy]);
  }
  for (i64 i = n4; i < n; ++i) s0 = s0 + x[i * incx] * y[i * incy];
  return s1 + s0;
}

// dsum: unit stride ((x0 + x1) + x2) + x3 added per group of four, the rest
// one by one; other positive strides in order; non-positive ones 0.
double sum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double s = 0.0;
  i64 i = 0;
  if (incx == 1)
    for (; i + 4 <= n; i += 4) s = s + (((x[i] + x[i + 1]) + x[i + 2]) + x[i + 3]);
  for (; i < n; ++i) s = s + x[i * incx];
  return s;
}

// dsdot: in four double lanes (support/l1_models.h).
double dsdot_model(i64 n, const float* x, const float* y) {
  return tesmira_test::dsdot_model(4, n, x, 1, y, 1);
}

TEST(SandybridgeDouble, ReductionsFollowTheirOrders) {
  rng r(3);
  for (i64 n : {0, 1, 3, 15, 16, 17, 33, 100, 257})
    for (i64 inc : {1, 2, -1}) {
      strided x(n, inc, 1), y(n, inc == 1 ? 1 : 3, 2);
      fill_random(x, r);
      fill_random(y, r);
      const i64 incy = inc == 1 ? 1 : 3;
      EXPECT_TRUE(same(sb.ddot_k(n, x.ptr(), inc, y.ptr(), incy),
                       dot_model(n, x.ptr(), inc, y.ptr(), incy)))
          << "ddot n " << n << " inc " << inc;
      EXPECT_TRUE(same(sb.dsum_k(n, x.ptr(), inc), sum_model(n, x.ptr(), inc)))
          << "dsum n " << n << " inc " << inc;
    }
  for (i64 n : {0, 5, 31, 32, 33, 64, 100}) {
    std::vector<float> x(n + 1), y(n + 1);
    for (float& v : x) v = float(r.value());
    for (float& v : y) v = float(r.value());
    EXPECT_TRUE(same(sb.dsdot_k(n, x.data(), 1, y.data(), 1), dsdot_model(n, x.data(), y.data())))
        << "dsdot n " << n;
  }
}

// axpy, scal and rot are element-wise without fusion: y := alpha*x + y,
// x := alpha*x (or +0.0 for a zero alpha without flag 1), and
// (x, y) := (c*x + s*y, c*y - s*x); a repeated element (increment 0) takes
// the updates in sequence.
strided filled(const std::vector<double>& v, i64 inc, int offset) {
  strided s(i64(v.size()), inc, offset);
  for (i64 i = 0; i < i64(v.size()); ++i) s[i] = v[i];
  return s;
}

TEST(SandybridgeDouble, UpdatesRoundEveryProduct) {
  rng r(4);
  for (i64 n : {0, 1, 15, 16, 17, 40, 103})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 0}, {-1, 2}}) {
      std::vector<double> xv = randoms(n, r), yv = randoms(n, r);
      if (incy == 0)
        for (double& v : yv) v = yv.empty() ? 0.0 : yv[0];
      if (n > 2) xv[1] = kInf;
      const double c = 0.8125, s = -0.59375;
      for (double a : {1.375, 0.0}) {  // alpha 0 too: the infinity gives NaN
        strided x = filled(xv, incx, 1), y = filled(yv, incy, 2);
        std::vector<double> want = yv;
        if (incy == 0 && n > 0) {
          double t = yv[0];
          for (i64 i = 0; i < n; ++i) t = a * xv[i] + t;
          for (double& v : want) v = t;
        } else {
          for (i64 i = 0; i < n; ++i) want[i] = a * xv[i] + want[i];
        }
        sb.daxpy_k(n, 0, 0, a, x.ptr(), incx, y.ptr(), incy, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n) && y.canaries_intact())
            << "daxpy n " << n << " incs " << incx << "," << incy << " alpha " << a;
      }
      if (incy != 0) {
        strided x = filled(xv, incx, 1), y = filled(yv, incy, 2);
        std::vector<double> wx = xv, wy = yv;
        for (i64 i = 0; i < n; ++i) {
          wx[i] = c * xv[i] + s * yv[i];
          wy[i] = c * yv[i] - s * xv[i];
        }
        sb.drot_k(n, x.ptr(), incx, y.ptr(), incy, c, s);
        EXPECT_TRUE(same_vec(x.values().data(), wx.data(), n) && x.canaries_intact())
            << "drot x n " << n << " incs " << incx << "," << incy;
        EXPECT_TRUE(same_vec(y.values().data(), wy.data(), n) && y.canaries_intact())
            << "drot y n " << n << " incs " << incx << "," << incy;
      }
      if (incx > 0)
        for (double a : {1.375, 0.0, -0.0, kNaN})
          for (i64 flag : {0, 1}) {
            strided x = filled(xv, incx, 1);
            std::vector<double> want = xv;
            for (double& t : want) t = a == 0.0 && flag != 1 ? 0.0 : a * t;
            sb.dscal_k(n, 0, 0, a, x.ptr(), incx, nullptr, 0, nullptr, flag, nullptr);
            EXPECT_TRUE(same_vec(x.values().data(), want.data(), n) && x.canaries_intact())
                << "dscal n " << n << " inc " << incx << " alpha " << a << " flag " << flag;
          }
    }
}

// The value searches are the shared 128-bit searches (HASWELL's) for every
// increment that those take; a negative increment walks to lower addresses,
// the elements reaching the partial extremes as on any strided path.
TEST(SandybridgeDouble, ValueSearchesWalkEveryIncrement) {
  const tesmira::target_table& hw = kolvane_HASWELL;
  const std::pair<tesmira::tf_reduce<double>*, tesmira::tf_reduce<double>*> pairs[] = {
      {sb.damax_k, hw.damax_k}, {sb.damin_k, hw.damin_k},
      {sb.dmax_k, hw.dmax_k}, {sb.dmin_k, hw.dmin_k}};
  rng r(7);
  for (auto [s, h] : pairs)
    for (i64 n : {0, 1, 2, 7, 16, 37, 300})
      for (i64 inc : {1, 2, 0, -1, -3}) {
        strided x(n, inc, 1);
        fill_random(x, r);
        if (n > 5) x[3] = kNaN, x[4] = -0.0;
        // The same elements in walk order at a positive stride.
        strided w(n, inc == 1 ? 1 : 2, 1);
        for (i64 i = 0; i < n; ++i) w[i] = x[i];
        const double want = inc == 0 ? h(n, x.ptr(), 0) : h(n, w.ptr(), inc == 1 ? 1 : 2);
        EXPECT_TRUE(same(s(n, x.ptr(), inc), want)) << "n " << n << " inc " << inc;
      }
  // Small cases on (3, -5, 5).
  const double v[] = {3.0, -5.0, 5.0};
  EXPECT_EQ(sb.damax_k(3, v, 1), 5.0);
  EXPECT_EQ(sb.idamax_k(3, v, 1), 2);
  EXPECT_EQ(sb.idmax_k(3, v, 1), 3);
  EXPECT_EQ(sb.dmin_k(3, v, 1), -5.0);
  EXPECT_EQ(sb.idamin_k(3, v, 1), 1);
  EXPECT_EQ(sb.idamax_k(3, v, -1), 0);
}

// The row-interchange copy: groups of 4, 2, 1 columns, rows in pairs with
// both values and both pivot rows read first.
TEST(SandybridgeDouble, LaswpCopyTakesRowsInPairs) {
  const i64 lda = 4;
  auto matrix = [&](i64 n) {
    std::vector<double> a(lda * n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < lda; ++i) a[i + j * lda] = double(10 * (i + 1) + j);
    return a;
  };
  {  // n = 5, rows 1..3, pivots (3, 2, 3): the old rows 3, 2, 1.
    std::vector<double> a = matrix(5), buf(15 + 4, kCanary);
    const int ipiv[] = {3, 2, 3};
    sb.dlaswp_ncopy(5, 1, 3, a.data(), lda, ipiv, buf.data());
    for (i64 t = 0; t < 3; ++t)
      for (i64 c = 0; c < 4; ++c) EXPECT_EQ(buf[t * 4 + c], double(10 * (3 - t) + c));
    for (i64 t = 0; t < 3; ++t) EXPECT_EQ(buf[12 + t], double(10 * (3 - t) + 4));
    EXPECT_TRUE(same(buf[15], kCanary));
    for (i64 j = 0; j < 5; ++j) {
      EXPECT_EQ(a[0 + j * lda], double(10 + j));
      EXPECT_EQ(a[1 + j * lda], double(20 + j));
      EXPECT_EQ(a[2 + j * lda], double(10 + j));  // row 3 holds the old row 1
    }
  }
  {  // A pair whose pivots are both k + 1: A(k+1), then A(k); A not written.
    std::vector<double> a = matrix(7), before = a, buf(14 + 4, kCanary);
    const int ipiv[] = {2, 2};
    sb.dlaswp_ncopy(7, 1, 2, a.data(), lda, ipiv, buf.data());
    EXPECT_EQ(a, before);
    // Groups of 4, 2, 1 columns at offsets 0, 8 and 12.
    for (i64 c = 0; c < 4; ++c) {
      EXPECT_EQ(buf[c], double(20 + c));
      EXPECT_EQ(buf[4 + c], double(10 + c));
    }
    EXPECT_EQ(buf[8], 24.0);
    EXPECT_EQ(buf[10], 14.0);
    EXPECT_EQ(buf[12], 26.0);
    EXPECT_EQ(buf[13], 16.0);
  }
  {  // Both pivots p > k + 1: A(p), then A(k); A(p) receives A(k + 1).
    std::vector<double> a = matrix(1), buf(2 + 2, kCanary);
    const int ipiv[] = {4, 4};
    sb.dlaswp_ncopy(1, 1, 2, a.data(), lda, ipiv, buf.data());
    EXPECT_EQ(buf[0], 40.0);
    EXPECT_EQ(buf[1], 10.0);
    EXPECT_EQ(a[3], 20.0);
  }
}

}  // namespace
