// Reductions of the HASWELL double block (asum, sum, dot, nrm2, dsdot)
// bit for bit against scalar models of their partial sums and combination
// orders, at every path boundary; the threaded splits of asum and dot
// against the sum of the per-part models in part order, also when the split
// is entered from a part that already runs on a worker.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/level1/level1.h"
#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/l1_thread.h"
#include "runtime/thread_server.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

// The 256-bit fused backend's orders (support/l1_models.h at W = 4).
double asum_model(i64 n, const double* x, i64 inc) { return tesmira_test::asum_model(4, n, x, inc); }
double sum_model(i64 n, const double* x, i64 inc) { return tesmira_test::sum_model(4, n, x, inc); }
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return tesmira_test::dot_model(true, 4, n, x, incx, y, incy);
}

// The squares are gathered in four partial sums, so both the spread over them and the order of
// adding them up can decide the last bit of the result. With the 80-bit long double of x86 a
// square such as 1e600 still fits, so no scaling step is needed.
double nrm2_model(i64 n, const double* x, i64 inc) {
  if (n <= 0 || inc == 0) return 0.0;
  long double a[4] = {0.0L, 0.0L, 0.0L, 0.0L};
  const i64 n8 = n / 8 * 8;
  for (i64 i = 0; i < n; ++i) {
    const long double v = x[i * inc];
    // Full groups of eight go round the four sums; the leftover elements all go to a[0]. For n =
    // 11, n8 is 8, so a[0] takes elements 0, 4, 8, 9 and 10 and a[1] takes 1 and 5.
    const int k = i < n8 ? int(i % 4) : 0;
    a[k] = a[k] + v * v;
  }
  return double(std::sqrt(((a[0] + a[2]) + a[1]) + a[3]));
}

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

}  // namespace

TEST(HaswellDReduce, OneVectorReductionsMatchModels) {
  const auto& t = hw();
  rng r(3);
  for (i64 n : boundary_sizes())
    for (i64 inc : {1, 2, 0, -1, -3})
      for (int offset : {0, 1, 2, 3})
        for (int kind : {0, 0, 1, 2, 3}) {
          // Kind 0 appears twice in the list, so every shape is tried on two sets of plain
          // numbers, because r moves on between fills.
          strided v(n, inc, offset);
          fill_mixed(v, r, kind);
          SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset "
                                          << offset << " kind " << kind);
          ASSERT_TRUE(same(t.dasum_k(n, v.ptr(), inc), asum_model(n, v.ptr(), inc)));
          ASSERT_TRUE(same(t.dsum_k(n, v.ptr(), inc), sum_model(n, v.ptr(), inc)));
          ASSERT_TRUE(same(t.dnrm2_k(n, v.ptr(), inc), nrm2_model(n, v.ptr(), inc)));
        }
}

