// The NEHALEM double kernels whose order of operations is their own, bit for
// bit against scalar models of that order (compiled without contraction:
// every product is rounded before it is added, as the kernels do on SSE2 and
// SSE3). Its GEMM and TRMM micro-kernels are rows of kernel_gemm_sse_test.cpp
// and kernel_tri_sse_test.cpp; the slots that are other sets' code are
// compared with those sets in double_twins_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"
#include "unit/nehalem_gemv_model.h"

using namespace dl;

namespace {

const tesmira::target_table& nh = kolvane_NEHALEM;

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(n > 0 ? n : 0);
  for (double& x : v) x = r.value();
  return v;
}

TEST(NehalemDouble, EveryDoubleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(NH_BOUND)
#undef NH_BOUND
}

// dsdot: every product exact in double, in two double lanes
// (support/l1_models.h).
double dsdot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  return tesmira_test::dsdot_model(2, n, x, incx, y, incy);
}

TEST(NehalemDouble, DotFollowsItsOrder) {
  rng r(3);
  for (i64 n : {0, 1, 3, 8, 15, 16, 17, 24, 33, 100, 257})
    for (i64 inc : {1, 2, -1}) {
      const i64 incy = inc == 1 ? 1 : 3;
      strided x(n, inc, 1), y(n, incy, 2);
      fill_random(x, r);
      fill_random(y, r);
      EXPECT_TRUE(same(nh.ddot_k(n, x.ptr(), inc, y.ptr(), incy),
                       tesmira_test::ddot_2lane_model(false, n, x.ptr(), inc, y.ptr(), incy)))
          << "ddot n " << n << " inc " << inc;
    }
  for (i64 n : {0, 5, 31, 32, 33, 64, 100})
    for (i64 inc : {1, 2}) {
      std::vector<float> x(n * inc + 1), y(n * inc + 1);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(nh.dsdot_k(n, x.data(), inc, y.data(), inc),
                       dsdot_model(n, x.data(), inc, y.data(), inc)))
          << "dsdot n " << n << " inc " << inc;
    }
}

// dgemv_n: per block, four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) +
// a3 x3, acc = t*alpha + acc; with contiguous x a pair (acc + a0 (x0 alpha))
// + a1 (x1 alpha) and a single column acc + a0 (x0 alpha), with strided x the
// last n mod 4 columns singly; acc is y (incy 1) or +0.0 then added to y.
// The last m mod 4 rows as sums from 0.0 in column order (in groups of four
// where the matrix is those rows alone with contiguous x), y = s*alpha + y.
// dgemv_t: per block and four-column group, s = s + (((a0 x0 + a1 x1) +
// a2 x2) + a3 x3) per four rows, y = s*alpha + y; a pair of columns as lanes
// (rows 0, 2 of each four; rows 1, 3), lane 0 + lane 1; a single column as
// (rows 0 + rows 2, rows 1 + rows 3) lane sums P + Q, lane 0 + lane 1; the
// last m mod 4 rows ((a0 c0 + a1 c1) + a2 c2) + y, c_r = alpha*x_r.
TEST(NehalemDouble, GemvSumsFollowTheirOrders) {
  rng r(5);
  const i64 shapes[][3] = {{1, 1, 2},  {1, 9, 1}, {3, 5, 3},    {3, 6, 4},    {5, 4, 6},   {13, 7, 14},
                           {64, 11, 65}, {2053, 6, 2053}, {4100, 3, 4100}, {8, 2051, 9}};
  for (auto& sh : shapes)
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 2}}) {
      const i64 m = sh[0], n = sh[1], lda = sh[2];
      const std::vector<double> a = randoms(lda * n, r);
      const double alpha = -0.8125;
      auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
      std::vector<double> buf(2 * 2048 + 2 * 4100 + 64, kCanary);
      {  // no transpose
        strided x(n, incx, 1), y(m, incy, 2);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        nehalem_gemv::gemv_n(m, n, lda, incx, incy, alpha, A, [&](i64 j) { return x[j]; },
                             [&](i64 i) -> double& { return want[i]; }, 2048, false);
        nh.dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
            << "dgemv_n " << m << "x" << n << " incs " << incx << "," << incy;
      }
      {  // transposed
        strided x(m, incx, 1), y(n, incy, 2);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        for (auto [r0, nb] : nehalem_gemv::blocks_of(m, 2048)) {
          const i64 n4 = n & ~i64(3);
          for (i64 j = 0; j < n4; ++j) {
            double s = 0.0;
            for (i64 i = r0; i < r0 + nb; i += 4)
              s = s + (((A(i, j) * x[i] + A(i + 1, j) * x[i + 1]) + A(i + 2, j) * x[i + 2]) +
                       A(i + 3, j) * x[i + 3]);
            want[j] = s * alpha + want[j];
          }
          for (i64 j = n4; j < n; ++j) {
            double l[4] = {0.0, 0.0, 0.0, 0.0};
            for (i64 i = r0; i < r0 + nb; i += 4)
              for (int q = 0; q < 4; ++q) l[q] = l[q] + A(i + q, j) * x[i + q];
            // A pair column: lanes (rows 0 then 2, rows 1 then 3) in one sum
            // each; the single column: P (rows 0, 1), Q (rows 2, 3).
            const bool pair = (n & 2) && j < n4 + 2;
            double s;
            if (pair) {
              double e = 0.0, o = 0.0;
              for (i64 i = r0; i < r0 + nb; i += 4) {
                e = (e + A(i, j) * x[i]) + A(i + 2, j) * x[i + 2];
                o = (o + A(i + 1, j) * x[i + 1]) + A(i + 3, j) * x[i + 3];
              }
              s = e + o;
            } else {
              s = (l[0] + l[2]) + (l[1] + l[3]);
            }
            want[j] = s * alpha + want[j];
          }
        }
        nehalem_gemv::gemv_t_last_rows(m, n, alpha, A, [&](i64 i) { return x[i]; },
                                       [&](i64 j) -> double& { return want[j]; });
        nh.dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n) && y.canaries_intact())
            << "dgemv_t " << m << "x" << n << " incs " << incx << "," << incy;
      }
    }
}

