// The double matrix-vector kernels of row blocks of 2048 with four-column
// micro-kernels (gemv::gemv_n_v, gemv::gemv_t_v) bit for bit against
// per-row (gemv_n) and per-column (gemv_t) scalar models of the micro-kernel
// orders, across the row-block, column-chunk and tail-row boundaries, with
// canaries after work buffers of exactly the minimum size the kernels state; and
// against a naive product on integer-valued data. The scalar single gemv
// (sgemv_scalar: one element at a time, blocks of 4096 rows and the last
// m mod 16 rows apart) and the double gemv_n that forms every row's sum in
// the buffer from +0.0 before adding it into y (gemv::gemv_n_seq, buffered)
// bit for bit against the scalar models of test/support/l2_order_models.h,
// x and everything around y keeping their bits, the results independent of
// what the work area holds. One row per table that binds the kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/target_table_list.h"
#include "support/l2_order_models.h"
#include "support/model_operands.h"
#include "support/table_runs.h"
#include "unit/kernel_vectors.h"
#include "unit/l2_svec_support.h"

using namespace dl;

namespace {

constexpr i64 NB = 2048;

struct matrix {
  i64 m, n, lda;
  std::vector<double> v;
  matrix(i64 m_, i64 n_, i64 lda_, rng& r, bool integers = false)
      : m(m_), n(n_), lda(lda_), v(std::max<i64>(lda_ * n_, 1)) {
    for (double& d : v) d = integers ? double(r.below(9) - 4) : r.value();
  }
  double at(i64 i, i64 j) const { return v[i + j * lda]; }
};

// Every row, in a block or among the last m mod 4, in one order.
void gemv_n_model(const matrix& A, double alpha, strided& x, strided& y) {
  const i64 m = A.m, n = A.n, n4 = n / 4;
  const bool unit_y = y.inc() == 1;
  for (i64 i = 0; i < m; ++i) {
    double t = unit_y ? y[i] : 0.0;
    for (i64 g = 0; g < n4; ++g) {
      const i64 j = 4 * g;
      const double s = std::fma(x[j + 2], A.at(i, j + 2), x[j] * A.at(i, j)) +
                       std::fma(x[j + 3], A.at(i, j + 3), x[j + 1] * A.at(i, j + 1));
      t = std::fma(s, alpha, t);
    }
    i64 j = 4 * n4;
    if (x.inc() == 1) {
      if (n % 4 >= 2) {
        const double s = x[j] * A.at(i, j) + x[j + 1] * A.at(i, j + 1);
        t = std::fma(s, alpha, t);
        j += 2;
      }
      if (n % 2) t = t + A.at(i, j) * (alpha * x[j]);
    } else {
      for (; j < n; ++j) t = t + A.at(i, j) * (alpha * x[j]);
    }
    y[i] = unit_y ? t : y[i] + t;
  }
}

void gemv_t_model(const matrix& A, double alpha, strided& x, strided& y) {
  const i64 m = A.m, n = A.n, m1 = m / 4 * 4, m3 = m % 4;
  for (i64 j = 0; j < n; ++j) {
    for (i64 b0 = 0; b0 < m1; b0 += NB) {
      const i64 nb = std::min(NB, m1 - b0);
      // Every column, in a group of four or among the last n mod 4.
      double acc[4] = {0, 0, 0, 0};
      for (i64 k = 0; k < nb; ++k)
        acc[k % 4] = std::fma(A.at(b0 + k, j), x[b0 + k], acc[k % 4]);
      const double s = (acc[0] + acc[2]) + (acc[1] + acc[3]);
      y[j] = y.inc() == 1 ? y[j] + s * alpha : std::fma(s, alpha, y[j]);
    }
    if (m3 == 0) continue;
    const double ax0 = alpha * x[m1];
    if (m3 == 1) {
      y[j] = std::fma(A.at(m1, j), ax0, y[j]);
      continue;
    }
    double s = (alpha * x[m1 + 1]) * A.at(m1 + 1, j);
    s = std::fma(ax0, A.at(m1, j), s);
    if (m3 == 3) s = std::fma(alpha * x[m1 + 2], A.at(m1 + 2, j), s);
    y[j] = s + y[j];
  }
}

// A work buffer of `size` doubles followed by canaries.
struct work {
  std::vector<double> v;
  i64 size;
  explicit work(i64 s) : v(s + 16, kCanary), size(s) {}
  double* ptr() { return v.data(); }
  bool tail_intact() const {
    for (i64 i = size; i < i64(v.size()); ++i)
      if (bits(v[i]) != bits(kCanary)) return false;
    return true;
  }
  bool untouched() const {
    for (double d : v)
      if (bits(d) != bits(kCanary)) return false;
    return true;
  }
};

i64 gemv_n_buffer(i64 m, i64 incy) { return incy == 1 ? 0 : std::min(m / 4 * 4, NB); }
i64 gemv_t_buffer(i64 m, i64 n) { return std::min(m, NB) + std::min(n, NB); }

struct shape {
  i64 m, n;
};

template <class Kernel, class Model>
void check_against_model(bool trans, const std::vector<shape>& shapes, Kernel kernel,
                         Model model) {
  rng r(trans ? 31 : 30);
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, 3}, {-1, -2}, {1, -1}};
  for (shape s : shapes)
    for (i64 extra_lda : {0, 3})
      for (auto [ix, iy] : incs) {
        const i64 lda = std::max<i64>(s.m, 1) + extra_lda;
        matrix A(s.m, s.n, lda, r);
        const i64 lx = trans ? s.m : s.n, ly = trans ? s.n : s.m;
        strided x(lx, ix, 1), yk(ly, iy, 0), ym(ly, iy, 0);
        fill_random(x, r);
        fill_random(yk, r);
        for (i64 i = 0; i < ly; ++i) ym[i] = yk[i];
        const double alpha = r.value();
        work buf(trans ? gemv_t_buffer(s.m, s.n) : gemv_n_buffer(s.m, iy));
        kernel(s.m, s.n, alpha, A.v.data(), lda, x.ptr(), ix, yk.ptr(), iy, buf.ptr());
        model(A, alpha, x, ym);
        SCOPED_TRACE(testing::Message() << (trans ? "t" : "n") << " m " << s.m << " n " << s.n
                                        << " lda " << lda << " incs " << ix << "," << iy);
        ASSERT_TRUE(same_vec(yk.values().data(), ym.values().data(), ly));
        ASSERT_TRUE(yk.canaries_intact());
        ASSERT_TRUE(buf.tail_intact()) << "wrote past the stated buffer size";
        if (!trans && iy == 1) {
          ASSERT_TRUE(buf.untouched());
        }
      }
}