TEST(HaswellDReduce, DotMatchesModel) {
  const auto& t = hw();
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

TEST(HaswellDReduce, FloatDotAccumulatedInDoubleMatchesModel) {
  const auto& t = hw();
  rng r(8);
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {0, 1}, {-1, -1}};
  for (i64 n : {0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 97, 200})
    for (auto [ix, iy] : incs)
      for (int offset : {0, 1, 5}) {
        // Floats needed to hold n elements at this step: n = 33 with ix = 2 gives 65. An empty
        // vector still counts as 1, which keeps the size positive, and an increment of 0 needs
        // just one element.
        const i64 sx = n ? (n - 1) * (ix < 0 ? -ix : ix) + 1 : 1;
        const i64 sy = n ? (n - 1) * (iy < 0 ? -iy : iy) + 1 : 1;
        std::vector<float> xs(sx + 8), ys(sy + 8);
        for (float& f : xs) f = float(r.value());
        for (float& f : ys) f = float(r.value());
        // With a negative increment x must point at the highest element used, because element i is
        // read at x[i * ix]. For n = 3 and ix = -1 that is offset + 2, then offset + 1 and offset.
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

TEST(HaswellDReduce, WorkedExamples) {
  const auto& t = hw();
  const double v1[] = {3.0, 4.0};
  EXPECT_EQ(t.dnrm2_k(2, v1, 1), 5.0);
  const double big[] = {1e300, 1e300}, tiny[] = {1e-300, 1e-300};
  // The squares 1e600 and 1e-600 lie outside the range of double, so a plain double sum of squares
  // would give infinity or 0. Dividing by the scale first turns the tolerance into a relative one.
  EXPECT_NEAR(t.dnrm2_k(2, big, 1) / 1e300, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(t.dnrm2_k(2, tiny, 1) / 1e-300, std::sqrt(2.0), 1e-15);
  const double sub[] = {4.9406564584124654e-324, 4.9406564584124654e-324};
  EXPECT_GT(t.dnrm2_k(2, sub, 1), 0.0);
  EXPECT_EQ(t.dnrm2_k(2, v1 + 1, -1), 5.0);  // walks to lower addresses
  EXPECT_EQ(t.dnrm2_k(2, v1, 0), 0.0);
  const double big4[] = {1e308, 1e308, 1e308, 1e308};
  // The norm of three elements is about 1.73e308, still below the double maximum of about
  // 1.80e308; with four elements it is 2e308 and becomes infinity.
  EXPECT_EQ(t.dnrm2_k(3, big4, 1), 1.7320508075688772e308);
  EXPECT_EQ(t.dnrm2_k(4, big4, 1), kInf);  // only the norm itself overflows

  // Values whose norm's last bit depends on the accumulator each square
  // goes to and on the order the four are combined in.
  const double order[] = {0x1.85db44cfecbacp-9, 0x1.ca773344d2a13p-20, 0x1.b44b02c59adfp+6,
                          0x1.b254f84d46d42p-2, 0x1.155ca555031e6p-8, 0x1.49ec3cbab9c5dp+17,
                          0x1.65b58e6e844d2p+16, 0x1.06625d697c473p+7, 0x1.73625bf92cb73p+5};
  EXPECT_EQ(t.dnrm2_k(9, order, 1), 0x1.7748b9ac980efp+17);

  const double v2[] = {-1.5, 2.5};
  EXPECT_EQ(t.dasum_k(2, v2, 1), 4.0);
  EXPECT_EQ(t.dsum_k(2, v2, 1), 1.0);
  // asum with increment 0 and sum with increment -1 return 0, whereas the dot product below still
  // uses v2[0] for each term: -4.5 - 6.0 = -10.5.
  EXPECT_EQ(t.dasum_k(2, v2, 0), 0.0);
  EXPECT_EQ(t.dsum_k(2, v2, -1), 0.0);
  EXPECT_EQ(t.ddot_k(2, v2, 0, v1, 1), -1.5 * 3.0 + -1.5 * 4.0);

  // n = 17, unit increments: the fused 16-element result plus the rounded
  // seventeenth product.
  rng r(17);
  strided x(17, 1), y(17, 1);
  fill_random(x, r);
  fill_random(y, r);
  // The 16-element result of the kernel itself is the starting value, so this checks the tail step
  // on its own, whatever dot_model says.
  const double k16 = t.ddot_k(16, x.ptr(), 1, y.ptr(), 1);
  EXPECT_TRUE(same(t.ddot_k(17, x.ptr(), 1, y.ptr(), 1), k16 + x[16] * y[16]));
}

// ---- threaded splits --------------------------------------------------------

namespace {

// Near-equal consecutive parts, wider first.
std::vector<i64> part_widths(i64 n, int parts) {
  std::vector<i64> w;
  i64 rest = n;
  for (int p = parts; p > 0; --p) {
    // The share is what is left divided by the parts still to come, rounded up. For n = 10 and 4
    // parts the widths are 3, 3, 2, 2; the last part divides by 1 and so takes the whole rest,
    // which makes the widths add up to n.
    const i64 width = (rest + p - 1) / p;
    w.push_back(width);
    rest -= width;
  }
  return w;
}

double threaded_dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy,
                          int parts) {
  double s = 0.0;
  i64 start = 0;
  for (i64 w : part_widths(n, parts)) {
    // Each part starts at its own first element, start * inc away, which also holds for negative
    // increments because the pointer marks element 0. Parts are added from the first up, since
    // another order could round differently.
    s = s + dot_model(w, x + start * incx, incx, y + start * incy, incy);
    start += w;
  }
  return s;
}

using HaswellDReduceThreaded = threads_fixture;

}  // namespace

TEST_F(HaswellDReduceThreaded, AsumAddsPartsInOrder) {
  const auto& t = hw();
  rng r(21);
  const i64 n = 730001;
  strided x(n, 1, 1), x2(n / 2 + 1, 2, 0);
  fill_random(x, r);
  fill_random(x2, r);
  for (int threads : {1, 2, 3, 4, 7, 16}) {
    pelk_set_num_threads(threads);
    for (i64 len : {i64(100000), i64(100001), i64(200000), i64(399999), n}) {
      // A part gets at least 100000 elements, so the length can limit the split more than the
      // thread count: 16 threads and 399999 elements give 3 parts, and 100001 elements give 1.
      const int parts = int(std::min<i64>(threads, len / 100000));
      double want = 0.0;
      if (parts <= 1) {
        want = asum_model(len, x.ptr(), 1);
      } else {
        i64 start = 0;
        for (i64 w : part_widths(len, parts)) {
          want = want + asum_model(w, x.ptr() + start, 1);
          start += w;
        }
      }
      SCOPED_TRACE(testing::Message() << "threads " << threads << " n " << len);
      EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_d>(&t, len, x.ptr(), 1), want));
    }
    // A strided vector splits the same way.
    const i64 len = x2.n();
    const int parts = int(std::min<i64>(threads, len / 100000));
    double want = 0.0;
    i64 start = 0;
    for (i64 w : part_widths(len, parts > 1 ? parts : 1)) {
      want = want + asum_model(w, x2.ptr() + start * 2, 2);
      start += w;
    }
    EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_d>(&t, len, x2.ptr(), 2), parts > 1 ? want : asum_model(len, x2.ptr(), 2)));
  }
}

