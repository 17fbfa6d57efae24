// The NEHALEM single kernels: those whose order of operations is their own
// bit for bit against scalar models of that order (compiled without
// contraction, so every product is rounded before it is added, as the
// kernels do on SSE and SSE3); the slots that are other sets' code against
// those tables' slots. Its GEMM and TRMM micro-kernels and packing copies
// are rows of kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp, its gemv
// and symmetric products of kernel_l2_sse_test.cpp.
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