// The symmetric products' orders on rounding data: U (blocks of four
// columns; kernel rows below j rounded down to 8 with even and odd row sums,
// the rest singly, the diagonal block column by column, the diagonal term
// (t a_kk + alpha s) + y) and L (diagonal first, the kernel's lane sums added
// to the block's sums, alpha s added last), against a scalar model; strided
// vectors (and U below 16 columns) column by column.
void symv_model(bool upper, i64 m, i64 offset, double alpha, const std::vector<double>& a,
                i64 lda, const std::vector<double>& x, std::vector<double>& y, bool unit) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  if (upper) {
    auto column = [&](i64 j) {
      const double t = alpha * x[j];
      double u = 0.0;
      for (i64 i = 0; i < j; ++i) y[i] = t * A(i, j) + y[i], u = u + A(i, j) * x[i];
      y[j] = (t * A(j, j) + alpha * u) + y[j];
    };
    i64 j = m - offset;
    if (offset >= 16 && unit)
      for (; j < m - (offset & 3); j += 4) {
        double t[4], s[4], e[4] = {}, o[4] = {}, p[4] = {};
        for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
        const i64 j8 = j & ~i64(7);
        for (i64 i = 0; i < j8; ++i) {
          for (int c = 0; c < 4; ++c) y[i] = y[i] + A(i, j + c) * t[c];
          for (int c = 0; c < 4; ++c) (i % 2 ? o : e)[c] = (i % 2 ? o : e)[c] + A(i, j + c) * x[i];
        }
        for (int c = 0; c < 4; ++c) s[c] = e[c] + o[c];
        for (i64 i = j8; i < j; ++i) {
          double v = A(i, j) * t[0];
          for (int c = 1; c < 4; ++c) v = v + A(i, j + c) * t[c];
          y[i] = v + y[i];
          for (int c = 0; c < 4; ++c) p[c] = p[c] + A(i, j + c) * x[i];
        }
        for (int c = 0; c < 4; ++c) s[c] = s[c] + p[c];
        for (int c = 0; c < 4; ++c) {
          for (i64 i = j; i < j + c; ++i) y[i] = A(i, j + c) * t[c] + y[i], s[c] = s[c] + A(i, j + c) * x[i];
          y[j + c] = (t[c] * A(j + c, j + c) + alpha * s[c]) + y[j + c];
        }
      }
    for (; j < m; ++j) column(j);
    return;
  }
  i64 j = 0;
  const i64 m4 = m & ~i64(3);
  for (; unit && j < (offset & ~i64(3)); j += 4) {
    double t[4], s[4] = {};
    for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
    for (int c = 0; c < 4; ++c) y[j + c] = A(j + c, j + c) * t[c] + y[j + c];
    for (int c = 0; c < 3; ++c)
      for (i64 i = j + c + 1; i < j + 4; ++i) y[i] = A(i, j + c) * t[c] + y[i], s[c] = s[c] + A(i, j + c) * x[i];
    i64 i = j + 4;
    auto row_y = [&](i64 i) {
      for (int c = 0; c < 4; ++c) y[i] = y[i] + A(i, j + c) * t[c];
    };
    if (m - j - 1 >= 12) {
      double e[4] = {}, o[4] = {};
      for (; i < m4; ++i) {
        row_y(i);
        for (int c = 0; c < 4; ++c) ((i - j) % 2 ? o : e)[c] = ((i - j) % 2 ? o : e)[c] + A(i, j + c) * x[i];
      }
      for (int c = 0; c < 4; ++c) s[c] = (e[c] + o[c]) + s[c];
    }
    for (; i < m; ++i) {
      row_y(i);
      for (int c = 0; c < 4; ++c) s[c] = s[c] + A(i, j + c) * x[i];
    }
    for (int c = 0; c < 4; ++c) y[j + c] = s[c] * alpha + y[j + c];
  }
  for (; j < offset; ++j) {
    const double t = alpha * x[j];
    y[j] = A(j, j) * t + y[j];
    double u = 0.0;
    for (i64 i = j + 1; i < m; ++i) y[i] = A(i, j) * t + y[i], u = u + A(i, j) * x[i];
    y[j] = y[j] + alpha * u;
  }
}

TEST(NehalemDouble, SymmetricProductsFollowTheirOrders) {
  rng r(7);
  for (i64 m : {1, 15, 16, 18, 23, 40})
    for (i64 offset : {m, m - m / 4, std::min<i64>(m, 5), i64(0)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          const i64 lda = m + 2;
          const std::vector<double> a = randoms(lda * m, r), xv = randoms(m, r);
          const std::vector<double> yv = randoms(m, r);
          std::vector<double> want = yv;
          const double alpha = 0.6875;
          symv_model(upper, m, offset, alpha, a, lda, xv, want, inc == 1);
          strided x(m, inc, 1), y(m, inc, 2);
          for (i64 i = 0; i < m; ++i) x[i] = xv[i], y[i] = yv[i];
          (upper ? nh.dsymv_U : nh.dsymv_L)(m, offset, alpha, a.data(), lda, x.ptr(), inc,
                                            y.ptr(), inc, nullptr);
          EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
              << (upper ? "U" : "L") << " m " << m << " offset " << offset << " inc " << inc;
        }
}

}  // namespace