TEST_F(HaswellDReduceThreaded, DotAddsPartsInOrder) {
  const auto& t = hw();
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
        // Dot splits from 10001 elements on, and a zero increment keeps it serial. The part count
        // is then the thread count itself, without a minimum width as in asum: 16 threads on 10001
        // elements give one part of 626 and fifteen of 625.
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

// Input shared by the outer parts, which read x and y at the same time and write only done. The
// counter is atomic because parts may finish on different threads at once.
struct nested_job {
  const double* x;
  const double* y;
  i64 n;
  std::atomic<int> done{0};
};
// nested_part is handed only driver_args, so the input reaches it through this pointer, which must
// be set before the outer split starts.
nested_job* g_nested = nullptr;

// A part of an outer split: runs a long dot product, which splits again.
int nested_part(tesmira::driver_args* args) {
  double* out = static_cast<double*>(args->a);
  for (i64 i = 0; i < args->m; ++i)
    out[i] = tesmira::level1::dot<tesmira::prec_d>(&kolvane_HASWELL, g_nested->n, g_nested->x, 1,
                                                 g_nested->y, 1);
  g_nested->done.fetch_add(1);
  return 0;
}

}  // namespace

// A long dot product entered from parts that already run on workers splits
// again and completes with the same part-order result.
TEST_F(HaswellDReduceThreaded, NestedSplitCompletes) {
  rng r(23);
  const i64 n = 60000;
  strided x(n, 1), y(n, 1);
  fill_random(x, r);
  fill_random(y, r);
  for (int threads : {2, 4, 16}) {
    pelk_set_num_threads(threads);
    nested_job job{x.ptr(), y.ptr(), n};
    g_nested = &job;
    std::vector<double> out(threads, 0.0);
    double unused = 0.0;
    // The outer split runs over the slots of out in as many parts as there are slots, so each part
    // fills one. The call has to return before job and out go out of scope, since the parts use
    // both.
    blas_level1_thread(tesmira::mode_thread_call | tesmira::mode_double, threads, 0, 0,
                       &unused, out.data(), 1, nullptr, 0, nullptr, 0,
                       reinterpret_cast<void*>(&nested_part), threads);
    EXPECT_EQ(job.done.load(), threads);
    // Each part computes the same product, so one expected value serves every slot. 60000 is above
    // the 10000 limit, so the inner call splits as well.
    const double want = threaded_dot_model(n, x.ptr(), 1, y.ptr(), 1, threads);
    for (int i = 0; i < threads; ++i) EXPECT_TRUE(same(out[i], want)) << "part " << i;
    g_nested = nullptr;
  }
}
