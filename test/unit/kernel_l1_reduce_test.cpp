// The real Level-1 reductions bit for bit against scalar models of their
// partial sums and combination orders, at every path boundary, one row per
// table that binds each template:
// - double: the 256-bit fused sums and dot (reduce::asum_v, sum_v, dot_v on
//   simd::avx2<double>; support/l1_models.h at W = 4) and the float dot in
//   four double lanes (reduce::dsdot_d) of the HASWELL set (HASWELL, ZEN;
//   ZEN's dasum is its own, zen_asum_test.cpp), the norm in extended
//   precision (reduce::nrm2_compute) of every table that binds it and runs
//   here;
// - single: the 256-bit sums and dot of the HASWELL set (sl1::asum_compute_v,
//   reduce::sum_v, sl1::dot_compute_v), the norm in eight double partials
//   (sl1::nrm2), and the float dot in groups of four and its double form
//   (sdot_groups::sdot, sdot_groups::dsdot; PRESCOTT, CORE2, BARCELONA).
// The threaded splits of asum and dot against the sum of the per-part
// models in part order, also when the split is entered from a part that
// already runs on a worker.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/level1/level1.h"
#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/l1_thread.h"
#include "runtime/thread_server.h"
#include "support/l1_models.h"
#include "unit/kernel_l1_rows.h"
#include "unit/kernel_l1_single.h"
#include "unit/kernel_vectors.h"

