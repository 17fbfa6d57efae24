// The NEHALEM single kernels: those whose order of operations is their own
// bit for bit against scalar models of that order (compiled without
// contraction, so every product is rounded before it is added, as the
// kernels do on SSE and SSE3); the slots that are other sets' code against
// those tables' slots. Its GEMM and TRMM micro-kernels and packing copies
// are rows of kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/l1_models.h"
#include "support/packed_panel_model.h"
#include "unit/nehalem_gemv_model.h"
#include "support/unfused_tile_model.h"

using tesmira_test::fbits;
using tesmira_test::packed_offset;

namespace {

using i64 = std::int64_t;
using unfused_tile_model::rng;
const tesmira::target_table& nh = kolvane_NEHALEM;
const tesmira::target_table& sb = kolvane_SANDYBRIDGE;
const tesmira::target_table& hw = kolvane_HASWELL;
const tesmira::target_table& zen = kolvane_ZEN;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kCanary = tesmira_test::from_fbits(0x7fa0c0deu);

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }
::testing::AssertionResult same_vec(const std::vector<float>& got, const std::vector<float>& want) {
  return unfused_tile_model::same_bits(got, want);
}
std::vector<float> randoms(i64 n, rng& r) { return r.values<float>(n); }

// The tables that hold the NEHALEM set's single code: NEHALEM's, and
// PRESCOTT's and CORE2's, built again with their flags (their own GEMM and
// TRMM kernels are rows of kernel_gemm_sse_test.cpp and
// kernel_tri_sse_test.cpp, PRESCOTT's TRSM kernels of
// haswell_dtri_trsm_test.cpp; CORE2's other own kernels in
// core2_skernels_test.cpp).
// inner: the width of the table's inner copies (the outer ones are 12 -
// inner wide); own_l1: the searches and the dot product are the table's
// own or PRESCOTT's (prescott_sl1_test.cpp; CORE2's searches are HASWELL's,
// core2_ctwins_test.cpp).
struct single_code {
  const char* name;
  const tesmira::target_table* table;
  int inner;
  bool own_l1 = false;
};
void PrintTo(const single_code& c, std::ostream* os) { *os << c.name; }
class NehalemSingleCode : public ::testing::TestWithParam<single_code> {};
INSTANTIATE_TEST_SUITE_P(Tables, NehalemSingleCode,
                         ::testing::Values(single_code{"NEHALEM", &kolvane_NEHALEM, 4},
                                           single_code{"PRESCOTT", &kolvane_PRESCOTT, 8, true},
                                           single_code{"CORE2", &kolvane_CORE2, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Level-2 kernels that only NEHALEM's table holds (PRESCOTT's gemv and
// symmetric products have orders of their own, prescott_l2_test.cpp).
class NehalemSingleLevel2 : public NehalemSingleCode {};
INSTANTIATE_TEST_SUITE_P(Tables, NehalemSingleLevel2,
                         ::testing::Values(single_code{"NEHALEM", &kolvane_NEHALEM, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// (l0 + l1) + (l2 + l3).
float lanes4(const float (&l)[4]) { return (l[0] + l[1]) + (l[2] + l[3]); }

TEST(NehalemSingle, EverySingleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(NH_BOUND)
#undef NH_BOUND
}

// sdot and ssum against the models of support/l1_models.h: the float dot
// product on 4-lane float sums without fused operations, the plain sum on
// 4-lane ones (16-element blocks in four sums, (S0 + S1) + (S2 + S3), the
// following groups of four, (V0 + V1) + (V2 + V3), the rest singly; other
// strides in order, an increment of 0 or less +0.0).
TEST_P(NehalemSingleCode, DotAndSumFollowTheirOrders) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(3);
  for (i64 n : {0, 1, 3, 17, 20, 31, 32, 33, 64, 100, 250})
    for (i64 inc : {1, 2}) {
      std::vector<float> x = randoms(n * inc + 1, r), y = randoms(n * inc + 1, r);
      const float want = tesmira_test::sdot_model(false, 4, n, x.data(), inc, y.data(), inc);
      if (!GetParam().own_l1)
        EXPECT_TRUE(same(nh.sdot_k(n, x.data(), inc, y.data(), inc), want)) << "sdot " << n << " inc " << inc;
      const float s = tesmira_test::sum_model(4, n, x.data(), inc);
      EXPECT_TRUE(same(nh.ssum_k(n, x.data(), inc), s)) << "ssum " << n << " inc " << inc;
      if (n > 0) {
        EXPECT_EQ(fbits(nh.ssum_k(n, x.data(), 0)), 0u);
        EXPECT_EQ(fbits(nh.ssum_k(n, x.data() + n - 1, -1)), 0u);
      }
    }
}

// axpy: every product rounded, then added, element by element in order (so
// that with incy 0 y[0] takes all n products in order); an alpha of zero
// still multiplies. axpby: by the zero tests of beta, then alpha, reading
// only what the formula needs.
TEST_P(NehalemSingleCode, AxpyAndAxpbyRoundEveryProduct) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(4);
  for (i64 n : {0, 1, 31, 32, 47, 70})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {1, 2}, {3, 1}, {2, 0}, {-1, 2}}) {
      const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
      std::vector<float> x = randoms(n * ax + 1, r), y = randoms(n * ay + 1, r);
      if (n > 2) x[ax] = kInf;
      float* x0 = x.data() + (incx < 0 && n > 0 ? (n - 1) * ax : 0);
      for (float a : {1.375f, 0.0f}) {
        std::vector<float> yy = y, want = y;
        for (i64 i = 0; i < n; ++i) want[i * incy] = a * x0[i * incx] + want[i * incy];
        nh.saxpy_k(n, 0, 0, a, x0, incx, yy.data(), incy, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(yy, want)) << "saxpy " << n << " incs " << incx << "," << incy;
      }
    }
  for (i64 n : {-1, 0, 1, 9})
    for (float a : {0.0f, -0.0f, 1.5f, kNaN})
      for (float b : {0.0f, -0.0f, -2.25f}) {
        std::vector<float> x = randoms(2 * 9 + 1, r), y = randoms(3 * 9 + 1, r);
        y[0] = kNaN;
        x[2] = kNaN;
        std::vector<float> want = y;
        for (i64 i = 0; i < n; ++i) {
          float& w = want[3 * i];
          w = b == 0.0f ? (a == 0.0f ? 0.0f : a * x[2 * i]) : (a == 0.0f ? b * w : a * x[2 * i] + b * w);
        }
        nh.saxpby_k(n, a, x.data(), 2, b, y.data(), 3);
        EXPECT_TRUE(same_vec(y, want)) << "saxpby " << n << " alpha " << a << " beta " << b;
      }
}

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
TEST_P(NehalemSingleLevel2, GemvSumsFollowTheirOrders) {
  const tesmira::target_table& nh = *GetParam().table;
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
        nehalem_gemv::gemv_n(m, n, lda, incx, incy, alpha, A, x,
                             [&](i64 i) -> float& { return want[i * incy]; }, 4096, true);
        std::vector<float> got = ys;
        nh.sgemv_n(m, n, 0, alpha, a.data(), lda, xs.data(), incx, got.data(), incy, buf.data());
        EXPECT_TRUE(same_vec(got, want)) << "sgemv_n " << m << "x" << n << " incs " << incx << "," << incy;
      }
      {  // transposed
        std::vector<float> xs = randoms(m * incx + 1, r), ys = randoms(n * incy + 1, r);
        auto x = [&](i64 i) { return xs[i * incx]; };
        std::vector<float> want = ys;
        for (auto [r0, nb] : nehalem_gemv::blocks_of(m, 4096))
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
        nehalem_gemv::gemv_t_last_rows(m, n, alpha, A, x,
                                       [&](i64 j) -> float& { return want[j * incy]; });
        std::vector<float> got = ys;
        nh.sgemv_t(m, n, 0, alpha, a.data(), lda, xs.data(), incx, got.data(), incy, buf.data());
        EXPECT_TRUE(same_vec(got, want)) << "sgemv_t " << m << "x" << n << " incs " << incx << "," << incy;
      }
    }
}

