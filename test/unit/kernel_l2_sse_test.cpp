// The Level-2 kernels of the SSE and unfused AVX sets, bit for bit against
// scalar models of their orders (compiled without contraction: every
// product is rounded before it is added), one row per table that binds
// each order:
//  - l2_sse (kernel/shared/l2_sse.h) in the NEHALEM orders: gemv_n, gemv_t
//    and the symmetric products of both precisions on NEHALEM's table, the
//    double gemv_t on PRESCOTT's, CORE2's and BARCELONA's too;
//  - the double gemv_n that sums each row's columns in order from +0.0 in
//    the buffer before y gains the sum (PRESCOTT's and CORE2's shared
//    sequential template, BARCELONA's own code in the same order);
//  - SANDYBRIDGE's sequential gemv and its symmetric products on integers;
//  - the symmetric products over the scaled copy of x (symv_x) on CORE2's
//    table, both precisions (the BARCELONA and PILEDRIVER rows of the same
//    checks: emulated/piledriver_dkernels_test.cpp and
//    piledriver_skernels_test.cpp).
// The other tables' gemv and symmetric kernels: kernel_gemv_test.cpp,
// kernel_symv_test.cpp, kernel_sl2_test.cpp; PRESCOTT's own symmetric
// products: prescott_l2_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/l2_order_models.h"
#include "support/table_runs.h"
#include "support/unfused_tile_model.h"
#include "unit/emulated/sse_single_checks.h"
#include "unit/emulated/symv_xcopy_model.h"
#include "unit/kernel_vectors.h"