// A table binding the kernels.
struct gemv_row {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
};

// Each row runs where this build runs its table here (support/table_runs.h).
class DGemv4 : public ::testing::TestWithParam<gemv_row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
  const tesmira::target_table& table() const { return *GetParam().t; }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Tables, DGemv4,
                         ::testing::Values(gemv_row{"HASWELL", &kolvane_HASWELL,
                                                    tesmira::target_HASWELL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DGemv4, NoTransposeMatchesRowModel) {
  std::vector<shape> shapes;
  for (i64 m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
      shapes.push_back({m, n});
  // Also eight and more columns: two groups a pass, one left over; past
  // the unit-stride y's row block of 8192 too.
  for (i64 m : {2047, 2048, 2050, 2051, 4099, 5000, 8197})
    for (i64 n : {1, 3, 6, 9, 14})
      shapes.push_back({m, n});
  check_against_model(false, shapes,
                      [this](i64 m, i64 n, double alpha, const double* a, i64 lda,
                             const double* x, i64 ix, double* y, i64 iy, double* buf) {
                        table().dgemv_n(m, n, 0, alpha, a, lda, x, ix, y, iy, buf);
                      },
                      gemv_n_model);
}

TEST_P(DGemv4, TransposeMatchesColumnModel) {
  std::vector<shape> shapes;
  for (i64 m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
      shapes.push_back({m, n});
  for (i64 m : {2047, 2048, 2052, 4099, 5000})
    for (i64 n : {1, 2, 5, 9, 14})
      shapes.push_back({m, n});
  for (i64 n : {2047, 2048, 2049, 2051, 4100, 4103})
    for (i64 m : {3, 4, 9})
      shapes.push_back({m, n});
  check_against_model(true, shapes,
                      [this](i64 m, i64 n, double alpha, const double* a, i64 lda,
                             const double* x, i64 ix, double* y, i64 iy, double* buf) {
                        table().dgemv_t(m, n, 0, alpha, a, lda, x, ix, y, iy, buf);
                      },
                      gemv_t_model);
}

// The operation itself, exact on integers whatever the blocking.
TEST_P(DGemv4, EqualsNaiveProductOnIntegers) {
  rng r(32);
  for (bool trans : {false, true})
    for (shape s : {shape{1, 1}, shape{3, 7}, shape{4, 4}, shape{2050, 9}, shape{7, 2053}})
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {-2, 3}}) {
        matrix A(s.m, s.n, s.m + 1, r, true);
        const i64 lx = trans ? s.m : s.n, ly = trans ? s.n : s.m;
        strided x(lx, ix), y(ly, iy);
        for (i64 i = 0; i < lx; ++i) x[i] = double(r.below(7) - 3);
        for (i64 i = 0; i < ly; ++i) y[i] = double(r.below(7) - 3);
        std::vector<double> want = y.values();
        for (i64 i = 0; i < s.m; ++i)
          for (i64 j = 0; j < s.n; ++j) {
            if (trans)
              want[j] += 2.0 * A.at(i, j) * x[i];
            else
              want[i] += 2.0 * A.at(i, j) * x[j];
          }
        work buf(trans ? gemv_t_buffer(s.m, s.n) : gemv_n_buffer(s.m, iy));
        auto f = trans ? table().dgemv_t : table().dgemv_n;
        f(s.m, s.n, 0, 2.0, A.v.data(), A.lda, x.ptr(), ix, y.ptr(), iy, buf.ptr());
        EXPECT_EQ(y.values(), want) << (trans ? "t" : "n") << " m " << s.m << " n " << s.n;
      }
}

// Empty shapes leave y alone and touch no buffer.
TEST_P(DGemv4, EmptyShapesDoNothing) {
  strided y(4, 2);
  for (i64 i = 0; i < 4; ++i) y[i] = i;
  const double a[16] = {1}, x[4] = {1, 1, 1, 1};
  for (auto f : {table().dgemv_n, table().dgemv_t})
    for (shape s : {shape{0, 4}, shape{4, 0}, shape{-1, 4}, shape{4, -2}}) {
      f(s.m, s.n, 0, 1.0, a, 4, x, 1, y.ptr(), 2, nullptr);
      EXPECT_EQ(y.values(), (std::vector<double>{0, 1, 2, 3}));
    }
}

// ---- Row sums in the buffer, and the scalar single gemv --------------------

namespace gemv_seq {
namespace {

using namespace l2_svec;
using l2_svec::same;

class GemvSeqBuffered : public ::testing::TestWithParam<gemv_row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
  const tesmira::target_table& table() const { return *GetParam().t; }
};

INSTANTIATE_TEST_SUITE_P(Tables, GemvSeqBuffered,
                         ::testing::Values(gemv_row{"PRESCOTT", &kolvane_PRESCOTT,
                                                    tesmira::target_PRESCOTT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GemvSeqBuffered, RowSumsOfTheGeneralProducts) {
  struct gcase {
    i64 m, n, incx, incy;
  };
  // Rows: below 16 (no block), 16 (no last rows), 4111 and 4112 (a block of
  // 4096 and 15 last rows, or blocks of 4096 and 16); columns without and
  // with four-column groups.
  const gcase cases[] = {{1, 1, 1, 1},     {3, 5, 2, -1},  {15, 7, 1, 1},  {16, 1, -1, 2},
                         {16, 4, 1, 1},    {17, 6, 3, 1},  {33, 9, 1, -2}, {40, 2, 2, 2},
                         {4111, 3, 1, 1},  {4112, 5, -2, 1}, {8208, 1, 1, 3}, {20, 3, -1, 1}};
  unsigned seed = 11;
  for (const gcase& g : cases)
    for (bool trans : {false, true}) {
      const i64 lda = g.m + 1, nx = trans ? g.m : g.n, ny = trans ? g.n : g.m;
      ++seed;
      {
        const std::vector<float> a = values<float>(lda * g.n, seed);
        const std::vector<float> xv = values<float>(nx, seed + 1), yv = values<float>(ny, seed + 2);
        const float alpha = 0.6875f;
        std::vector<float> want = yv;
        auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
        auto x = [&](i64 i) { return xv[i]; };
        auto y = [&](i64 i) -> float& { return want[i]; };
        if (trans)
          tesmira_test::sgemv_elem_t_model<float>(g.m, g.n, alpha, 4096, A, x, y);
        else
          tesmira_test::sgemv_elem_n_model<float>(g.m, g.n, alpha, A, x, y);
        svec<float> xs(xv, g.incx), ys(yv, g.incy);
        std::vector<float> work(4096 + 8, std::numeric_limits<float>::quiet_NaN());
        (trans ? table().sgemv_t : table().sgemv_n)(g.m, g.n, 0, alpha, a.data(), lda, xs.ptr(), g.incx,
                                          ys.ptr(), g.incy, work.data());
        EXPECT_TRUE(ys.equals(want)) << "sgemv " << (trans ? "t " : "n ") << g.m << "x" << g.n;
        EXPECT_TRUE(xs.equals(xv));
        if (!trans && g.m < 16)  // no block: the work area is not touched
          for (float w : work) EXPECT_TRUE(std::isnan(w));
      }
      if (!trans) {
        const std::vector<double> a = values<double>(lda * g.n, seed);
        const std::vector<double> xv = values<double>(nx, seed + 1), yv = values<double>(ny, seed + 2);
        const double alpha = -1.375;
        std::vector<double> want = yv;
        tesmira_test::gemv_n_buffered_model<double>(
            g.m, g.n, alpha, [&](i64 i, i64 j) { return a[i + j * lda]; },
            [&](i64 i) { return xv[i]; }, [&](i64 i) -> double& { return want[i]; });
        svec<double> xs(xv, g.incx), ys(yv, g.incy);
        std::vector<double> work = work_area<double>(g.m);
        table().dgemv_n(g.m, g.n, 0, alpha, a.data(), lda, xs.ptr(), g.incx, ys.ptr(), g.incy,
                        aligned16(work));
        EXPECT_TRUE(ys.equals(want)) << "dgemv_n " << g.m << "x" << g.n;
      }
    }
}

// dgemv_n: y on either 8-byte placement and odd lda give the same sums; no
// columns leave y and the work area untouched; more than 2^21 rows run as
// two row blocks, x read again for the second.
TEST_P(GemvSeqBuffered, DoubleGemvNPlacementsAndRowBlocks) {
  for (i64 m : {1, 2, 7, 2097153})
    for (i64 lda_pad : {0, 1})
      for (int yoff : {0, 1}) {
        const i64 n = m > 100 ? 2 : 5, lda = m + lda_pad;
        const std::vector<double> a = values<double>(lda * n, unsigned(m + lda_pad));
        const std::vector<double> xv = values<double>(n, 3);
        std::vector<double> ybuf = values<double>(m + 2, 4);
        std::vector<double> want(ybuf.begin() + yoff, ybuf.begin() + yoff + m);
        tesmira_test::gemv_n_buffered_model<double>(
            m, n, 0.75, [&](i64 i, i64 j) { return a[i + j * lda]; }, [&](i64 i) { return xv[i]; },
            [&](i64 i) -> double& { return want[i]; });
        std::vector<double> work(m + 16);
        table().dgemv_n(m, n, 0, 0.75, a.data(), lda, xv.data(), 1, ybuf.data() + yoff, 1, work.data());
        bool ok = true;
        for (i64 i = 0; i < m && ok; ++i) ok = same(ybuf[yoff + i], want[i]);
        EXPECT_TRUE(ok) << "m " << m << " lda " << lda << " y offset " << yoff;
        if (m > 100) continue;
        std::vector<double> y0 = ybuf, w0(m + 16, 7.0), w = w0;
        table().dgemv_n(m, 0, 0, 0.75, a.data(), lda, xv.data(), 1, ybuf.data(), 1, w.data());
        EXPECT_EQ(std::memcmp(ybuf.data(), y0.data(), 8 * y0.size()), 0);
        EXPECT_EQ(w, w0);
      }
}

}  // namespace
}  // namespace gemv_seq

// ---- rows of the SSE tables ------------------------------------------------------

// CORE2's and BARCELONA's tables bind the same scalar single gemv, and a
// double gemv_n with every row's sum formed apart from y in the same order
// (CORE2's the shared buffered template, BARCELONA's its own code).
namespace gemv_seq {
namespace {

INSTANTIATE_TEST_SUITE_P(SseTables, GemvSeqBuffered,
                         ::testing::Values(gemv_row{"CORE2", &kolvane_CORE2, tesmira::target_CORE2},
                                           gemv_row{"BARCELONA", &kolvane_BARCELONA,
                                                    tesmira::target_BARCELONA}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gemv_seq
