// The ZEN target's own kernels (kernel/ZEN/units.h: no other table binds
// them; the rest of ZEN's Level 1 is the HASWELL set's, tested as its rows
// in kernel_l1_*_test.cpp). dasum_k bit for bit against a scalar model of
// its order of additions (four two-lane accumulators), at both 8-byte
// alignments modulo 16, unit and other strides, every tail of the
// 16-element blocks; special values; and that it stays serial whatever the
// thread count. sasum_k (four accumulators of four lanes, the start steps
// that depend on the address) the same way, at each 4-byte offset from a
// 32-byte boundary, also through the Level-1 driver, which never splits it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/counts.h"
#include "runtime/thread_server.h"
#include "support/table_runs.h"
#include "unit/kernel_l1_single.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

// acc[a][l] is lane l of accumulator a; every element is added to exactly
// one of them, in the order the kernel reads it.
double asum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double acc[4][2] = {};
  auto add = [&](int a, int l, double v) { acc[a][l] = acc[a][l] + std::fabs(v); };
  auto add_pair = [&](int a, const double* p) { add(a, 0, p[0]), add(a, 1, p[1]); };
  if (incx == 1) {
    if (reinterpret_cast<std::uintptr_t>(x) % 16 != 0) {
      add(0, 0, x[0]);
      ++x;
      --n;
    }
    for (i64 b = 0; b < n / 16; ++b, x += 16)
      for (int p = 0; p < 8; ++p) add_pair(p % 4, x + 2 * p);
    const i64 r = n % 16;
    if (r & 8) {
      for (int p = 0; p < 4; ++p) add_pair(p, x + 2 * p);
      x += 8;
    }
    if (r & 4) {
      add_pair(0, x), add_pair(1, x + 2);
      x += 4;
    }
    if (r & 2) {
      add_pair(3, x);
      x += 2;
    }
    if (r & 1) add(0, 0, x[0]);
  } else {
    for (i64 b = 0; b < n / 8; ++b, x += 8 * incx)
      for (int e = 0; e < 8; ++e) add(e / 2, e % 2, x[e * incx]);
    for (i64 i = 0; i < n % 8; ++i, x += incx) add(0, 0, x[0]);
  }
  double s[2];
  for (int l = 0; l < 2; ++l) s[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
  return s[0] + s[1];
}

double zen_asum(i64 n, const double* x, i64 incx) {
  return kolvane_ZEN.dasum_k(n, x, incx);
}

}  // namespace

TEST(ZenDasum, MatchesModelAtEveryTailAlignmentAndStride) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  rng r(11);
  std::vector<i64> lengths;
  for (i64 n = 1; n <= 48; ++n) lengths.push_back(n);
  for (i64 n : {63, 64, 65, 255, 256, 1000, 4099}) lengths.push_back(n);
  for (i64 inc : {1, 2, 3, 7})
    for (int offset : {0, 1, 2, 3})  // doubles past a 32-byte boundary
      for (i64 n : lengths) {
        strided v(n, inc, offset);
        fill_random(v, r);
        SCOPED_TRACE(testing::Message() << "n " << n << " incx " << inc << " offset " << offset);
        EXPECT_TRUE(same(zen_asum(n, v.ptr(), inc), asum_model(n, v.ptr(), inc)));
      }
}

TEST(ZenDasum, WorkedOrders) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  // 1 + u rounds back to 1, u + u + 1 does not: the order shows in the bits.
  const double u = std::ldexp(1.0, -53);
  alignas(16) double x[8] = {};
  // Aligned, n = 3: the pair (x0, x1) goes to A3 and x2 to lane 0 of A0,
  // so the result is (|x2| + |x0|) + |x1|.
  x[0] = u, x[1] = u, x[2] = -1.0;
  EXPECT_EQ(zen_asum(3, x, 1), (1.0 + u) + u);
  EXPECT_EQ(zen_asum(3, x, 1), 1.0);
  // At 8 mod 16, n = 3: x1 is peeled into lane 0 of A0 and the pair
  // (x2, x3) goes to A3, so the result is (|x1| + |x2|) + |x3|.
  x[1] = u, x[2] = u, x[3] = -1.0;
  EXPECT_EQ(zen_asum(3, x + 1, 1), (u + u) + 1.0);
  EXPECT_GT(zen_asum(3, x + 1, 1), 1.0);
  // n = 1 at either alignment is |x[0]|; -0.0 gives +0.0.
  x[4] = -2.5, x[5] = -0.0;
  EXPECT_EQ(zen_asum(1, x + 4, 1), 2.5);
  EXPECT_EQ(bits(zen_asum(1, x + 5, 1)), bits(0.0));
  // incx 2, n 9: one block of eight at stride 2, then the ninth element.
  double y[18];
  for (int i = 0; i < 18; ++i) y[i] = i % 2 ? 99.0 : -double(i / 2 + 1);
  EXPECT_EQ(zen_asum(9, y, 2), 45.0);
}

TEST(ZenDasum, EmptyOrNonPositiveIncrementReadsNothing) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  // x is null: any read would crash.
  for (i64 n : {0, -1, -100}) EXPECT_EQ(bits(zen_asum(n, nullptr, 1)), bits(0.0));
  for (i64 inc : {0, -1, -3}) EXPECT_EQ(bits(zen_asum(5, nullptr, inc)), bits(0.0));
}