// The parts of the NEHALEM gemv orders that the single and double kernels
// share, over an element type T: the row blocks, gemv_n row by row and the
// last m mod 4 rows of gemv_t. A(i, j) reads the matrix, x(j) the vector,
// Y(i) is the result element.
namespace l2_sse_model {

using i64 = std::int64_t;

// Blocks of `block` rows while whole blocks fit, then the rest down to a
// multiple of four.
inline std::vector<std::pair<i64, i64>> blocks_of(i64 m, i64 block) {
  std::vector<std::pair<i64, i64>> b;
  const i64 m1 = m & ~i64(3);
  for (i64 r0 = 0; r0 < m1; r0 += block) b.push_back({r0, std::min<i64>(block, m1 - r0)});
  return b;
}

// gemv_n, per block row: (with `eight` and contiguous x) eight columns e =
// ((a0 x0 + a2 x2) + a4 x4) + a6 x6, o the odd ones, acc = acc + alpha*(e +
// o); then four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) + a3 x3, acc =
// t*alpha + acc; with contiguous x a pair (acc + a0 (x0 alpha)) + a1 (x1
// alpha) and a single column acc + a0 (x0 alpha), with strided x the last n
// mod 4 columns singly; acc is y (incy 1) or +0 then added to y. The last m
// mod 4 rows as sums from 0 in column order (in groups of four where the
// matrix is those rows alone with contiguous x), y = s*alpha + y.
template <class T, class FA, class FX, class FY>
void gemv_n(i64 m, i64 n, i64 lda, i64 incx, i64 incy, T alpha, FA A, FX x, FY Y, i64 block,
            bool eight) {
  const i64 m1 = m & ~i64(3), m3 = m - m1;
  for (auto [r0, nb] : blocks_of(m, block))
    for (i64 i = r0; i < r0 + nb; ++i) {
      T acc = incy == 1 ? Y(i) : T(0);
      i64 j = 0;
      if (eight && incx == 1)
        for (; j + 8 <= n; j += 8) {
          T e = T(0), o = T(0);
          for (int c = 0; c < 8; c += 2)
            e = e + A(i, j + c) * x(j + c), o = o + A(i, j + c + 1) * x(j + c + 1);
          acc = acc + alpha * (e + o);
        }
      for (; j + 4 <= n; j += 4) {
        T t = T(0);
        for (int c = 0; c < 4; ++c) t = t + A(i, j + c) * x(j + c);
        acc = t * alpha + acc;
      }
      if (incx == 1) {
        if (n & 2) {
          acc = (acc + A(i, j) * (x(j) * alpha)) + A(i, j + 1) * (x(j + 1) * alpha);
          j += 2;
        }
        if (n & 1) acc = acc + A(i, j) * (x(j) * alpha);
      } else {
        for (; j < n; ++j) acc = acc + A(i, j) * (x(j) * alpha);
      }
      Y(i) = incy == 1 ? acc : Y(i) + acc;
    }
  for (i64 i = m1; i < m; ++i) {
    T s = T(0);
    if (lda == m3 && incx == 1) {
      i64 j = 0;
      for (; j + 4 <= n; j += 4) {
        T p[4];
        for (int c = 0; c < 4; ++c) p[c] = A(i, j + c) * x(j + c);
        s = m3 == 1 ? s + (((p[0] + p[1]) + p[2]) + p[3]) : (s + (p[0] + p[1])) + (p[2] + p[3]);
      }
      for (; j < n; ++j) s = s + A(i, j) * x(j);
    } else {
      for (i64 j = 0; j < n; ++j) s = s + A(i, j) * x(j);
    }
    Y(i) = s * alpha + Y(i);
  }
}

// gemv_t, the last m mod 4 rows: ((a0 c0 + a1 c1) + a2 c2) + y, c_r =
// alpha*x_r.
template <class T, class FA, class FX, class FY>
void gemv_t_last_rows(i64 m, i64 n, T alpha, FA A, FX x, FY Y) {
  const i64 m1 = m & ~i64(3), m3 = m - m1;
  if (m3 == 0) return;
  for (i64 j = 0; j < n; ++j) {
    T s = A(m1, j) * (alpha * x(m1));
    if (m3 > 1) s = s + A(m1 + 1, j) * (alpha * x(m1 + 1));
    if (m3 > 2) s = s + A(m1 + 2, j) * (alpha * x(m1 + 2));
    Y(j) = s + Y(j);
  }
}

// The symmetric products' orders, W lanes a register (double 2, single 4),
// joined (l0 + l1) or (l0 + l1) + (l2 + l3): U (unit strides and 16
// columns or more: blocks of four columns; kernel rows below j rounded down
// to 8 in W-lane sums (lane l the rows l mod W), the rest singly, the
// diagonal block column by column, the diagonal term (t a_kk + alpha s) +
// y) and L (unit strides: diagonal first, with more than 8 rows below the
// block the rows down to m rounded to 4 in W-lane sums added to the block's
// sums, alpha s added last); strided vectors (and U below 16 columns)
// column by column.
template <class T, int W>
void symv_model(bool upper, i64 m, i64 offset, T alpha, const std::vector<T>& a, i64 lda,
                const std::vector<T>& x, std::vector<T>& y, bool unit) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  auto lane_sum = [](const std::vector<T>& l) { return tesmira_test::lanes_neighbours(l); };
  if (upper) {
    i64 j = m - offset;
    if (offset >= 16 && unit)
      for (; j < m - (offset & 3); j += 4) {
        T t[4], s[4], p[4] = {};
        for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
        const i64 j8 = j & ~i64(7);
        for (int c = 0; c < 4; ++c) {
          std::vector<T> l(W, T(0));
          for (i64 i = 0; i < j8; ++i) l[i % W] = l[i % W] + A(i, j + c) * x[i];
          s[c] = lane_sum(l);
        }
        for (i64 i = 0; i < j8; ++i)
          for (int c = 0; c < 4; ++c) y[i] = y[i] + A(i, j + c) * t[c];
        for (i64 i = j8; i < j; ++i) {
          T v = A(i, j) * t[0];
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
    for (; j < m; ++j) {
      const T t = alpha * x[j];
      T u = T(0);
      for (i64 i = 0; i < j; ++i) y[i] = t * A(i, j) + y[i], u = u + A(i, j) * x[i];
      y[j] = (t * A(j, j) + alpha * u) + y[j];
    }
    return;
  }
  i64 j = 0;
  const i64 m4 = m & ~i64(3);
  for (; unit && j < (offset & ~i64(3)); j += 4) {
    T t[4], s[4] = {};
    for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
    for (int c = 0; c < 4; ++c) y[j + c] = A(j + c, j + c) * t[c] + y[j + c];
    for (int c = 0; c < 3; ++c)
      for (i64 i = j + c + 1; i < j + 4; ++i) y[i] = A(i, j + c) * t[c] + y[i], s[c] = s[c] + A(i, j + c) * x[i];
    i64 i = j + 4;
    auto row_y = [&](i64 i) {
      for (int c = 0; c < 4; ++c) y[i] = y[i] + A(i, j + c) * t[c];
    };
    if (m - j - 4 > 8) {
      for (int c = 0; c < 4; ++c) {
        std::vector<T> l(W, T(0));
        for (i64 k = i; k < m4; ++k) l[(k - i) % W] = l[(k - i) % W] + A(k, j + c) * x[k];
        s[c] = lane_sum(l) + s[c];
      }
      for (; i < m4; ++i) row_y(i);
    }
    for (; i < m; ++i) {
      row_y(i);
      for (int c = 0; c < 4; ++c) s[c] = s[c] + A(i, j + c) * x[i];
    }
    for (int c = 0; c < 4; ++c) y[j + c] = s[c] * alpha + y[j + c];
  }
  for (; j < offset; ++j) {
    const T t = alpha * x[j];
    y[j] = A(j, j) * t + y[j];
    T u = T(0);
    for (i64 i = j + 1; i < m; ++i) y[i] = A(i, j) * t + y[i], u = u + A(i, j) * x[i];
    y[j] = y[j] + alpha * u;
  }
}

}  // namespace l2_sse_model

namespace {

struct l2_row {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
};
void PrintTo(const l2_row& r, std::ostream* os) { *os << r.name; }
std::string row_name(const ::testing::TestParamInfo<l2_row>& info) { return info.param.name; }

const l2_row kNehalem{"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM};
const l2_row kPrescott{"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT};
const l2_row kCore2{"CORE2", &kolvane_CORE2, tesmira::target_CORE2};
const l2_row kBarcelona{"BARCELONA", &kolvane_BARCELONA, tesmira::target_BARCELONA};

// A row runs where this build runs its table here (support/table_runs.h).
class l2_row_test : public ::testing::TestWithParam<l2_row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
};

// The NEHALEM orders that only NEHALEM's table binds.
class L2SseNehalemOrder : public l2_row_test {};
INSTANTIATE_TEST_SUITE_P(Tables, L2SseNehalemOrder, ::testing::Values(kNehalem), row_name);

// The double gemv_t of l2_sse in the double order.
class L2SseDgemvT : public l2_row_test {};
INSTANTIATE_TEST_SUITE_P(Tables, L2SseDgemvT,
                         ::testing::Values(kNehalem, kPrescott, kCore2, kBarcelona), row_name);

// gemv_n with every row's sum formed apart from y.
class L2SseGemvNRowSums : public l2_row_test {};
INSTANTIATE_TEST_SUITE_P(Tables, L2SseGemvNRowSums, ::testing::Values(kPrescott, kCore2, kBarcelona),
                         row_name);

// SANDYBRIDGE's sequential gemv and its symmetric products.
class L2SseSequential : public l2_row_test {};
INSTANTIATE_TEST_SUITE_P(Tables, L2SseSequential,
                         ::testing::Values(l2_row{"SANDYBRIDGE", &kolvane_SANDYBRIDGE,
                                                  tesmira::target_SANDYBRIDGE}),
                         row_name);

// The symmetric products over the scaled copy of x.
class L2SseSymvX : public l2_row_test {};
INSTANTIATE_TEST_SUITE_P(Tables, L2SseSymvX, ::testing::Values(kCore2), row_name);

// ---- double ----------------------------------------------------------------------

namespace l2_sse_double {

using namespace dl;

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(n > 0 ? n : 0);
  for (double& x : v) x = r.value();
  return v;
}

// The double gemv sweep of the NEHALEM orders: shapes across the row
// blocks of 2048, the column groups and the last rows, lda equal to and
// above m, unit and strided vectors; fn(m, n, lda, incx, incy, A's values,
// the generator).
template <class F> void gemv_sweep(F fn) {
  rng r(5);
  const i64 shapes[][3] = {{1, 1, 2},  {1, 9, 1}, {3, 5, 3},    {3, 6, 4},    {5, 4, 6},   {13, 7, 14},
                           {64, 11, 65}, {2053, 6, 2053}, {4100, 3, 4100}, {8, 2051, 9}};
  for (auto& sh : shapes)
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 2}})
      fn(sh[0], sh[1], sh[2], incx, incy, randoms(sh[2] * sh[1], r), r);
}

