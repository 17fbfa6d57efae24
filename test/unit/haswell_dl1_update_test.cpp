// Vector updates of the HASWELL double block (axpy, axpby, copy, swap,
// rot, scal) bit for bit against scalar models: the fused or rounded
// operation of each path, the sequential meaning of zero increments, the
// special values of the zero tests, and no write outside the logical
// elements. The split rotation equals the serial one.
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/counts.h"
#include "runtime/thread_server.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

void axpy_model(i64 n, double alpha, strided& x, strided& y) {
  const bool unit = x.inc() == 1 && y.inc() == 1;
  for (i64 i = 0; i < n; ++i)
    y[i] = unit ? std::fma(alpha, x[i], y[i]) : alpha * x[i] + y[i];
}

void axpby_model(i64 n, double alpha, strided& x, double beta, strided& y) {
  for (i64 i = 0; i < n; ++i) {
    if (beta == 0.0)
      y[i] = alpha == 0.0 ? 0.0 : alpha * x[i];
    else
      y[i] = alpha == 0.0 ? beta * y[i] : alpha * x[i] + beta * y[i];
  }
}

void rot_model(i64 n, strided& x, strided& y, double c, double s) {
  for (i64 i = 0; i < n; ++i) {
    const double xv = x[i], yv = y[i];
    x[i] = std::fma(c, xv, s * yv);
    y[i] = std::fma(c, yv, -(s * xv));
  }
}

void scal_model(i64 n, double alpha, strided& x, i64 flag) {
  if (alpha == 0.0 && flag != 1) {
    for (i64 i = 0; i < n; ++i) x[i] = 0.0;
    return;
  }
  // Groups of eight are read completely before they are written.
  const i64 n8 = x.inc() == 1 ? 0 : n / 8 * 8;
  for (i64 i = 0; i < n8; i += 8) {
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = x[i + j];
    for (int j = 0; j < 8; ++j) x[i + j] = alpha * v[j];
  }
  for (i64 i = n8; i < n; ++i) x[i] = alpha * x[i];
}

struct pair_of {
  strided x, y;
  pair_of(i64 n, i64 ix, i64 iy, int ox, int oy, rng& r)
      : x(n, ix, ox), y(n, iy, oy) {
    fill_random(x, r);
    fill_random(y, r);
  }
};

const i64 kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 19, 20, 31, 32, 33, 35, 47, 64, 100};
const std::pair<i64, i64> kIncs[] = {{1, 1}, {2, 1}, {1, 2}, {-1, 1}, {1, -3},
                                     {-2, -1}, {0, 1}, {1, 0}, {0, 0}};

// Runs `op` on the kernel's copy and `model` on the model's copy of the
// same data, for every size, increment pair and pair of alignments, and
// compares both vectors and the canaries.
template <class Op, class Model>
void for_all_pairs(std::uint64_t seed, Op op, Model model) {
  rng r(seed);
  for (i64 n : kSizes)
    for (auto [ix, iy] : kIncs)
      for (auto [ox, oy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{3, 2}}) {
        rng r1 = r, r2 = r;
        pair_of got(n, ix, iy, ox, oy, r1), want(n, ix, iy, ox, oy, r2);
        r = r1;
        op(n, got.x, got.y);
        model(n, want.x, want.y);
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                        << " offsets " << ox << "," << oy);
        ASSERT_TRUE(same_vec(got.x.values().data(), want.x.values().data(), n)) << "x";
        ASSERT_TRUE(same_vec(got.y.values().data(), want.y.values().data(), n)) << "y";
        ASSERT_TRUE(got.x.canaries_intact() && got.y.canaries_intact());
      }
}

}  // namespace

TEST(HaswellDUpdate, AxpyFusesOnlyInUnitBlocksOf16) {
  for (double alpha : {1.7320508075688772, -0.5, 0.0}) {
    for_all_pairs(
        1,
        [&](i64 n, strided& x, strided& y) {
          hw().daxpy_k(n, 0, 0, alpha, x.ptr(), x.inc(), y.ptr(), y.inc(), nullptr, 0, nullptr);
        },
        // With incy 0 the one y element takes all n terms in order.
        [&](i64 n, strided& x, strided& y) {
          axpy_model(n, alpha, x, y);
        });
  }
}