// The symmetric products' orders: U (unit strides and 16 columns or more:
// blocks of four columns; rows below j rounded down to 8 in four-lane sums
// (lane l the rows l mod 4), (l0 + l1) + (l2 + l3), the rest singly, the
// diagonal block column by column, the diagonal term (t a_kk + alpha s) + y)
// and L (unit strides: diagonal first, with more than 8 rows below the block
// the rows down to m rounded to 4 in four-lane sums added to the block's
// sums, alpha s added last); otherwise column by column.
void symv_model(bool upper, i64 m, i64 offset, float alpha, const std::vector<float>& a, i64 lda,
                const std::vector<float>& x, std::vector<float>& y, bool unit) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  if (upper) {
    i64 j = m - offset;
    if (offset >= 16 && unit)
      for (; j < m - (offset & 3); j += 4) {
        float t[4], s[4], p[4] = {};
        for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
        const i64 j8 = j & ~i64(7);
        for (int c = 0; c < 4; ++c) {
          float l[4] = {};
          for (i64 i = 0; i < j8; ++i) l[i % 4] = l[i % 4] + A(i, j + c) * x[i];
          s[c] = lanes4(l);
        }
        for (i64 i = 0; i < j8; ++i)
          for (int c = 0; c < 4; ++c) y[i] = y[i] + A(i, j + c) * t[c];
        for (i64 i = j8; i < j; ++i) {
          float v = A(i, j) * t[0];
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
      const float t = alpha * x[j];
      float u = 0.0f;
      for (i64 i = 0; i < j; ++i) y[i] = t * A(i, j) + y[i], u = u + A(i, j) * x[i];
      y[j] = (t * A(j, j) + alpha * u) + y[j];
    }
    return;
  }
  i64 j = 0;
  const i64 m4 = m & ~i64(3);
  for (; unit && j < (offset & ~i64(3)); j += 4) {
    float t[4], s[4] = {};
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
        float l[4] = {};
        for (i64 k = i; k < m4; ++k) l[(k - i) % 4] = l[(k - i) % 4] + A(k, j + c) * x[k];
        s[c] = lanes4(l) + s[c];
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
    const float t = alpha * x[j];
    y[j] = A(j, j) * t + y[j];
    float u = 0.0f;
    for (i64 i = j + 1; i < m; ++i) y[i] = A(i, j) * t + y[i], u = u + A(i, j) * x[i];
    y[j] = y[j] + alpha * u;
  }
}