// dgemv_n: per block, four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) +
// a3 x3, acc = t*alpha + acc; with contiguous x a pair (acc + a0 (x0 alpha))
// + a1 (x1 alpha) and a single column acc + a0 (x0 alpha), with strided x the
// last n mod 4 columns singly; acc is y (incy 1) or +0.0 then added to y.
// The last m mod 4 rows as sums from 0.0 in column order (in groups of four
// where the matrix is those rows alone with contiguous x), y = s*alpha + y.
TEST_P(L2SseNehalemOrder, DgemvNSumsFollowTheirOrder) {
  const tesmira::target_table& t = *GetParam().t;
  gemv_sweep([&](i64 m, i64 n, i64 lda, i64 incx, i64 incy, const std::vector<double>& a, rng& r) {
      const double alpha = -0.8125;
      auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
      std::vector<double> buf(2 * 2048 + 2 * 4100 + 64, kCanary);
      {  // no transpose
        strided x(n, incx, 1), y(m, incy, 2);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        l2_sse_model::gemv_n(m, n, lda, incx, incy, alpha, A, [&](i64 j) { return x[j]; },
                             [&](i64 i) -> double& { return want[i]; }, 2048, false);
        t.dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
            << "dgemv_n " << m << "x" << n << " incs " << incx << "," << incy;
      }
  });
}