extern "C" {
double sdsdot_k_PRESCOTT(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
double sdsdot_k_CORE2(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
double sdsdot_k_BARCELONA(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
}

using namespace dl;

namespace {

using tesmira::target_table;

using l1rows::l1_row;
using l1rows::L1Rows;
using l1rows::row_name;
using l1rows::rows_of;

// The 256-bit fused backend's orders (support/l1_models.h at W = 4).
double asum_model(i64 n, const double* x, i64 inc) { return tesmira_test::asum_model(4, n, x, inc); }
double sum_model(i64 n, const double* x, i64 inc) { return tesmira_test::sum_model(4, n, x, inc); }
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return tesmira_test::dot_model(true, 4, n, x, incx, y, incy);
}

// The norm in extended precision (support/l1_models.h).
double nrm2_model(i64 n, const double* x, i64 inc) { return tesmira_test::nrm2_x87_model(n, x, inc); }

// The float dot in double at four double lanes (support/l1_models.h).
double dsdot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  return tesmira_test::dsdot_model(4, n, x, incx, y, incy);
}

std::vector<i64> boundary_sizes() {
  std::vector<i64> s;
  for (i64 n = 0; n <= 34; ++n) s.push_back(n);
  for (i64 n : {47, 48, 63, 64, 65, 100, 254, 255, 256, 257, 258, 259, 260, 263, 264,
                300, 511, 512, 513, 515, 520, 777, 1031})
    s.push_back(n);
  return s;
}

// Mostly random values; sometimes a NaN or an infinity somewhere.
void fill_mixed(strided& v, rng& r, int kind) {
  fill_random(v, r);
  if (v.n() == 0 || kind == 0) return;
  const double special = kind == 1 ? kNaN : kind == 2 ? kInf : -kInf;
  v[r.below(int(v.n()))] = special;
}

// Calls check(v, n, inc) for every boundary size, increment 1, 2, 0, -1
// and -3, offset 0 to 3 doubles, random data or one NaN or infinity, under
// a trace that names them; stops at a fatal failure.
template <class Check> void sweep_one_vector(std::uint64_t seed, Check check) {
  rng r(seed);
  for (i64 n : boundary_sizes())
    for (i64 inc : {1, 2, 0, -1, -3})
      for (int offset : {0, 1, 2, 3})
        for (int kind : {0, 0, 1, 2, 3}) {
          strided v(n, inc, offset);
          fill_mixed(v, r, kind);
          SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset "
                                          << offset << " kind " << kind);
          check(v, n, inc);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// ---- double: the 256-bit sums and dot ---------------------------------------

// The tables of the HASWELL set's double reductions; `shared_asum`: its
// dasum is the set's (ZEN's is its own).
struct dreduce_row {
  const char* name;
  const target_table* t;
  bool shared_asum;
};

void PrintTo(const dreduce_row& r, std::ostream* os) { *os << r.name; }

class DReduce256 : public l1rows::row_test<dreduce_row> {
 protected:
  const target_table& table() const { return *GetParam().t; }
};

INSTANTIATE_TEST_SUITE_P(Tables, DReduce256,
                         ::testing::Values(dreduce_row{"HASWELL", &kolvane_HASWELL, true},
                                           dreduce_row{"ZEN", &kolvane_ZEN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(DReduce256, OneVectorReductionsMatchModels) {
  const auto& t = table();
  sweep_one_vector(3, [&](strided& v, i64 n, i64 inc) {
    if (GetParam().shared_asum)
      ASSERT_TRUE(same(t.dasum_k(n, v.ptr(), inc), asum_model(n, v.ptr(), inc)));
    ASSERT_TRUE(same(t.dsum_k(n, v.ptr(), inc), sum_model(n, v.ptr(), inc)));
  });
}

TEST_P(DReduce256, DotMatchesModel) {
  const auto& t = table();
  rng r(4);
  const std::pair<i64, i64> incs[] = {{1, 1}, {1, 2}, {2, 1}, {0, 1}, {1, 0},
                                      {-1, 1}, {-2, -3}, {3, -1}};
  for (i64 n : boundary_sizes())
    for (auto [ix, iy] : incs)
      for (int offset : {0, 1, 3})
        for (int kind : {0, 0, 1, 2}) {
          strided x(n, ix, offset), y(n, iy, (offset + 1) % 4);
          fill_mixed(x, r, kind);
          fill_random(y, r);
          SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                          << " offset " << offset << " kind " << kind);
          ASSERT_TRUE(same(t.ddot_k(n, x.ptr(), ix, y.ptr(), iy),
                           dot_model(n, x.ptr(), ix, y.ptr(), iy)));
        }
}

TEST_P(DReduce256, FloatDotAccumulatedInDoubleMatchesModel) {
  const auto& t = table();
  rng r(8);
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {0, 1}, {-1, -1}};
  for (i64 n : {0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 97, 200})
    for (auto [ix, iy] : incs)
      for (int offset : {0, 1, 5}) {
        const i64 sx = n ? (n - 1) * (ix < 0 ? -ix : ix) + 1 : 1;
        const i64 sy = n ? (n - 1) * (iy < 0 ? -iy : iy) + 1 : 1;
        std::vector<float> xs(sx + 8), ys(sy + 8);
        for (float& f : xs) f = float(r.value());
        for (float& f : ys) f = float(r.value());
        const float* x = xs.data() + offset + (ix < 0 ? sx - 1 : 0);
        const float* y = ys.data() + offset + (iy < 0 ? sy - 1 : 0);
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy);
        ASSERT_TRUE(same(t.dsdot_k(n, x, ix, y, iy), dsdot_model(n, x, ix, y, iy)));
      }
  // Every product and partial sum is kept in double.
  std::vector<float> x(33, 1.0f), y(33, 1.0f);
  x[0] = 16777216.0f;  // 2^24: adding 1.0f in float would be lost
  EXPECT_EQ(t.dsdot_k(33, x.data(), 1, y.data(), 1), 16777216.0 + 32.0);
}

TEST_P(DReduce256, WorkedExamples) {
  const auto& t = table();
  const double v1[] = {3.0, 4.0};
  const double v2[] = {-1.5, 2.5};
  EXPECT_EQ(t.dasum_k(2, v2, 1), 4.0);
  EXPECT_EQ(t.dsum_k(2, v2, 1), 1.0);
  EXPECT_EQ(t.dasum_k(2, v2, 0), 0.0);
  EXPECT_EQ(t.dsum_k(2, v2, -1), 0.0);
  EXPECT_EQ(t.ddot_k(2, v2, 0, v1, 1), -1.5 * 3.0 + -1.5 * 4.0);

  // n = 17, unit increments: the fused 16-element result plus the rounded
  // seventeenth product.
  rng r(17);
  strided x(17, 1), y(17, 1);
  fill_random(x, r);
  fill_random(y, r);
  const double k16 = t.ddot_k(16, x.ptr(), 1, y.ptr(), 1);
  EXPECT_TRUE(same(t.ddot_k(17, x.ptr(), 1, y.ptr(), 1), k16 + x[16] * y[16]));
}

// ---- double: the norm in extended precision ---------------------------------

namespace {

using DNorm2 = L1Rows;

INSTANTIATE_TEST_SUITE_P(Tables, DNorm2,
                         ::testing::ValuesIn(rows_of({"HASWELL", "ZEN", "CORE2", "NEHALEM",
                                                      "BARCELONA", "SANDYBRIDGE", "PILEDRIVER", "STEAMROLLER",
                                                      "EXCAVATOR", "BULLDOZER", "SKYLAKEX",
                                                      "COOPERLAKE", "SAPPHIRERAPIDS"})),
                         row_name);

}  // namespace

TEST_P(DNorm2, MatchesModel) {
  const auto& t = table();
  sweep_one_vector(3, [&](strided& v, i64 n, i64 inc) {
    ASSERT_TRUE(same(t.dnrm2_k(n, v.ptr(), inc), nrm2_model(n, v.ptr(), inc)));
  });
}

TEST_P(DNorm2, WorkedExamples) {
  const auto& t = table();
  const double v1[] = {3.0, 4.0};
  EXPECT_EQ(t.dnrm2_k(2, v1, 1), 5.0);
  const double big[] = {1e300, 1e300}, tiny[] = {1e-300, 1e-300};
  EXPECT_NEAR(t.dnrm2_k(2, big, 1) / 1e300, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(t.dnrm2_k(2, tiny, 1) / 1e-300, std::sqrt(2.0), 1e-15);
  const double sub[] = {4.9406564584124654e-324, 4.9406564584124654e-324};
  EXPECT_GT(t.dnrm2_k(2, sub, 1), 0.0);
  EXPECT_EQ(t.dnrm2_k(2, v1 + 1, -1), 5.0);  // walks to lower addresses
  EXPECT_EQ(t.dnrm2_k(2, v1, 0), 0.0);
  const double big4[] = {1e308, 1e308, 1e308, 1e308};
  EXPECT_EQ(t.dnrm2_k(3, big4, 1), 1.7320508075688772e308);
  EXPECT_EQ(t.dnrm2_k(4, big4, 1), kInf);  // only the norm itself overflows

  // Values whose norm's last bit depends on the accumulator each square
  // goes to and on the order the four are combined in.
  const double order[] = {0x1.85db44cfecbacp-9, 0x1.ca773344d2a13p-20, 0x1.b44b02c59adfp+6,
                          0x1.b254f84d46d42p-2, 0x1.155ca555031e6p-8, 0x1.49ec3cbab9c5dp+17,
                          0x1.65b58e6e844d2p+16, 0x1.06625d697c473p+7, 0x1.73625bf92cb73p+5};
  EXPECT_EQ(t.dnrm2_k(9, order, 1), 0x1.7748b9ac980efp+17);
}

// ---- double: threaded splits ------------------------------------------------

namespace {

double threaded_dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy,
                          int parts) {
  return split_sum<double>(n, parts, [&](i64 first, i64 w) {
    return dot_model(w, x + first * incx, incx, y + first * incy, incy);
  });
}

class DReduce256Threaded : public threads_fixture, public ::testing::WithParamInterface<l1_row> {
 protected:
  void SetUp() override {
    threads_fixture::SetUp();
    SKIP_UNLESS_TABLE_RUNS(l1rows::target_of(GetParam().name), GetParam().name);
  }
  const target_table& table() const { return *GetParam().t; }
};
// The tables whose dasum is the shared one and splits.
using DAsum256Threaded = DReduce256Threaded;

INSTANTIATE_TEST_SUITE_P(Tables, DReduce256Threaded,
                         ::testing::Values(l1_row{"HASWELL", &kolvane_HASWELL},
                                           l1_row{"ZEN", &kolvane_ZEN}),
                         row_name);
INSTANTIATE_TEST_SUITE_P(Tables, DAsum256Threaded,
                         ::testing::Values(l1_row{"HASWELL", &kolvane_HASWELL}), row_name);

}  // namespace

TEST_P(DAsum256Threaded, AsumAddsPartsInOrder) {
  const auto& t = table();
  rng r(21);
  const i64 n = 730001;
  strided x(n, 1, 1), x2(n / 2 + 1, 2, 0);
  fill_random(x, r);
  fill_random(x2, r);
  for (int threads : {1, 2, 3, 4, 7, 16}) {
    pelk_set_num_threads(threads);
    for (i64 len : {i64(100000), i64(100001), i64(200000), i64(399999), n}) {
      const int parts = int(std::min<i64>(threads, len / 100000));
      const double want = split_sum<double>(
          len, parts, [&](i64 first, i64 w) { return asum_model(w, x.ptr() + first, 1); });
      SCOPED_TRACE(testing::Message() << "threads " << threads << " n " << len);
      EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_d>(&t, len, x.ptr(), 1), want));
    }
    // A strided vector splits the same way.
    const i64 len = x2.n();
    const int parts = int(std::min<i64>(threads, len / 100000));
    const double want = split_sum<double>(
        len, parts, [&](i64 first, i64 w) { return asum_model(w, x2.ptr() + first * 2, 2); });
    EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_d>(&t, len, x2.ptr(), 2), want));
  }
}

