// The PRESCOTT table: every double and single slot filled, and the double
// reductions, bit for bit against scalar models of their orders (compiled
// without contraction: every product is rounded before it is added, as the
// kernels do on SSE2 and SSE3): the norm, the set's own code, and the sum of
// absolute values and dot product in four two-lane sums, which CORE2's table
// binds too (a row here). Its GEMM and TRMM micro-kernels are rows of
// kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp; the slots that are
// other sets' code are compared with those sets in double_twins_test.cpp
// (double) and run the NEHALEM single tests on this table
// (nehalem_skernels_test.cpp, kernel_gemm_sse_test.cpp,
// kernel_twins_sse_test.cpp), its complex slots are rows of
// kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& pr = kolvane_PRESCOTT;
// CORE2's sum of absolute values and dot product take PRESCOTT's orders.
const tesmira::target_table* const kReductionTables[] = {&kolvane_PRESCOTT, &kolvane_CORE2};

TEST(Prescott, EveryDoubleAndSingleSlotHoldsAKernel) {
#define PR_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_PRESCOTT, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(PR_BOUND)
  TT_SLOTS_s(PR_BOUND)
#undef PR_BOUND
}

// dasum and ddot, unit stride: the pairs of P0..P3 (two lanes each, from
// +0.0, the first element alone in lane 0 of P0 when the deciding vector
// is 8 bytes off 16), pair k of each 16-element step to P(k mod 4), the
// tail's 8, 4, 2 and 1 steps to P0..P3, P0..P1, P3 (asum) or P0 (dot),
// lane 0 of P0; (P0 + P1) + (P2 + P3), lane 0 + lane 1. Other strides:
// asum pair k of each 8 to P(k), the rest to lane 0 of P0; dot four scalar
// sums by q of each 4, the rest to S0, (S0 + S1) + (S2 + S3).
double pair_model(i64 n, bool off, bool dot_tail, auto value) {
  double p[4][2] = {};
  i64 i = 0;
  if (off && n > 0) p[0][0] = value(0), i = 1;
  auto pair = [&](int q, i64 e) { p[q][0] = p[q][0] + value(e), p[q][1] = p[q][1] + value(e + 1); };
  const i64 m = n - i;
  const i64 full = i + m / 16 * 16;
  for (; i < full; i += 16)
    for (int k = 0; k < 8; ++k) pair(k % 4, i + 2 * k);
  if (m & 8) {
    for (int k = 0; k < 4; ++k) pair(k, i + 2 * k);
    i += 8;
  }
  if (m & 4) {
    for (int k = 0; k < 2; ++k) pair(k, i + 2 * k);
    i += 4;
  }
  if (m & 2) pair(dot_tail ? 0 : 3, i), i += 2;
  if (m & 1) p[0][0] = p[0][0] + value(i);
  double q[2];
  for (int l = 0; l < 2; ++l) q[l] = (p[0][l] + p[1][l]) + (p[2][l] + p[3][l]);
  return q[0] + q[1];
}

double asum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  auto v = [&](i64 i) { return std::fabs(x[i * incx]); };
  if (incx == 1) return pair_model(n, (reinterpret_cast<std::uintptr_t>(x) & 15) != 0, false, v);
  double p[4][2] = {};
  i64 i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 4; ++k) p[k][0] = p[k][0] + v(i + 2 * k), p[k][1] = p[k][1] + v(i + 2 * k + 1);
  for (; i < n; ++i) p[0][0] = p[0][0] + v(i);
  return ((p[0][0] + p[1][0]) + (p[2][0] + p[3][0])) + ((p[0][1] + p[1][1]) + (p[2][1] + p[3][1]));
}

double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  auto v = [&](i64 i) { return x[i * incx] * y[i * incy]; };
  if (incx == 1 && incy == 1)
    return pair_model(n, (reinterpret_cast<std::uintptr_t>(y) & 15) != 0, true, v);
  double s[4] = {};
  i64 i = 0;
  for (; i + 4 <= n; i += 4)
    for (int q = 0; q < 4; ++q) s[q] = s[q] + v(i + q);
  for (; i < n; ++i) s[0] = s[0] + v(i);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// dnrm2: squares in the 80-bit format, element j of each 8 to E(j mod 4),
// the rest to E0; sqrt(((E0 + E2) + E1) + E3) rounded once.
double nrm2_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0;
  long double e[4] = {};
  for (i64 i = 0; i < n; ++i) {
    const long double v = x[i * incx];
    long double& s = e[i < n / 8 * 8 ? i % 4 : 0];
    s = s + v * v;
  }
  return double(std::sqrt(((e[0] + e[2]) + e[1]) + e[3]));
}

// Every tail of the 16-element steps, both placements of x and y, strides
// of both signs (the sum and the dot product on the PRESCOTT and CORE2
// tables); a NaN and an infinity reach the sums they meet; the norm
// of values far beyond the double range's square root stays finite.
TEST(PrescottDouble, ReductionsFollowTheirOrders) {
  rng r(11);
  for (i64 n : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 30, 31, 33, 47, 100, 1001})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-1, 2}, {3, -2}, {0, 1}})
      for (int ox : {0, 1})
        for (int oy : {0, 1}) {
          if (incx != 1 && ox == 1) continue;
          strided x(n, incx, ox), y(n, incy, oy);
          fill_random(x, r);
          fill_random(y, r);
          if (n > 20 && ox == 0) x[13] = kNaN;
          if (n > 40 && oy == 1) y[37] = -kInf;
          const double* px = x.ptr();
          const double* py = y.ptr();
          SCOPED_TRACE(::testing::Message() << "n " << n << " inc " << incx << "," << incy
                                          << " offsets " << ox << oy);
          for (const tesmira::target_table* t : kReductionTables) {
            EXPECT_TRUE(same(t->dasum_k(n, px, incx), asum_model(n, px, incx)));
            EXPECT_TRUE(same(t->ddot_k(n, px, incx, py, incy), dot_model(n, px, incx, py, incy)));
          }
          EXPECT_TRUE(same(pr.dnrm2_k(n, px, incx), nrm2_model(n, px, incx)));
        }
  std::vector<double> big(19, 0x1p700);
  big[5] = -0x1p-1000;
  EXPECT_EQ(pr.dnrm2_k(19, big.data(), 1), nrm2_model(19, big.data(), 1));
  EXPECT_TRUE(std::isfinite(pr.dnrm2_k(19, big.data(), 1)));
}

}  // namespace