// dgemv_t (l2_sse::gemv_t in the double order, which PRESCOTT, CORE2 and
// BARCELONA bind too): per block and four-column group, s = s + (((a0 x0 + a1 x1) +
// a2 x2) + a3 x3) per four rows, y = s*alpha + y; a pair of columns as lanes
// (rows 0, 2 of each four; rows 1, 3), lane 0 + lane 1; a single column as
// (rows 0 + rows 2, rows 1 + rows 3) lane sums P + Q, lane 0 + lane 1; the
// last m mod 4 rows ((a0 c0 + a1 c1) + a2 c2) + y, c_r = alpha*x_r.
TEST_P(L2SseDgemvT, SumsFollowTheirOrder) {
  const tesmira::target_table& t = *GetParam().t;
  gemv_sweep([&](i64 m, i64 n, i64 lda, i64 incx, i64 incy, const std::vector<double>& a, rng& r) {
      const double alpha = -0.8125;
      auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
      std::vector<double> buf(2 * 2048 + 2 * 4100 + 64, kCanary);
      {  // transposed
        strided x(m, incx, 1), y(n, incy, 2);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        for (auto [r0, nb] : l2_sse_model::blocks_of(m, 2048)) {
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
        l2_sse_model::gemv_t_last_rows(m, n, alpha, A, [&](i64 i) { return x[i]; },
                                       [&](i64 j) -> double& { return want[j]; });
        t.dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n) && y.canaries_intact())
            << "dgemv_t " << m << "x" << n << " incs " << incx << "," << incy;
      }
  });
}