TEST_P(NehalemSingleLevel2, SymmetricProductsFollowTheirOrders) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(7);
  for (i64 m : {1, 12, 13, 15, 16, 18, 23, 40})
    for (i64 offset : {m, m - m / 4, std::min<i64>(m, 5), std::min<i64>(m, 4), i64(0)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          const i64 lda = m + 2;
          const std::vector<float> a = randoms(lda * m, r), xv = randoms(m, r), yv = randoms(m, r);
          std::vector<float> want = yv;
          const float alpha = 0.6875f;
          symv_model(upper, m, offset, alpha, a, lda, xv, want, inc == 1);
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

// The slots that are other sets' code give their bits: the fourteen Level-1
// kernels of the SANDYBRIDGE set and its plain sum (on a table with searches
// of its own the norm, the sums, copy, swap, rotation and scal); ZEN's beta; HASWELL's
// small-matrix, matrix-copy and direct-product kernels, and its width-8
// inner copies (the outer ones here).
TEST_P(NehalemSingleCode, SlotsOfOtherSetsGiveTheirBits) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(6);
  const std::pair<tesmira::tf_reduce<float>*, tesmira::tf_reduce<float>*> reduces[] = {
      {nh.samax_k, sb.samax_k}, {nh.samin_k, sb.samin_k}, {nh.smax_k, sb.smax_k},
      {nh.smin_k, sb.smin_k},   {nh.snrm2_k, sb.snrm2_k}, {nh.sasum_k, sb.sasum_k},
      {nh.ssum_k, sb.ssum_k}};
  const std::pair<tesmira::tf_ireduce<float>*, tesmira::tf_ireduce<float>*> ireduces[] = {
      {nh.isamax_k, sb.isamax_k}, {nh.isamin_k, sb.isamin_k},
      {nh.ismax_k, sb.ismax_k},   {nh.ismin_k, sb.ismin_k}};
  // The first four reductions are searches.
  const bool own_searches = GetParam().own_l1;
  for (i64 n : {0, 1, 3, 8, 9, 37, 100, 300})
    for (i64 inc : {1, 2, 0, -1})
      for (int shift : {0, 1, 2, 3}) {
        std::vector<float> v = randoms(n * (inc < 0 ? -inc : inc) + 8, r);
        if (n > 5) v[shift + 4] = kNaN;
        if (n > 7) v[shift + 6] = -0.0f;
        const float* x = v.data() + shift + (inc < 0 ? (n - 1) * -inc : 0);
        for (std::size_t k = own_searches ? 4 : 0; k < std::size(reduces); ++k)
          EXPECT_TRUE(same(reduces[k].first(n, x, inc), reduces[k].second(n, x, inc)))
              << "reduction " << k << " n " << n << " inc " << inc;
        if (own_searches) continue;
        for (auto [s, h] : ireduces) EXPECT_EQ(s(n, x, inc), h(n, x, inc)) << "n " << n;
      }
  for (i64 n : {0, 1, 7, 33, 70})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {3, 1}}) {
      const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
      const std::vector<float> x = randoms(n * ax + 2, r), y = randoms(n * ay + 2, r);
      auto both = [&](auto&& call) {
        std::vector<float> x1 = x, y1 = y, x2 = x, y2 = y;
        call(nh, x1, y1);
        call(sb, x2, y2);
        return same_vec(x1, x2) && same_vec(y1, y2);
      };
      EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
        t.scopy_k(n, xx.data(), incx, yy.data(), incy);
      })) << "scopy " << n;
      EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
        t.sswap_k(n, 0, 0, 0.0f, xx.data(), incx, yy.data(), incy, nullptr, 0, nullptr);
      })) << "sswap " << n;
      EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
        t.srot_k(n, xx.data(), incx, yy.data(), incy, 0.8125f, -0.59375f);
      })) << "srot " << n;
      for (float a : {1.375f, 0.0f, kNaN})
        for (i64 flag : {0, 1})
          EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>&) {
            t.sscal_k(n, 0, 0, a, xx.data(), incx, nullptr, 0, nullptr, flag, nullptr);
          })) << "sscal " << n << " alpha " << a << " flag " << flag;
    }
  for (auto [m, n] : {std::pair<i64, i64>{7, 3}, {16, 5}, {9, 1}, {0, 2}})
    for (float beta : {0.0f, -0.0f, 2.5f, kNaN}) {
      std::vector<float> c1 = randoms((m + 2) * n + 1, r);
      if (c1.size() > 1) c1[1] = kNaN;
      std::vector<float> c2 = c1;
      nh.sgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, c1.data(), m + 2);
      zen.sgemm_beta(m, n, 0, beta, nullptr, 0, nullptr, 0, c2.data(), m + 2);
      EXPECT_TRUE(same_vec(c1, c2)) << "sgemm_beta " << beta;
    }
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{70, 80, 64}, {100, 100, 100}, {128, 127, 129},
                         {200, 200, 200}, {1, 1, 1}})
    EXPECT_EQ(nh.sgemm_direct_performant(m, n, k), hw.sgemm_direct_performant(m, n, k));
  nh.sgemm_direct(3, 3, 3, nullptr, 3, nullptr, 3, nullptr, 3);  // reads and writes nothing
  using gcopy = tesmira::tf_gcopy<float>;
  const bool inner8 = GetParam().inner == 8;
  const std::pair<gcopy*, gcopy*> gcopies[] = {
      {inner8 ? nh.sgemm_incopy : nh.sgemm_oncopy, hw.sgemm_incopy},
      {inner8 ? nh.sgemm_itcopy : nh.sgemm_otcopy, hw.sgemm_itcopy}};
  const std::vector<float> a = randoms(70 * 64, r);
  for (auto [k, w] : {std::pair<i64, i64>{5, 7}, {16, 8}, {3, 29}, {0, 3}})
    for (auto [s, h] : gcopies) {
      std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
      s(k, w, a.data(), 70, b1.data());
      h(k, w, a.data(), 70, b2.data());
      EXPECT_TRUE(same_vec(b1, b2)) << "outer copy " << k << "x" << w;
    }
}