TEST(ZenDasum, SpecialValues) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  std::vector<double> nan_in_block(20, 1.0);
  nan_in_block[13] = -kNaN;
  struct row {
    const char* what;
    std::vector<double> x;
    double want;  // NaN: any NaN
  };
  const row rows[] = {
      {"infinity", {1, -kInf, 2}, kInf},
      {"negative zeros", {-0.0, -0.0, -0.0, -0.0, -0.0}, 0.0},
      {"NaN in a block", nan_in_block, kNaN},
      {"NaN and infinity", {kInf, kNaN, -kInf}, kNaN},
  };
  for (const row& r : rows)
    for (i64 inc : {1, 2})
      for (int offset : {0, 1}) {
        const i64 n = i64(r.x.size());
        strided v(n, inc, offset);
        for (i64 i = 0; i < n; ++i) v[i] = r.x[i];
        SCOPED_TRACE(testing::Message() << r.what << " incx " << inc << " offset " << offset);
        const double got = zen_asum(n, v.ptr(), inc);
        EXPECT_TRUE(same(got, r.want)) << got;
        if (!std::isnan(got)) {
          EXPECT_FALSE(std::signbit(got));
        }
      }
}

TEST(ZenDasum, LongVectorsStaySerial) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  // A split would add per-part sums in another order and change the bits.
  blas_get_cpu_number();
  const int saved = blas_cpu_number;
  blas_thread_init();
  rng r(5);
  const i64 n = 400003;
  for (int threads : {1, 4, 16}) {
    pelk_set_num_threads(threads);
    for (i64 inc : {1, 3}) {
      strided v(n, inc, 1);
      fill_random(v, r);
      SCOPED_TRACE(testing::Message() << "threads " << threads << " incx " << inc);
      EXPECT_TRUE(same(zen_asum(n, v.ptr(), inc), asum_model(n, v.ptr(), inc)));
    }
  }
  pelk_set_num_threads(saved);
}

// ---- single -----------------------------------------------------------------

namespace {

using sl1t::fvec;

float zen_asum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float a[4][4] = {};
  auto add = [&](int k, int l, float v) { a[k][l] = a[k][l] + std::fabs(v); };
  auto quart = [&](int k, const float* p) {
    for (int l = 0; l < 4; ++l) add(k, l, p[l]);
  };
  if (incx == 1) {
    if (n <= 3) {
      if (n >= 2) add(3, 0, x[0]), add(3, 1, x[1]);
      if (n & 1) add(2, 0, x[n - 1]);
    } else {
      i64 r = n;
      if (reinterpret_cast<std::uintptr_t>(x) & 4) add(0, 0, x[0]), ++x, --r;
      if (reinterpret_cast<std::uintptr_t>(x) & 8) add(1, 0, x[0]), add(1, 1, x[1]), x += 2, r -= 2;
      for (i64 b = r / 32; b > 0; --b)
        for (int j = 0; j < 8; ++j, x += 4) quart(j % 4, x);
      if (r & 16) quart(0, x), quart(1, x + 4), quart(0, x + 8), quart(1, x + 12), x += 16;
      if (r & 8) quart(0, x), quart(1, x + 4), x += 8;
      if (r & 4) quart(2, x), x += 4;
      if (r & 2) add(3, 0, x[0]), add(3, 1, x[1]), x += 2;
      if (r & 1) add(2, 0, x[0]);
    }
  } else {
    for (i64 g = n / 8; g > 0; --g)
      for (int k = 0; k < 8; ++k, x += incx) add(k % 4, 0, x[0]);
    for (i64 i = 0; i < n % 8; ++i, x += incx) add(0, 0, x[0]);
  }
  float t[4];
  for (int l = 0; l < 4; ++l) t[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
  return (t[0] + t[1]) + (t[2] + t[3]);
}

}  // namespace

TEST(ZenSasum, MatchesModel) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  sl1t::sweep_vectors(9, [&](fvec& v, i64 n, i64 inc) {
    ASSERT_TRUE(sl1t::same(kolvane_ZEN.sasum_k(n, v.ptr(), inc), zen_asum_model(n, v.ptr(), inc)));
  });
}

TEST(ZenSasum, WorkedOrders) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  // Four values at each address modulo 16: with u = 2^-24, 1 + u rounds
  // back to 1, so which pairs meet first shows in the bits.
  const float u = std::ldexp(1.0f, -24);
  alignas(16) float z[8];
  for (int o = 0; o < 4; ++o) {
    const float vals[4] = {1.0f, u, u, u};
    std::copy(vals, vals + 4, z + o);
    EXPECT_TRUE(sl1t::same(kolvane_ZEN.sasum_k(4, z + o, 1), zen_asum_model(4, z + o, 1)));
  }
  // (|x0| + |x2|) + |x1| for three elements.
  const float three[3] = {1.0f, u, u};
  EXPECT_EQ(kolvane_ZEN.sasum_k(3, three, 1), 1.0f);
  EXPECT_EQ(kolvane_ZEN.sasum_k(3, three, -1), 0.0f);
}

// Through the Level-1 driver: the serial result whatever the thread count.
TEST(ZenSasum, DriverNeverSplits) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_ZEN, "ZEN");
  blas_get_cpu_number();
  const int saved = blas_cpu_number;
  blas_thread_init();
  sl1t::sweep_asum_splits([&](fvec& x, i64 len, int) {
    EXPECT_TRUE(sl1t::same(tesmira::level1::asum<tesmira::prec_s>(&kolvane_ZEN, len, x.ptr(), 1),
                           zen_asum_model(len, x.ptr(), 1)));
  });
  pelk_set_num_threads(saved);
}