TEST_P(L2SseNehalemOrder, DsymvFollowsItsOrder) {
  const tesmira::target_table& nh = *GetParam().t;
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
          l2_sse_model::symv_model<double, 2>(upper, m, offset, alpha, a, lda, xv, want, inc == 1);
          strided x(m, inc, 1), y(m, inc, 2);
          for (i64 i = 0; i < m; ++i) x[i] = xv[i], y[i] = yv[i];
          (upper ? nh.dsymv_U : nh.dsymv_L)(m, offset, alpha, a.data(), lda, x.ptr(), inc,
                                            y.ptr(), inc, nullptr);
          EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
              << (upper ? "U" : "L") << " m " << m << " offset " << offset << " inc " << inc;
        }
}

// gemv_n: y_i + s_i, s_i = (((+0.0 + a(i,0) t_0) + a(i,1) t_1) + ...) in
// column order, t_j = alpha x_j (support/l2_order_models.h); never
// accumulated in y itself, whatever the placement of A, x, y and lda; y's
// other places untouched; every column group (4, 2, 1) and row tail, more
// rows than one block of the work area; no columns leave y as it was.
void expect_row_sums(const tesmira::target_table& t, i64 m, i64 n, i64 lda, int oa, i64 incx,
                     int ox, i64 incy, int oy, double alpha, rng& r) {
  std::vector<double> a(lda * (n > 0 ? n : 1) + 2);
  for (double& v : a) v = r.value();
  const double* pa = a.data() + oa;
  strided x(n, incx, ox), y(m, incy, oy);
  fill_random(x, r);
  fill_random(y, r);
  std::vector<double> want = y.values();
  if (n > 0)
    tesmira_test::gemv_n_buffered_model<double>(
        m, n, alpha, [&](i64 i, i64 j) { return pa[i + j * lda]; }, [&](i64 j) { return x[j]; },
        [&](i64 i) -> double& { return want[i]; });
  std::vector<double> buffer(m + n + 64, kNaN);
  t.dgemv_n(m, n, 0, alpha, pa, lda, x.ptr(), incx, y.ptr(), incy, buffer.data());
  EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
      << "m " << m << " n " << n << " lda " << lda << " A offset " << oa << " incs " << incx << ","
      << incy << " offsets " << ox << oy;
}

TEST_P(L2SseGemvNRowSums, EachRowSumsItsColumnsApartFromY) {
  const tesmira::target_table& t = *GetParam().t;
  rng r(43);
  for (i64 m : {0, 1, 2, 3, 5, 8, 9, 16, 17, 33})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 9})
      for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-2, -1}})
        for (int oa : {0, 1})
          for (int oy : {0, 1}) expect_row_sums(t, m, n, m + 1 + oa, oa, incx, 0, incy, oy, r.value(), r);
  struct inc_case {
    i64 incx, incy;
    int ox, oy;
  };
  for (auto [m, n] : std::vector<std::pair<i64, i64>>{
           {1, 1}, {7, 5}, {8, 6}, {9, 7}, {17, 4}, {33, 3}, {2049, 9}, {4100, 2}, {3, 0}, {0, 3}})
    for (i64 pad : {0, 1})
      for (const inc_case& c : {inc_case{1, 1, 0, 0}, {1, 1, 1, 1}, {2, -1, 0, 0}, {-3, 2, 1, 0}})
        expect_row_sums(t, m, n, m + pad + 1, 0, c.incx, c.ox, c.incy, c.oy, -1.25 + 0x1p-40, r);
}

