// The real vector updates bit for bit against scalar models, one row per
// table that binds each template:
// - double, the HASWELL set's (update::axpy_kv, axpby, copy_v, swap_kv,
//   rot_k, scal_kv on simd::avx2<double>; HASWELL, ZEN): the fused or
//   rounded operation of each path, the sequential meaning of zero
//   increments, the special values of the zero tests, and no write outside
//   the logical elements; the split rotation equals the serial one;
// - single, the HASWELL set's (axpy_kv, rot_k, scal_kv at groups of four on
//   simd::avx2<float>, and the rank-1 update through the axpy slot): every
//   element by its one rounding, the split rotation too;
// - single, the 128-bit rotation and scal on x's own 16-byte boundaries
//   (update::rot_aligned, scal_aligned; PRESCOTT, CORE2): every element as
//   its own rounded products, on every placement of x and y.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/counts.h"
#include "runtime/thread_server.h"
#include "support/float_bits.h"
#include "support/model_operands.h"
#include "unit/kernel_l1_rows.h"
#include "unit/emulated/sse_single_checks.h"
#include "unit/kernel_l1_single.h"
#include "unit/kernel_vectors.h"

using namespace dl;
using l1rows::l1_row;
using l1rows::L1Rows;
using l1rows::row_name;
using tesmira::target_table;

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
      for (auto [ox, oy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{3, 2},
                             std::pair{2, 2}}) {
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

// The tables of the HASWELL set's double updates.
using DUpdate256 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DUpdate256,
                         ::testing::Values(l1_row{"HASWELL", &kolvane_HASWELL},
                                           l1_row{"ZEN", &kolvane_ZEN}),
                         row_name);

}  // namespace

TEST_P(DUpdate256, AxpyFusesOnlyInUnitBlocksOf16) {
  const target_table& t = table();
  for (double alpha : {1.7320508075688772, -0.5, 0.0}) {
    for_all_pairs(
        1,
        [&](i64 n, strided& x, strided& y) {
          t.daxpy_k(n, 0, 0, alpha, x.ptr(), x.inc(), y.ptr(), y.inc(), nullptr, 0, nullptr);
        },
        // With incy 0 the one y element takes all n terms in order.
        [&](i64 n, strided& x, strided& y) {
          axpy_model(n, alpha, x, y);
        });
  }
}