TEST_P(DReduce256Threaded, DotAddsPartsInOrder) {
  const auto& t = table();
  rng r(22);
  const i64 n = 20000;
  const std::pair<i64, i64> incs[] = {{1, 1}, {-1, 1}, {2, -3}, {1, 0}, {0, 2}};
  for (int threads : {1, 2, 3, 4, 5, 16})
    for (auto [ix, iy] : incs)
      for (i64 len : {i64(10000), i64(10001), n}) {
        pelk_set_num_threads(threads);
        strided x(len, ix, 1), y(len, iy, 2);
        fill_random(x, r);
        fill_random(y, r);
        const bool split = threads > 1 && len > 10000 && ix != 0 && iy != 0;
        const double want =
            split ? threaded_dot_model(len, x.ptr(), ix, y.ptr(), iy, threads)
                  : dot_model(len, x.ptr(), ix, y.ptr(), iy);
        SCOPED_TRACE(testing::Message() << "threads " << threads << " incs " << ix << ","
                                        << iy << " n " << len);
        EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&t, len, x.ptr(), ix, y.ptr(), iy), want));
      }
}

namespace {

struct nested_job {
  const target_table* t;
  const double* x;
  const double* y;
  i64 n;
  std::atomic<int> done{0};
};
nested_job* g_nested = nullptr;

// A part of an outer split: runs a long dot product, which splits again.
int nested_part(tesmira::driver_args* args) {
  double* out = static_cast<double*>(args->a);
  for (i64 i = 0; i < args->m; ++i)
    out[i] = tesmira::level1::dot<tesmira::prec_d>(g_nested->t, g_nested->n, g_nested->x, 1,
                                                 g_nested->y, 1);
  g_nested->done.fetch_add(1);
  return 0;
}

}  // namespace