// The row-major transposing copy of these sets: every element multiplied,
// a zero alpha included (NaN and infinity give NaN, negatives -0.0).
int always_scaled_rt(i64 rows, i64 cols, float alpha, const float* a, i64 lda, float* b,
                     i64 ldb) {
  for (i64 i = 0; i < rows; ++i)
    for (i64 j = 0; j < cols; ++j) b[j * ldb + i] = alpha * a[i * lda + j];
  return 0;
}

// HASWELL's small-matrix kernels and permit, and its matrix copies, give
// their bits here, but for the row-major transposing copy, which multiplies
// every element where HASWELL's clears B for a zero alpha.
TEST_P(NehalemSingleCode, SmallAndMatrixCopySlotsGiveHaswellBits) {
  const tesmira::target_table& nh = *GetParam().table;
  rng r(9);
  const i64 shapes[][3] = {{1, 1, 1}, {3, 5, 4}, {7, 2, 9}, {16, 8, 3}, {0, 3, 2}};
#define NH_SMALL(x)                                                                    \
  {nh.sgemm_small_kernel_##x, hw.sgemm_small_kernel_##x,                              \
   nh.sgemm_small_kernel_b0_##x, hw.sgemm_small_kernel_b0_##x, #x}
  const struct {
    tesmira::tf_small<float>*nb, *hb;
    tesmira::tf_small_b0<float>*n0, *h0;
    const char* name;
  } smalls[] = {NH_SMALL(nn), NH_SMALL(nt), NH_SMALL(tn), NH_SMALL(tt)};
#undef NH_SMALL
  for (auto& k : smalls)
    for (auto& sh : shapes) {
      const i64 m = sh[0], n = sh[1], d = sh[2], ld = std::max({m, n, d}) + 1;
      const std::vector<float> a = randoms(ld * ld, r), b = randoms(ld * ld, r);
      std::vector<float> c1 = randoms(ld * n + 1, r), c2 = c1, z1(ld * n + 1, kCanary), z2 = z1;
      k.nb(m, n, d, a.data(), ld, 1.5f, b.data(), ld, -0.5f, c1.data(), ld);
      k.hb(m, n, d, a.data(), ld, 1.5f, b.data(), ld, -0.5f, c2.data(), ld);
      k.n0(m, n, d, a.data(), ld, 1.5f, b.data(), ld, z1.data(), ld);
      k.h0(m, n, d, a.data(), ld, 1.5f, b.data(), ld, z2.data(), ld);
      EXPECT_TRUE(same_vec(c1, c2) && same_vec(z1, z2)) << k.name << " " << m << "x" << n << "x" << d;
      EXPECT_EQ(nh.sgemm_small_matrix_permit(0, 1, m, n, d, 1.5f, -0.5f),
                hw.sgemm_small_matrix_permit(0, 1, m, n, d, 1.5f, -0.5f));
    }
  const std::pair<tesmira::tf_omatcopy<float>*, tesmira::tf_omatcopy<float>*> omats[] = {
      {nh.somatcopy_k_cn, hw.somatcopy_k_cn}, {nh.somatcopy_k_ct, hw.somatcopy_k_ct},
      {nh.somatcopy_k_rn, hw.somatcopy_k_rn}, {nh.somatcopy_k_rt, always_scaled_rt}};
  const std::pair<tesmira::tf_imatcopy<float>*, tesmira::tf_imatcopy<float>*> imats[] = {
      {nh.simatcopy_k_cn, hw.simatcopy_k_cn}, {nh.simatcopy_k_ct, hw.simatcopy_k_ct},
      {nh.simatcopy_k_rn, hw.simatcopy_k_rn}, {nh.simatcopy_k_rt, hw.simatcopy_k_rt}};
  for (auto [rows, cols] : {std::pair<i64, i64>{1, 1}, {7, 7}, {16, 16}, {5, 9}})
    for (float alpha : {0.0f, 1.0f, -1.75f}) {
      const i64 ld = std::max(rows, cols) + 2;
      const std::vector<float> a = randoms(ld * ld, r);
      for (auto [f, g] : omats) {
        std::vector<float> b1(ld * ld + 4, kCanary), b2 = b1;
        f(rows, cols, alpha, a.data(), ld, b1.data(), ld);
        g(rows, cols, alpha, a.data(), ld, b2.data(), ld);
        EXPECT_TRUE(same_vec(b1, b2)) << "omatcopy " << rows << "x" << cols;
      }
      if (rows != cols) continue;
      for (auto [f, g] : imats) {
        std::vector<float> a1 = a, a2 = a;
        f(rows, cols, alpha, a1.data(), ld);
        g(rows, cols, alpha, a2.data(), ld);
        EXPECT_TRUE(same_vec(a1, a2)) << "imatcopy " << rows << "x" << cols;
      }
    }
}

}  // namespace