TEST_P(DUpdate256, AxpbyFollowsTheZeroTests) {
  const target_table& t = table();
  const double factors[] = {0.0, -0.0, 1.25, kNaN};
  for (double alpha : factors)
    for (double beta : factors)
      for_all_pairs(
          2,
          [&](i64 n, strided& x, strided& y) {
            t.daxpby_k(n, alpha, x.ptr(), x.inc(), beta, y.ptr(), y.inc());
          },
          [&](i64 n, strided& x, strided& y) {
            axpby_model(n, alpha, x, beta, y);
          });
  // A zero beta overwrites NaN in y; a zero alpha ignores NaN in x.
  strided x(3, 1), y(3, 1);
  for (int i = 0; i < 3; ++i) x[i] = i + 1.0, y[i] = kNaN;
  t.daxpby_k(3, 2.0, x.ptr(), 1, 0.0, y.ptr(), 1);
  EXPECT_EQ(y.values(), (std::vector<double>{2.0, 4.0, 6.0}));
  for (int i = 0; i < 3; ++i) x[i] = kNaN;
  t.daxpby_k(3, 0.0, x.ptr(), 1, 0.5, y.ptr(), 1);
  EXPECT_EQ(y.values(), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST_P(DUpdate256, CopyAndSwapKeepTheSequentialMeaning) {
  const target_table& t = table();
  for_all_pairs(
      3,
      [&](i64 n, strided& x, strided& y) { t.dcopy_k(n, x.ptr(), x.inc(), y.ptr(), y.inc()); },
      [](i64 n, strided& x, strided& y) {
        for (i64 i = 0; i < n; ++i) y[i] = x[i];
      });
  for_all_pairs(
      4,
      [&](i64 n, strided& x, strided& y) {
        t.dswap_k(n, 0, 0, 0.0, x.ptr(), x.inc(), y.ptr(), y.inc(), nullptr, 0, nullptr);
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
  t.dswap_k(4, 0, 0, 0.0, x.ptr(), 0, y.ptr(), 1, nullptr, 0, nullptr);
  EXPECT_EQ(y.values(), (std::vector<double>{9.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(x[0], 4.0);
}

TEST_P(DUpdate256, RotUsesOneFormulaOnEveryPath) {
  const target_table& t = table();
  const std::pair<double, double> cs[] = {{0.8, 0.6}, {0.0, 1.0}, {-0.28, 0.96}, {1.1, -0.3}};
  for (auto [c, s] : cs)
    for_all_pairs(
        5,
        [&](i64 n, strided& x, strided& y) {
          t.drot_k(n, x.ptr(), x.inc(), y.ptr(), y.inc(), c, s);
        },
        [&](i64 n, strided& x, strided& y) { rot_model(n, x, y, c, s); });
  // c = 0, s = 1 turns (x, y) into (y, -x).
  strided x(3, 1), y(3, 1);
  for (int i = 0; i < 3; ++i) x[i] = i + 1.0, y[i] = 10.0 * (i + 1);
  t.drot_k(3, x.ptr(), 1, y.ptr(), 1, 0.0, 1.0);
  EXPECT_EQ(x.values(), (std::vector<double>{10.0, 20.0, 30.0}));
  EXPECT_EQ(y.values(), (std::vector<double>{-1.0, -2.0, -3.0}));
}

TEST_P(DUpdate256, ScalFlagAndZeroStore) {
  const target_table& t = table();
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
            t.dscal_k(n, 0, 0, alpha, got.ptr(), inc, nullptr, 0, nullptr, flag, nullptr);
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
    t.dscal_k(4, 0, 0, e.alpha, x.data(), 1, nullptr, 0, nullptr, e.flag, nullptr);
    EXPECT_TRUE(same_vec(x.data(), e.want.data(), 4)) << "alpha " << e.alpha << " flag " << e.flag;
  }
  // The zero store does not read x.
  t.dscal_k(0, 0, 0, 0.0, nullptr, 1, nullptr, 0, nullptr, 0, nullptr);
}

namespace {

class DUpdate256Threaded : public threads_fixture, public ::testing::WithParamInterface<l1_row> {
 protected:
  void SetUp() override {
    threads_fixture::SetUp();
    SKIP_UNLESS_TABLE_RUNS(l1rows::target_of(GetParam().name), GetParam().name);
  }
  const target_table& table() const { return *GetParam().t; }
};
INSTANTIATE_TEST_SUITE_P(Tables, DUpdate256Threaded,
                         ::testing::Values(l1_row{"HASWELL", &kolvane_HASWELL},
                                           l1_row{"ZEN", &kolvane_ZEN}),
                         row_name);

}  // namespace

TEST_P(DUpdate256Threaded, SplitRotationEqualsSerial) {
  rng r(7);
  const std::pair<i64, i64> incs[] = {{1, 1}, {-1, 2}, {3, -1}};
  for (int threads : {2, 4, 16})
    for (auto [ix, iy] : incs) {
      pelk_set_num_threads(threads);
      const i64 n = 100001;
      rng r1 = r, r2 = r;
      pair_of got(n, ix, iy, 1, 0, r1), want(n, ix, iy, 1, 0, r2);
      r = r1;
      tesmira::level1::rot<tesmira::prec_d>(&table(), n, got.x.ptr(), ix, got.y.ptr(), iy, 0.6, -0.8);
      rot_model(n, want.x, want.y, 0.6, -0.8);
      SCOPED_TRACE(testing::Message() << "threads " << threads << " incs " << ix << "," << iy);
      ASSERT_TRUE(same_vec(got.x.values().data(), want.x.values().data(), n));
      ASSERT_TRUE(same_vec(got.y.values().data(), want.y.values().data(), n));
    }
}

// ---- single -----------------------------------------------------------------

namespace {

using sl1t::fvec;
using sl1t::kInff;
using sl1t::kNaNf;
using sl1t::fbits;

// The tables of the HASWELL set's single updates.
using SUpdate256 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SUpdate256,
                         ::testing::Values(l1_row{"HASWELL", &kolvane_HASWELL},
                                           l1_row{"ZEN", &kolvane_ZEN}),
                         row_name);

// 16-byte aligned storage: offset floats past a boundary.
struct placed {
  std::vector<float> store;
  float* base;
  explicit placed(i64 count) : store(count + 8, 0.0f) {
    base = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(store.data()) + 15) &
                                    ~std::uintptr_t(15));
  }
};

// The tables that bind update::rot_aligned and scal_aligned on simd::sse<float>.
using SUpdateAligned = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SUpdateAligned,
                         ::testing::Values(l1_row{"PRESCOTT", &kolvane_PRESCOTT},
                                           l1_row{"CORE2", &kolvane_CORE2}),
                         row_name);

}  // namespace

TEST_P(SUpdate256, UpdatesFollowTheirRoundings) {
  const target_table* t = &table();
  dl::rng r(3);
  for (i64 n : {1, 5, 31, 32, 33, 45, 48, 65, 100}) {
    fvec x(n, 1, 1), y(n, 1, 2), y0(n, 1, 2);
    sl1t::fill(x, r, false);
    sl1t::fill(y, r, false);
    for (i64 i = 0; i < n; ++i) y0[i] = y[i];
    const float alpha = 0.7f;
    t->saxpy_k(n, 0, 0, alpha, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
    for (i64 i = 0; i < n; ++i) {
      const float want = std::fma(alpha, x[i], y0[i]);
      ASSERT_TRUE(sl1t::same(y[i], want)) << "axpy n " << n << " i " << i;
    }
    // Rotation: every element by the one formula, y' = fma(c, y, -(s*x)).
    for (i64 i = 0; i < n; ++i) y[i] = y0[i];
    std::vector<float> x0(x.ptr(), x.ptr() + n);
    const float c = 0.6f, s = 0.8f;
    t->srot_k(n, x.ptr(), 1, y.ptr(), 1, c, s);
    for (i64 i = 0; i < n; ++i) {
      ASSERT_TRUE(sl1t::same(x[i], std::fma(c, x0[i], s * y0[i]))) << "rot x n " << n << " i " << i;
      ASSERT_TRUE(sl1t::same(y[i], std::fma(c, y0[i], -(s * x0[i])))) << "rot y n " << n << " i " << i;
    }
  }
}

// The unit-stride swap and copy move y onto its register boundary first,
// the swap x in halves where x is off that boundary: every pair of
// placements of x and y in a 32-byte span, and nothing written outside the
// n elements.
TEST_P(SUpdate256, SwapAndCopyOnEveryPlacement) {
  const target_table* t = &table();
  dl::rng r(5);
  for (i64 n : {1, 7, 8, 9, 16, 17, 23, 40, 77})
    for (int ox = 0; ox < 8; ++ox)
      for (int oy = 0; oy < 8; ++oy) {
        fvec x(n + 2, 1, ox), y(n + 2, 1, oy);
        sl1t::fill(x, r, true);
        sl1t::fill(y, r, true);
        std::vector<float> x0(x.ptr(), x.ptr() + n + 2), y0(y.ptr(), y.ptr() + n + 2);
        t->sswap_k(n, 0, 0, 0.0f, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
        for (i64 i = 0; i < n + 2; ++i) {
          ASSERT_EQ(fbits(x[i]), fbits(i < n ? y0[i] : x0[i]))
              << "x n " << n << " offsets " << ox << "," << oy << " i " << i;
          ASSERT_EQ(fbits(y[i]), fbits(i < n ? x0[i] : y0[i]))
              << "y n " << n << " offsets " << ox << "," << oy << " i " << i;
        }
        // y now holds x's first n values: copied back, x is whole again.
        t->scopy_k(n, y.ptr(), 1, x.ptr(), 1);
        for (i64 i = 0; i < n + 2; ++i)
          ASSERT_EQ(fbits(x[i]), fbits(x0[i]))
              << "copy n " << n << " offsets " << oy << "," << ox << " i " << i;
      }
}

TEST_P(SUpdate256, StridedScalingGroupsOfFour) {
  // With incx 0 each group of four reads x[0] before writing it: eight
  // elements scale x[0] twice, the one after them once more.
  const target_table* t = &table();
  float x = 3.0f;
  t->sscal_k(9, 0, 0, 2.0f, &x, 0, nullptr, 0, nullptr, 1, nullptr);
  EXPECT_EQ(x, 24.0f);
  float v[4] = {kNaNf, kInff, -1.0f, 2.0f};
  t->sscal_k(4, 0, 0, 0.0f, v, 1, nullptr, 0, nullptr, 1, nullptr);
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
  EXPECT_TRUE(std::signbit(v[2]) && !std::signbit(v[3]) && v[2] == 0.0f);
  float w[3] = {kNaNf, 5.0f, -kInff};
  t->sscal_k(2, 0, 0, -0.0f, w, 2, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(fbits(w[0]), 0u);
  EXPECT_EQ(w[1], 5.0f);
  EXPECT_EQ(fbits(w[2]), 0u);
}

TEST_P(SUpdate256, RankOneUpdateThroughAxpy) {
  const target_table* t = &table();
  // Column j += (alpha*y_j)*x: the first 32 rows fused, the rest a rounded
  // product and sum; a strided x is gathered into the buffer, also for n 0.
  dl::rng r(21);
  const i64 m = 40, lda = 41;
  for (i64 incx : {1, 2, -1})
    for (i64 incy : {1, 0}) {
      fvec x(m, incx, 1), y(3, incy == 0 ? 1 : incy, 2);
      sl1t::fill(x, r, false);
      sl1t::fill(y, r, false);
      std::vector<float> a(lda * 3), a0, buf(m, -1.0f);
      for (float& v : a) v = float(r.value());
      a0 = a;
      const float alpha = 0.3f;
      t->sger_k(m, 3, 0, alpha, x.ptr(), incx, y.ptr(), incy, a.data(), lda, buf.data());
      for (i64 j = 0; j < 3; ++j)
        for (i64 i = 0; i < lda; ++i) {
          const float ay = alpha * y.ptr()[j * incy];
          const float want = i >= m ? a0[i + j * lda] : std::fma(ay, x[i], a0[i + j * lda]);
          ASSERT_TRUE(sl1t::same(a[i + j * lda], want)) << "incx " << incx << " incy " << incy
                                                   << " i " << i << " j " << j;
        }
      std::fill(buf.begin(), buf.end(), -1.0f);
      t->sger_k(m, 0, 0, alpha, x.ptr(), incx, y.ptr(), incy, a.data(), lda, buf.data());
      for (i64 i = 0; i < m; ++i)
        ASSERT_EQ(buf[i], incx == 1 ? -1.0f : x[i]) << "buffer " << i;
    }
}

// The split single rotation gives the serial result whatever the thread
// count.
TEST_P(DUpdate256Threaded, SingleSplitRotationStaysExact) {
  dl::rng r(31);
  const i64 n = 430001;
  fvec x(n, 1, 1), y(n, 1, 3);
  sl1t::fill(x, r, false);
  sl1t::fill(y, r, false);
  std::vector<float> x0(x.ptr(), x.ptr() + n), y0(y.ptr(), y.ptr() + n);
  for (int threads : {1, 2, 3, 4, 16}) {
    pelk_set_num_threads(threads);
    const float c = 0.6f, s = 0.8f;
    tesmira::level1::rot<tesmira::prec_s>(&table(), n, x.ptr(), 1, y.ptr(), 1, c, s);
    for (i64 i = 0; i < n; ++i) {
      ASSERT_TRUE(sl1t::same(x[i], std::fma(c, x0[i], s * y0[i]))) << "threads " << threads << " i " << i;
      ASSERT_TRUE(sl1t::same(y[i], std::fma(c, y0[i], -(s * x0[i])))) << "threads " << threads << " i " << i;
    }
    std::copy(x0.begin(), x0.end(), x.ptr());
    std::copy(y0.begin(), y0.end(), y.ptr());
  }
}

// The rotation and scal: every element as its own rounded products, on
// every placement of x and y and across the vector blocks; scal's zero
// rule by flag.
TEST_P(SUpdateAligned, RotationAndScalElementByElement) {
  const target_table& pr = table();
  tesmira_test::lcg g{9};
  const float c = 0.8125f, s = -0.59375f;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 33, 70})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -2}, {3, 3}})
      for (int ox = 0; ox < 4; ++ox)
        for (int oy : {0, 2, 3}) {
          const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
          placed px(n * ax + 4), py(n * ay + 4);
          for (float& v : px.store) v = g.next<float>();
          for (float& v : py.store) v = g.next<float>();
          float* x = px.base + ox + (incx < 0 && n > 0 ? (n - 1) * ax : 0);
          float* y = py.base + oy + (incy < 0 && n > 0 ? (n - 1) * ay : 0);
          std::vector<float> wx = px.store, wy = py.store;
          float* wxp = wx.data() + (x - px.store.data());
          float* wyp = wy.data() + (y - py.store.data());
          for (i64 i = 0; i < n; ++i) {
            const float xi = wxp[i * incx], yi = wyp[i * incy];
            wxp[i * incx] = c * xi + s * yi;
            wyp[i * incy] = c * yi - s * xi;
          }
          pr.srot_k(n, x, incx, y, incy, c, s);
          bool ok = true;
          for (std::size_t k = 0; k < wx.size(); ++k) ok = ok && sl1t::same(px.store[k], wx[k]);
          for (std::size_t k = 0; k < wy.size(); ++k) ok = ok && sl1t::same(py.store[k], wy[k]);
          EXPECT_TRUE(ok) << "srot n " << n << " incs " << incx << "," << incy << " offs " << ox << "," << oy;
          if (incx < 0 || oy != 0) continue;
          for (float a : {1.375f, 0.0f, -0.0f, sl1t::kNaNf})
            for (i64 flag : {0, 1}) {
              std::vector<float> before = px.store;
              px.base[ox] = sl1t::kNaNf;
              std::vector<float> want = px.store;
              float* wp = want.data() + (x - px.store.data());
              for (i64 i = 0; i < n; ++i)
                wp[i * incx] = (flag != 1 && a == 0.0f) ? 0.0f : a * wp[i * incx];
              pr.sscal_k(n, 0, 0, a, x, incx, nullptr, 0, nullptr, flag, nullptr);
              bool sok = true;
              for (std::size_t k = 0; k < want.size(); ++k) sok = sok && sl1t::same(px.store[k], want[k]);
              EXPECT_TRUE(sok) << "sscal n " << n << " inc " << incx << " alpha " << a << " flag " << flag;
              std::copy(before.begin(), before.end(), px.store.begin());
            }
        }
}

// ---- single: the rotation and scaling on x's 16-byte boundaries ------------

// update::rot_aligned and scal_aligned against the element-by-element checks
// of unit/emulated/sse_single_checks.h (every path, every place of x and y
// in their 16-byte lines).
TEST_P(SUpdateAligned, RotationAndScalingAreElementwise) {
  sse_single::check_srot_elementwise(table());
  sse_single::check_sscal_zero_or_multiply(table());
}