TEST(HaswellDUpdate, AxpbyFollowsTheZeroTests) {
  const double factors[] = {0.0, -0.0, 1.25, kNaN};
  for (double alpha : factors)
    for (double beta : factors)
      for_all_pairs(
          2,
          [&](i64 n, strided& x, strided& y) {
            hw().daxpby_k(n, alpha, x.ptr(), x.inc(), beta, y.ptr(), y.inc());
          },
          [&](i64 n, strided& x, strided& y) {
            axpby_model(n, alpha, x, beta, y);
          });
  // A zero beta overwrites NaN in y; a zero alpha ignores NaN in x.
  strided x(3, 1), y(3, 1);
  for (int i = 0; i < 3; ++i) x[i] = i + 1.0, y[i] = kNaN;
  hw().daxpby_k(3, 2.0, x.ptr(), 1, 0.0, y.ptr(), 1);
  EXPECT_EQ(y.values(), (std::vector<double>{2.0, 4.0, 6.0}));
  for (int i = 0; i < 3; ++i) x[i] = kNaN;
  hw().daxpby_k(3, 0.0, x.ptr(), 1, 0.5, y.ptr(), 1);
  EXPECT_EQ(y.values(), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(HaswellDUpdate, CopyAndSwapKeepTheSequentialMeaning) {
  for_all_pairs(
      3,
      [](i64 n, strided& x, strided& y) { hw().dcopy_k(n, x.ptr(), x.inc(), y.ptr(), y.inc()); },
      [](i64 n, strided& x, strided& y) {
        for (i64 i = 0; i < n; ++i) y[i] = x[i];
      });
  for_all_pairs(
      4,
      [](i64 n, strided& x, strided& y) {
        hw().dswap_k(n, 0, 0, 0.0, x.ptr(), x.inc(), y.ptr(), y.inc(), nullptr, 0, nullptr);
      },
      [](i64 n, strided& x, strided& y) {
        for (i64 i = 0; i < n; ++i) {
          const double a = x[i], b = y[i];
          x[i] = b;
          y[i] = a;
        }
      });
  // incx 0: each y takes the previous y element, x[0] ends with the last y.
  strided x(1, 0), y(4, 1);
  x[0] = 9.0;
  for (int i = 0; i < 4; ++i) y[i] = i + 1.0;
  hw().dswap_k(4, 0, 0, 0.0, x.ptr(), 0, y.ptr(), 1, nullptr, 0, nullptr);
  EXPECT_EQ(y.values(), (std::vector<double>{9.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(x[0], 4.0);
}

TEST(HaswellDUpdate, RotUsesOneFormulaOnEveryPath) {
  const std::pair<double, double> cs[] = {{0.8, 0.6}, {0.0, 1.0}, {-0.28, 0.96}, {1.1, -0.3}};
  for (auto [c, s] : cs)
    for_all_pairs(
        5,
        [&](i64 n, strided& x, strided& y) {
          hw().drot_k(n, x.ptr(), x.inc(), y.ptr(), y.inc(), c, s);
        },
        [&](i64 n, strided& x, strided& y) { rot_model(n, x, y, c, s); });
  // c = 0, s = 1 turns (x, y) into (y, -x).
  strided x(3, 1), y(3, 1);
  for (int i = 0; i < 3; ++i) x[i] = i + 1.0, y[i] = 10.0 * (i + 1);
  hw().drot_k(3, x.ptr(), 1, y.ptr(), 1, 0.0, 1.0);
  EXPECT_EQ(x.values(), (std::vector<double>{10.0, 20.0, 30.0}));
  EXPECT_EQ(y.values(), (std::vector<double>{-1.0, -2.0, -3.0}));
}

TEST(HaswellDUpdate, ScalFlagAndZeroStore) {
  rng r(6);
  for (double alpha : {0.0, -0.0, 1.3, -2.0, kNaN})
    for (i64 flag : {0, 1, 2})
      for (i64 n : kSizes)
        for (i64 inc : {1, 2, -1, 0, 3})
          for (int offset : {0, 1}) {
            strided got(n, inc, offset), want(n, inc, offset);
            for (i64 i = 0; i < n; ++i) {
              const double v = i % 7 == 3 ? kInf : i % 11 == 5 ? kNaN : r.value();
              got[i] = v;
              want[i] = v;
            }
            hw().dscal_k(n, 0, 0, alpha, got.ptr(), inc, nullptr, 0, nullptr, flag, nullptr);
            scal_model(n, alpha, want, flag);
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << " flag " << flag << " n "
                                            << n << " inc " << inc << " offset " << offset);
            ASSERT_TRUE(same_vec(got.values().data(), want.values().data(), n));
            ASSERT_TRUE(got.canaries_intact());
          }
  // Special values of the zero test.
  struct ex {
    double alpha;
    i64 flag;
    std::vector<double> want;
  };
  const ex table[] = {{0.0, 1, {0.0, -0.0, kNaN, kNaN}},
                      {0.0, 0, {0.0, 0.0, 0.0, 0.0}},
                      {-0.0, 0, {0.0, 0.0, 0.0, 0.0}},
                      {kNaN, 0, {kNaN, kNaN, kNaN, kNaN}},
                      {kNaN, 1, {kNaN, kNaN, kNaN, kNaN}}};
  for (const ex& e : table) {
    std::vector<double> x = {1.0, -2.0, kInf, kNaN};
    hw().dscal_k(4, 0, 0, e.alpha, x.data(), 1, nullptr, 0, nullptr, e.flag, nullptr);
    EXPECT_TRUE(same_vec(x.data(), e.want.data(), 4)) << "alpha " << e.alpha << " flag " << e.flag;
  }
  // The zero store does not read x.
  hw().dscal_k(0, 0, 0, 0.0, nullptr, 1, nullptr, 0, nullptr, 0, nullptr);
}

namespace {

using HaswellDUpdateThreaded = threads_fixture;

}  // namespace

TEST_F(HaswellDUpdateThreaded, SplitRotationEqualsSerial) {
  rng r(7);
  const std::pair<i64, i64> incs[] = {{1, 1}, {-1, 2}, {3, -1}};
  for (int threads : {2, 4, 16})
    for (auto [ix, iy] : incs) {
      pelk_set_num_threads(threads);
      const i64 n = 100001;
      rng r1 = r, r2 = r;
      pair_of got(n, ix, iy, 1, 0, r1), want(n, ix, iy, 1, 0, r2);
      r = r1;
      tesmira::level1::rot<tesmira::prec_d>(&hw(), n, got.x.ptr(), ix, got.y.ptr(), iy, 0.6, -0.8);
      rot_model(n, want.x, want.y, 0.6, -0.8);
      SCOPED_TRACE(testing::Message() << "threads " << threads << " incs " << ix << "," << iy);
      ASSERT_TRUE(same_vec(got.x.values().data(), want.x.values().data(), n));
      ASSERT_TRUE(same_vec(got.y.values().data(), want.y.values().data(), n));
    }
}