// A long dot product entered from parts that already run on workers splits
// again and completes with the same part-order result.
TEST_P(DReduce256Threaded, NestedSplitCompletes) {
  rng r(23);
  const i64 n = 60000;
  strided x(n, 1), y(n, 1);
  fill_random(x, r);
  fill_random(y, r);
  for (int threads : {2, 4, 16}) {
    pelk_set_num_threads(threads);
    nested_job job{&table(), x.ptr(), y.ptr(), n};
    g_nested = &job;
    std::vector<double> out(threads, 0.0);
    double unused = 0.0;
    blas_level1_thread(tesmira::mode_thread_call | tesmira::mode_double, threads, 0, 0,
                       &unused, out.data(), 1, nullptr, 0, nullptr, 0,
                       reinterpret_cast<void*>(&nested_part), threads);
    EXPECT_EQ(job.done.load(), threads);
    const double want = threaded_dot_model(n, x.ptr(), 1, y.ptr(), 1, threads);
    for (int i = 0; i < threads; ++i) EXPECT_TRUE(same(out[i], want)) << "part " << i;
    g_nested = nullptr;
  }
}

// ---- single: the 256-bit sums and dot, the norm -----------------------------

namespace {

using sl1t::fvec;

float snrm2_model(i64 n, const float* x, i64 incx) {
  using sl1t::off;
  if (n <= 0 || incx == 0) return 0.0f;
  double p[8] = {};
  auto add = [&](int k, float e) { p[k] = p[k] + double(e) * double(e); };
  if (incx == 1) {
    i64 r = n;
    if (off(x, 8)) add(6, x[0]), ++x, --r;
    for (; r >= 8; r -= 8, x += 8)
      for (int k = 0; k < 8; ++k) add(k, x[k]);
    if (r & 4) add(0, x[0]), add(1, x[1]), add(2, x[2]), add(3, x[3]), x += 4;
    if (r & 2) add(4, x[0]), add(5, x[1]), x += 2;
    if (r & 1) add(6, x[0]);
  } else {
    i64 g = n / 8;
    for (; g > 0; --g)
      for (int k = 0; k < 8; ++k, x += incx) add(2 * (k % 4), x[0]);
    if (n & 4)
      for (int k = 0; k < 4; ++k, x += incx) add(2 * k, x[0]);
    if (n & 2) add(2, x[0]), add(4, x[incx]), x += 2 * incx;
    if (n & 1) add(6, x[0]);
  }
  const double lo = (p[0] + p[2]) + (p[4] + p[6]), hi = (p[1] + p[3]) + (p[5] + p[7]);
  return float(std::sqrt(lo + hi));
}

float sabs(float v) { return v > 0 ? v : -v; }

// sl1::asum_compute_v on eight float lanes.
float sasum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float s = 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + sabs(x[i * incx]);
    return s;
  }
  if (n >= 256) {
    const i64 h = ((32 - i64(reinterpret_cast<std::uintptr_t>(x) % 32)) / 4) % 8;
    for (i64 i = 0; i < h; ++i) s = s + sabs(x[i]);
    n -= h, x += h;
  }
  i64 i = 0;
  if (n >= 256) {
    float a[4][8] = {};
    for (; i < (n & ~i64(255)); i += 32)
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 8; ++l) a[k][l] = a[k][l] + std::fabs(x[i + 8 * k + l]);
    float u[4];
    for (int l = 0; l < 4; ++l) {
      auto b = [&](int j) { return ((a[0][j] + a[1][j]) + a[2][j]) + a[3][j]; };
      u[l] = b(l + 4) + b(l);
    }
    s = s + ((u[0] + u[1]) + (u[2] + u[3]));
  }
  if (i < (n & ~i64(7))) {
    float c[2][4] = {};
    for (; i < (n & ~i64(7)); i += 8)
      for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 4; ++l) c[k][l] = c[k][l] + std::fabs(x[i + 4 * k + l]);
    float cc[4];
    for (int l = 0; l < 4; ++l) cc[l] = c[0][l] + c[1][l];
    s = ((cc[0] + cc[1]) + (cc[2] + cc[3])) + s;
  }
  for (; i < n; ++i) s = s + sabs(x[i]);
  return s;
}