// dgemv_n: every element of y sums its columns in order, t_j = alpha*x_j,
// into y itself (incy 1, y on a 16-byte boundary) or into a cleared buffer
// that is then added to y.
// dgemv_t: per 2048-row block (a multiple of 4 rows) and column, a sum of
// the block's rows, every column (the last n mod 4 too) as plain sums of
// ((x0*a0 + x1*a1) + x2*a2) + x3*a3 per four rows;
// y_j := y_j + alpha*sum per block; then the last m mod 4 rows with
// u_r = alpha*x_r: y_j := ((u0*a0 + u1*a1) + u2*a2) + y_j.
TEST_P(L2SseSequential, DgemvSumsFollowTheirOrders) {
  const tesmira::target_table& sb = *GetParam().t;
  rng r(5);
  const i64 shapes[][2] = {{1, 1}, {3, 5}, {5, 4}, {13, 7}, {64, 11}, {2053, 6}, {4, 2051}};
  for (auto& sh : shapes)
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 2}})
      for (bool shifted : {false, true}) {
        const i64 m = sh[0], n = sh[1], lda = m + 1;
        const std::vector<double> a = randoms(lda * n, r);
        const double alpha = -0.8125;
        auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
        std::vector<double> buf(2 * 2048 + 2 * 2053 + 64, kCanary);
        {  // no transpose
          strided x(n, incx, 1), y(m, incy, shifted ? 1 : 2);
          fill_random(x, r);
          fill_random(y, r);
          const bool direct =
              incy == 1 && reinterpret_cast<std::uintptr_t>(y.ptr()) % 16 == 0;
          std::vector<double> want = y.values();
          for (i64 i = 0; i < m; ++i) {
            double acc = direct ? y[i] : 0.0;
            for (i64 j = 0; j < n; ++j) acc = acc + A(i, j) * (alpha * x[j]);
            want[i] = direct ? acc : y[i] + acc;
          }
          sb.dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
          EXPECT_TRUE(same_vec(y.values().data(), want.data(), m) && y.canaries_intact())
              << "dgemv_n " << m << "x" << n << " incs " << incx << "," << incy;
        }
        {  // transposed
          strided x(m, incx, 1), y(n, incy, shifted ? 1 : 2);
          fill_random(x, r);
          fill_random(y, r);
          std::vector<double> want = y.values();
          auto Y = [&](i64 j) -> double& { return want[j]; };
          const i64 m1 = m & ~i64(3);
          for (i64 b0 = 0; b0 < m1; b0 += 2048) {
            const i64 b1 = std::min(m1, b0 + 2048);
            for (i64 j = 0; j < n; ++j) {
              double s = 0.0;
              for (i64 i = b0; i < b1; i += 4)
                s = s + (((x[i] * A(i, j) + x[i + 1] * A(i + 1, j)) + x[i + 2] * A(i + 2, j)) +
                         x[i + 3] * A(i + 3, j));
              Y(j) = Y(j) + alpha * s;
            }
          }
          if (m > m1)
            for (i64 j = 0; j < n; ++j) {
              double s = (alpha * x[m1]) * A(m1, j);
              if (m - m1 > 1) s = s + (alpha * x[m1 + 1]) * A(m1 + 1, j);
              if (m - m1 > 2) s = s + (alpha * x[m1 + 2]) * A(m1 + 2, j);
              Y(j) = s + Y(j);
            }
          sb.dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), incx, y.ptr(), incy, buf.data());
          EXPECT_TRUE(same_vec(y.values().data(), want.data(), n) && y.canaries_intact())
              << "dgemv_t " << m << "x" << n << " incs " << incx << "," << incy;
        }
      }
}

// The symmetric products: against the scalar column loop on integer-valued
// data (exact in any order), the blocked paths included, and alpha 0 with
// an infinity in A still reaching y as NaN.
TEST_P(L2SseSequential, DsymvAddsItsShares) {
  const tesmira::target_table& sb = *GetParam().t;
  for (i64 m : {1, 15, 16, 21, 40})
    for (i64 offset : {m, m / 2 + 1})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          const i64 lda = m + 1;
          std::vector<double> a(lda * m);
          for (i64 t = 0; t < i64(a.size()); ++t) a[t] = double(t % 7 - 3);
          std::vector<double> x(m * inc), y(m * inc);
          for (i64 i = 0; i < m * inc; ++i) x[i] = double(i % 5 - 2), y[i] = double(i % 3);
          const double alpha = 2.0;
          const std::vector<double> want =
              tesmira_test::symv_share_exact(upper, m, offset, alpha, a.data(), lda, x.data(), y, inc);
          auto fn = upper ? sb.dsymv_U : sb.dsymv_L;
          fn(m, offset, alpha, a.data(), lda, x.data(), inc, y.data(), inc, nullptr);
          EXPECT_EQ(y, want) << (upper ? "U" : "L") << " m " << m << " offset " << offset;
        }
}

