// Matrix-vector products of the HASWELL double block bit for bit against
// per-row (gemv_n) and per-column (gemv_t) scalar models of the micro-kernel
// orders, across the row-block, column-chunk and tail-row boundaries, with
// canaries after work buffers of exactly the minimum size the kernels state; and
// against a naive product on integer-valued data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "unit/haswell_dl_support.h"

using namespace dl;

namespace {

// Rows gemv_t_model sums before it updates y, and the cap that both work buffer formulas put on a
// dimension.
constexpr i64 NB = 2048;

// Column-major: element (i, j) sits at i + j * lda, so lda must be at least m. The storage has at
// least one element, so a shape with n = 0 still has an array to point to.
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
    // With unit stride the sum starts from y[i], so each update rounds against it. With other
    // strides it starts from zero and is added to y[i] once at the end, which can round
    // differently.
    double t = unit_y ? y[i] : 0.0;
    for (i64 g = 0; g < n4; ++g) {
      const i64 j = 4 * g;
      // Columns 0 and 2 of the group form one fused sum and columns 1 and 3 the other. Changing
      // the pairing changes the last bits.
      const double s = std::fma(x[j + 2], A.at(i, j + 2), x[j] * A.at(i, j)) +
                       std::fma(x[j + 3], A.at(i, j + 3), x[j + 1] * A.at(i, j + 1));
      t = std::fma(s, alpha, t);
    }
    i64 j = 4 * n4;
    // The leftover columns depend on the stride of x. For n = 7 and unit stride, columns 4 and 5
    // are summed and scaled by alpha together, then column 6 goes alone; with other strides 4, 5
    // and 6 each go alone, with alpha * x[j] rounded first.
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

// Splits the rows into whole fours, taken in chunks of at most NB, and a tail of m % 4. For m =
// 4099, m1 is 4096, giving two chunks and three tail rows. Every chunk updates y[j] separately, so
// the chunk length affects rounding.
void gemv_t_model(const matrix& A, double alpha, strided& x, strided& y) {
  const i64 m = A.m, n = A.n, m1 = m / 4 * 4, m3 = m % 4;
  for (i64 j = 0; j < n; ++j) {
    for (i64 b0 = 0; b0 < m1; b0 += NB) {
      const i64 nb = std::min(NB, m1 - b0);
      // Every column, in a group of four or among the last n mod 4.
      double acc[4] = {0, 0, 0, 0};
      for (i64 k = 0; k < nb; ++k)
        acc[k % 4] = std::fma(A.at(b0 + k, j), x[b0 + k], acc[k % 4]);
      // Four running sums, one for each row index mod 4, are joined as 0 + 2 and 1 + 3, in that
      // order.
      const double s = (acc[0] + acc[2]) + (acc[1] + acc[3]);
      // Unit stride rounds s * alpha before the addition; other strides fuse the two.
      y[j] = y.inc() == 1 ? y[j] + s * alpha : std::fma(s, alpha, y[j]);
    }
    // Must come before x[m1] is read: without tail rows, m1 equals m and is past the last element.
    if (m3 == 0) continue;
    const double ax0 = alpha * x[m1];
    if (m3 == 1) {
      y[j] = std::fma(A.at(m1, j), ax0, y[j]);
      continue;
    }
    // Two or three tail rows start from the second row's rounded product, fuse in the first, then
    // the third, and reach y[j] by a plain addition. A single tail row is fused straight into y[j]
    // above.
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
  // The usable part is filled with the canary too, which lets untouched() detect any changed
  // element, not just an overrun.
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

// Unit stride needs no buffer. Otherwise it covers the whole fours of rows, up to NB: 12 for m =
// 13, 0 for m = 3, 2048 for m = 5000.
i64 gemv_n_buffer(i64 m, i64 incy) { return incy == 1 ? 0 : std::min(m / 4 * 4, NB); }
// Room for both vectors, each capped at NB: m = 9 and n = 4103 give 9 + 2048 = 2057.
i64 gemv_t_buffer(i64 m, i64 n) { return std::min(m, NB) + std::min(n, NB); }

struct shape {
  i64 m, n;
};

// Runs kernel and model on the same A, x and alpha, each with its own copy of y, and compares the
// results by bits. The ASSERT macros return from this function, so the first mismatch ends the
// sweep.
template <class Kernel, class Model>
void check_against_model(bool trans, const std::vector<shape>& shapes, Kernel kernel,
                         Model model) {
  rng r(trans ? 31 : 30);
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, 3}, {-1, -2}, {1, -1}};
  for (shape s : shapes)
    for (i64 extra_lda : {0, 3})
      for (auto [ix, iy] : incs) {
        // Keeps lda at least 1 when m is 0; the extra 3 leaves a gap between columns.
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
        // The stated size is 0 here, so even the first element must keep its canary.
        if (!trans && iy == 1) {
          ASSERT_TRUE(buf.untouched());
        }
      }
}

}  // namespace