// The tables of the HASWELL set's single reductions; `shared_asum`: its
// sasum is the set's (ZEN's is its own).
using SReduce256 = DReduce256;

INSTANTIATE_TEST_SUITE_P(Tables, SReduce256,
                         ::testing::Values(dreduce_row{"HASWELL", &kolvane_HASWELL, true},
                                           dreduce_row{"ZEN", &kolvane_ZEN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(SReduce256, SumsAndDotMatchModels) {
  const auto& t = table();
  dl::rng r(9);
  for (i64 inc : {1, 2, 3, -1, 0})
    for (int offset : {0, 1, 2, 3, 5, 7})
      for (i64 n : sl1t::lengths())
        for (bool specials : {false, true}) {
          fvec v(n, inc, offset), w(n, inc == 0 ? 1 : inc, (offset + 3) % 8);
          sl1t::fill(v, r, specials);
          sl1t::fill(w, r, specials);
          SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset "
                                          << offset << " specials " << specials);
          if (GetParam().shared_asum)
            ASSERT_TRUE(sl1t::same(t.sasum_k(n, v.ptr(), inc), sasum_model(n, v.ptr(), inc)));
          ASSERT_TRUE(sl1t::same(t.ssum_k(n, v.ptr(), inc),
                                 tesmira_test::sum_model(8, n, v.ptr(), inc)));
          ASSERT_TRUE(sl1t::same(t.sdot_k(n, v.ptr(), inc, w.ptr(), w.inc_),
                                 tesmira_test::sdot_model(true, 8, n, v.ptr(), inc, w.ptr(), w.inc_)));
        }
}

namespace {

using SNorm2 = L1Rows;

INSTANTIATE_TEST_SUITE_P(Tables, SNorm2,
                         ::testing::ValuesIn(rows_of({"HASWELL", "ZEN", "PRESCOTT", "CORE2",
                                                      "NEHALEM", "BARCELONA", "SANDYBRIDGE",
                                                      "BULLDOZER", "PILEDRIVER", "STEAMROLLER",
                                                      "EXCAVATOR", "SKYLAKEX", "COOPERLAKE",
                                                      "SAPPHIRERAPIDS"})),
                         row_name);

}  // namespace

TEST_P(SNorm2, MatchesModel) {
  const auto& t = table();
  sl1t::sweep_vectors(9, [&](fvec& v, i64 n, i64 inc) {
    ASSERT_TRUE(sl1t::same(t.snrm2_k(n, v.ptr(), inc), snrm2_model(n, v.ptr(), inc)));
  });
}

TEST_P(SNorm2, WorkedCases) {
  const auto& t = table();
  alignas(32) float x[8] = {3.0f, 4.0f};
  EXPECT_EQ(t.snrm2_k(2, x, 1), 5.0f);
  EXPECT_EQ(t.snrm2_k(2, x + 1, 0), 0.0f);
  const float big = std::numeric_limits<float>::max();
  float two_big[2] = {big, big}, big_one[2] = {big, 1.0f};
  EXPECT_EQ(t.snrm2_k(2, two_big, 1), sl1t::kInff);
  EXPECT_EQ(t.snrm2_k(2, big_one, 1), big);
}

// The threaded sasum adds the float part sums in part order, parts of near
// equal length (wider first), one per 100000 elements at most.
TEST_P(DAsum256Threaded, SingleAsumAddsPartsInOrder) {
  const auto& t = table();
  sl1t::sweep_asum_splits([&](fvec& x, i64 len, int threads) {
    const int parts = int(std::min<i64>(threads, len / 100000));
    const float want = split_sum<float>(
        len, parts, [&](i64 first, i64 w) { return sasum_model(w, x.ptr() + first, 1); });
    EXPECT_TRUE(sl1t::same(tesmira::level1::asum<tesmira::prec_s>(&t, len, x.ptr(), 1), want));
  });
}

// ---- single: the float dot in groups of four and its double form ------------

namespace {

// A table binding sdot_groups::sdot and sdot_groups::dsdot, and the second
// export of its dsdot.
struct groups_row {
  const char* name;
  const target_table* t;
  double (*sdsdot)(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
};

void PrintTo(const groups_row& r, std::ostream* os) { *os << r.name; }

class SDotGroups : public l1rows::row_test<groups_row> {};

INSTANTIATE_TEST_SUITE_P(Tables, SDotGroups,
                         ::testing::Values(groups_row{"PRESCOTT", &kolvane_PRESCOTT, sdsdot_k_PRESCOTT},
                                           groups_row{"CORE2", &kolvane_CORE2, sdsdot_k_CORE2},
                                           groups_row{"BARCELONA", &kolvane_BARCELONA,
                                                      sdsdot_k_BARCELONA}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The float dot product: the plain sum's order of support/l1_models.h over
// rounded products; the float dot in double: groups of four summed then
// added, the rest singly (support/l1_models.h at w = 0).
TEST_P(SDotGroups, DotProductsFollowTheirOrders) {
  const target_table& pr = *GetParam().t;
  tesmira_test::lcg g{5};
  for (i64 n : {0, 1, 2, 3, 4, 5, 15, 16, 17, 19, 20, 31, 32, 33, 40, 100, 257})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-1, 2}})
      for (int off : {0, 1, 3}) {
        const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
        std::vector<float> xs(n * ax + 4), ys(n * ay + 4);
        for (float& v : xs) v = g.next<float>();
        for (float& v : ys) v = g.next<float>();
        const float* x = xs.data() + off + (incx < 0 && n > 0 ? (n - 1) * ax : 0);
        const float* y = ys.data() + (incy < 0 && n > 0 ? (n - 1) * ay : 0);
        const float want = tesmira_test::dot_groups_model<float>(4, n, x, incx, y, incy);
        EXPECT_TRUE(sl1t::same(pr.sdot_k(n, x, incx, y, incy), want)) << "sdot " << n << " " << incx;
        const double d = tesmira_test::dsdot_model(0, n, x, incx, y, incy);
        const double got = pr.dsdot_k(n, x, incx, y, incy);
        EXPECT_EQ(tesmira_test::bits(got), tesmira_test::bits(d)) << "dsdot " << n << " " << incx;
        EXPECT_EQ(tesmira_test::bits(GetParam().sdsdot(n, x, incx, y, incy)), tesmira_test::bits(d));
      }
  // The double sum keeps what the float product loses.
  const float v[2] = {16777215.0f, 1.0f};
  EXPECT_EQ(pr.dsdot_k(2, v, 1, v, 1), 16777215.0 * 16777215.0 + 1.0);
  EXPECT_EQ(pr.sdot_k(2, v, 1, v, 1), float(16777215.0 * 16777215.0));
}