TEST_P(L2SseSymvX, DoubleFollowsItsOrder) {
  const tesmira::target_table& t = *GetParam().t;
  expect_dsymv_order(t.dsymv_U, t.dsymv_L, 45);
  expect_symv_shares(t.dsymv_U, t.dsymv_L);
}

}  // namespace l2_sse_double

// ---- single ----------------------------------------------------------------------

namespace l2_sse_single {

using i64 = std::int64_t;
using unfused_tile_model::rng;
const float kCanary = tesmira_test::from_fbits(0x7fa0c0deu);

::testing::AssertionResult same_vec(const std::vector<float>& got, const std::vector<float>& want) {
  return unfused_tile_model::same_bits(got, want);
}
std::vector<float> randoms(i64 n, rng& r) { return r.values<float>(n); }

// (l0 + l1) + (l2 + l3).
float lanes4(const float (&l)[4]) { return (l[0] + l[1]) + (l[2] + l[3]); }

// sgemv_n, per block: with contiguous x eight columns e = ((a0 x0 + a2 x2) +
// a4 x4) + a6 x6, o the odd ones, acc = acc + alpha*(e + o); then, or with
// strided x throughout, four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) +
// a3 x3, acc = t*alpha + acc; with contiguous x a pair (acc + a0 (x0 alpha))
// + a1 (x1 alpha) and a single column acc + a0 (x0 alpha), with strided x the
// last n mod 4 columns singly; acc is y (incy 1) or +0.0 then added to y.
// The last m mod 4 rows as sums from 0.0 in column order (in groups of four
// where the matrix is those rows alone with contiguous x), y = s*alpha + y.
// sgemv_t, per block: four-lane column sums (lane l the rows l mod 4),
// (l0 + l1) + (l2 + l3), y = s*alpha + y, for the four-column groups and the
// pair; the single last column in two four-lane sums P (a head of four rows
// when the block has an odd number of fours, then the first four of each
// eight) and Q (the second four), the lane sum of P + Q; the last m mod 4
// rows ((a0 c0 + a1 c1) + a2 c2) + y, c_r = alpha*x_r.
TEST_P(L2SseNehalemOrder, SgemvSumsFollowTheirOrders) {
  const tesmira::target_table& nh = *GetParam().t;
  rng r(5);
  const i64 shapes[][3] = {{1, 1, 2},    {1, 9, 1},   {3, 5, 3},      {3, 6, 4},
                           {5, 4, 6},    {13, 7, 14}, {12, 15, 13},   {64, 11, 65},
                           {20, 23, 21}, {4099, 6, 4099}, {8195, 3, 8200}, {8, 4099, 9}};
  for (auto& sh : shapes)
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 2}}) {
      const i64 m = sh[0], n = sh[1], lda = sh[2];
      const std::vector<float> a = randoms(lda * n, r);
      const float alpha = -0.8125f;
      auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
      std::vector<float> buf(2 * 4096 + 2 * 8200 + 64, kCanary);
      {  // no transpose
        std::vector<float> xs = randoms(n * incx + 1, r), ys = randoms(m * incy + 1, r);
        auto x = [&](i64 j) { return xs[j * incx]; };
        std::vector<float> want = ys;
        l2_sse_model::gemv_n(m, n, lda, incx, incy, alpha, A, x,
                             [&](i64 i) -> float& { return want[i * incy]; }, 4096, true);
        std::vector<float> got = ys;
        nh.sgemv_n(m, n, 0, alpha, a.data(), lda, xs.data(), incx, got.data(), incy, buf.data());
        EXPECT_TRUE(same_vec(got, want)) << "sgemv_n " << m << "x" << n << " incs " << incx << "," << incy;
      }
      {  // transposed
        std::vector<float> xs = randoms(m * incx + 1, r), ys = randoms(n * incy + 1, r);
        auto x = [&](i64 i) { return xs[i * incx]; };
        std::vector<float> want = ys;
        for (auto [r0, nb] : l2_sse_model::blocks_of(m, 4096))
          for (i64 j = 0; j < n; ++j) {
            float s;
            if ((n & 1) && j == n - 1) {
              float p[4] = {}, q[4] = {};
              i64 i = r0;
              if (nb & 4) {
                for (int l = 0; l < 4; ++l) p[l] = p[l] + A(i + l, j) * x(i + l);
                i += 4;
              }
              for (; i < r0 + nb; i += 8)
                for (int l = 0; l < 4; ++l) {
                  p[l] = p[l] + A(i + l, j) * x(i + l);
                  q[l] = q[l] + A(i + 4 + l, j) * x(i + 4 + l);
                }
              float v[4];
              for (int l = 0; l < 4; ++l) v[l] = p[l] + q[l];
              s = lanes4(v);
            } else {
              float l4[4] = {};
              for (i64 i = r0; i < r0 + nb; ++i) l4[(i - r0) % 4] = l4[(i - r0) % 4] + A(i, j) * x(i);
              s = lanes4(l4);
            }
            want[j * incy] = s * alpha + want[j * incy];
          }
        l2_sse_model::gemv_t_last_rows(m, n, alpha, A, x,
                                       [&](i64 j) -> float& { return want[j * incy]; });
        std::vector<float> got = ys;
        nh.sgemv_t(m, n, 0, alpha, a.data(), lda, xs.data(), incx, got.data(), incy, buf.data());
        EXPECT_TRUE(same_vec(got, want)) << "sgemv_t " << m << "x" << n << " incs " << incx << "," << incy;
      }
    }
}