TEST(HaswellDGemv, NoTransposeMatchesRowModel) {
  std::vector<shape> shapes;
  for (i64 m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
      shapes.push_back({m, n});
  // Sizes around one and two row blocks: 2047 is 2044 rows in fours plus 3, 2051 is a full block
  // plus 3, and 5000 is 2048 + 2048 + 904.
  for (i64 m : {2047, 2048, 2050, 2051, 4099, 5000})
    for (i64 n : {1, 3, 6})
      shapes.push_back({m, n});
  check_against_model(false, shapes,
                      [](i64 m, i64 n, double alpha, const double* a, i64 lda,
                         const double* x, i64 ix, double* y, i64 iy, double* buf) {
                        kolvane_HASWELL.dgemv_n(m, n, 0, alpha, a, lda, x, ix, y, iy, buf);
                      },
                      gemv_n_model);
}

TEST(HaswellDGemv, TransposeMatchesColumnModel) {
  std::vector<shape> shapes;
  for (i64 m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
      shapes.push_back({m, n});
  for (i64 m : {2047, 2048, 2052, 4099, 5000})
    for (i64 n : {1, 2, 5})
      shapes.push_back({m, n});
  // Here n crosses NB while m stays small, which exercises the cap on the column part of the
  // buffer.
  for (i64 n : {2047, 2048, 2049, 2051, 4100, 4103})
    for (i64 m : {3, 4, 9})
      shapes.push_back({m, n});
  check_against_model(true, shapes,
                      [](i64 m, i64 n, double alpha, const double* a, i64 lda,
                         const double* x, i64 ix, double* y, i64 iy, double* buf) {
                        kolvane_HASWELL.dgemv_t(m, n, 0, alpha, a, lda, x, ix, y, iy, buf);
                      },
                      gemv_t_model);
}

// The operation itself, exact on integers whatever the blocking.
TEST(HaswellDGemv, EqualsNaiveProductOnIntegers) {
  rng r(32);
  for (bool trans : {false, true})
    for (shape s : {shape{1, 1}, shape{3, 7}, shape{4, 4}, shape{2050, 9}, shape{7, 2053}})
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {-2, 3}}) {
        matrix A(s.m, s.n, s.m + 1, r, true);
        const i64 lx = trans ? s.m : s.n, ly = trans ? s.n : s.m;
        strided x(lx, ix), y(ly, iy);
        for (i64 i = 0; i < lx; ++i) x[i] = double(r.below(7) - 3);
        for (i64 i = 0; i < ly; ++i) y[i] = double(r.below(7) - 3);
        // Copied before the kernel runs, since the kernel updates y in place. Small integers and a
        // factor of 2 keep each partial sum exact, so the order of summation cannot matter.
        std::vector<double> want = y.values();
        for (i64 i = 0; i < s.m; ++i)
          for (i64 j = 0; j < s.n; ++j) {
            if (trans)
              want[j] += 2.0 * A.at(i, j) * x[i];
            else
              want[i] += 2.0 * A.at(i, j) * x[j];
          }
        work buf(trans ? gemv_t_buffer(s.m, s.n) : gemv_n_buffer(s.m, iy));
        auto f = trans ? kolvane_HASWELL.dgemv_t : kolvane_HASWELL.dgemv_n;
        f(s.m, s.n, 0, 2.0, A.v.data(), A.lda, x.ptr(), ix, y.ptr(), iy, buf.ptr());
        EXPECT_EQ(y.values(), want) << (trans ? "t" : "n") << " m " << s.m << " n " << s.n;
      }
}

// Empty shapes leave y alone and touch no buffer.
TEST(HaswellDGemv, EmptyShapesDoNothing) {
  strided y(4, 2);
  for (i64 i = 0; i < 4; ++i) y[i] = i;
  const double a[16] = {1}, x[4] = {1, 1, 1, 1};
  for (auto f : {kolvane_HASWELL.dgemv_n, kolvane_HASWELL.dgemv_t})
    for (shape s : {shape{0, 4}, shape{4, 0}, shape{-1, 4}, shape{4, -2}}) {
      // Negative sizes count as empty as well. The stride of 2 is one for which gemv_n would
      // otherwise use its buffer, yet the pointer is null. y is not reset between calls, as each
      // must leave it unchanged.
      f(s.m, s.n, 0, 1.0, a, 4, x, 1, y.ptr(), 2, nullptr);
      EXPECT_EQ(y.values(), (std::vector<double>{0, 1, 2, 3}));
    }
}