TEST_P(L2SseNehalemOrder, SsymvFollowsItsOrder) {
  const tesmira::target_table& nh = *GetParam().t;
  rng r(7);
  for (i64 m : {1, 12, 13, 15, 16, 18, 23, 40})
    for (i64 offset : {m, m - m / 4, std::min<i64>(m, 5), std::min<i64>(m, 4), i64(0)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          const i64 lda = m + 2;
          const std::vector<float> a = randoms(lda * m, r), xv = randoms(m, r), yv = randoms(m, r);
          std::vector<float> want = yv;
          const float alpha = 0.6875f;
          l2_sse_model::symv_model<float, 4>(upper, m, offset, alpha, a, lda, xv, want, inc == 1);
          std::vector<float> xs(m * inc + 1, kCanary), ys(m * inc + 1, kCanary);
          for (i64 i = 0; i < m; ++i) xs[i * inc] = xv[i], ys[i * inc] = yv[i];
          std::vector<float> wantS = ys;
          for (i64 i = 0; i < m; ++i) wantS[i * inc] = want[i];
          (upper ? nh.ssymv_U : nh.ssymv_L)(m, offset, alpha, a.data(), lda, xs.data(), inc,
                                            ys.data(), inc, nullptr);
          EXPECT_TRUE(same_vec(ys, wantS))
              << (upper ? "U" : "L") << " m " << m << " offset " << offset << " inc " << inc;
        }
}


// The four-lane order, and on integer values (where every sum is exact)
// the shares of the threaded parts.
TEST_P(L2SseSymvX, SingleFollowsItsOrder) {
  const tesmira::target_table& t = *GetParam().t;
  sse_single::check_ssymv_order(t);
  expect_symv_shares(t.ssymv_U, t.ssymv_L);
}

}  // namespace l2_sse_single

}  // namespace
