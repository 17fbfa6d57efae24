// The PRESCOTT real Level-2 kernels of the set's own order, both precisions,
// bit for bit against the scalar models of test/support/l2_order_models.h:
// dgemv_n (every row's sum formed apart, then added into y), sgemv_n and
// sgemv_t (one element at a time, blocks of 4096 rows and the last m mod 16
// rows apart), and the symmetric products in two- or four-lane sums. Every
// y element outside the vector and the x vector stay as they were; the
// results never depend on what the work area holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l2_order_models.h"
#include "support/model_operands.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::same;

const tesmira::target_table& pr = kolvane_PRESCOTT;

template <class T> T canary() { return -std::numeric_limits<T>::infinity(); }

// A strided vector with canaries between and around its elements; ptr() is
// logical element 0 (the last in memory for a negative increment).
template <class T> struct svec {
  std::vector<T> store;
  i64 n, inc, span;
  svec(const std::vector<T>& v, i64 inc_) : n(i64(v.size())), inc(inc_) {
    span = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store.assign(span + 8, canary<T>());
    for (i64 i = 0; i < n; ++i) (*this)[i] = v[i];
  }
  T* ptr() { return store.data() + 4 + (inc < 0 ? span - 1 : 0); }
  T& operator[](i64 i) { return ptr()[i * inc]; }
  // The logical elements match want and everything else is a canary.
  ::testing::AssertionResult equals(const std::vector<T>& want) {
    std::vector<T> exp(store.size(), canary<T>());
    T* base = exp.data() + 4 + (inc < 0 ? span - 1 : 0);
    for (i64 i = 0; i < n; ++i) base[i * inc] = want[i];
    for (std::size_t k = 0; k < store.size(); ++k)
      if (!same(store[k], exp[k]))
        return ::testing::AssertionFailure() << "storage " << k << ": got " << store[k]
                                             << ", want " << exp[k];
    return ::testing::AssertionSuccess();
  }
};

template <class T> std::vector<T> values(i64 n, unsigned seed) {
  return tesmira_test::operands<T>(n, 0, 0, seed).a;
}

// Work areas filled with NaN: a kernel that read past what it wrote would
// carry them into y.
template <class T> std::vector<T> work_area(i64 m) {
  return std::vector<T>(4 * m + 1024, std::numeric_limits<T>::quiet_NaN());
}
template <class T> T* aligned16(std::vector<T>& v) {
  auto p = reinterpret_cast<std::uintptr_t>(v.data());
  return reinterpret_cast<T*>((p + 15) & ~std::uintptr_t(15));
}

struct symv_case {
  i64 m, offset, incx, incy;
};

template <class T> void check_symv(bool upper, int W, const symv_case& c, unsigned seed) {
  const i64 m = c.m, lda = m + 3;
  const std::vector<T> a = values<T>(lda * (m > 0 ? m : 1), seed);
  const std::vector<T> xv = values<T>(m, seed + 1), yv = values<T>(m, seed + 2);
  const T alpha = T(-0.8125) + T(seed % 3) * T(0.5);
  std::vector<T> want = yv;
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  tesmira_test::symv_lanes_model<T>(upper, W, m, c.offset, alpha, A,
                                    [&](i64 i) { return xv[i]; },
                                    [&](i64 i) -> T& { return want[i]; });
  svec<T> x(xv, c.incx), y(yv, c.incy);
  std::vector<T> work = work_area<T>(m);
  int (*kern)(i64, i64, T, const T*, i64, const T*, i64, T*, i64, T*);
  if constexpr (sizeof(T) == 8)
    kern = upper ? pr.dsymv_U : pr.dsymv_L;
  else
    kern = upper ? pr.ssymv_U : pr.ssymv_L;
  kern(m, c.offset, alpha, a.data(), lda, x.ptr(), c.incx, y.ptr(), c.incy, aligned16(work));
  EXPECT_TRUE(y.equals(want)) << (upper ? "U" : "L") << " m " << m << " offset " << c.offset
                              << " incs " << c.incx << "," << c.incy << " seed " << seed;
  EXPECT_TRUE(x.equals(xv));
}

// Every column step and tail: groups of four, the two- and one-column
// steps (m mod 4), rows below a group by whole registers, pairs and one
// row; the column ranges the threaded drivers pass (offset < m), offset 0,
// and strided vectors of both signs.
std::vector<symv_case> symv_cases(bool upper) {
  std::vector<symv_case> cs;
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, -1}, {-3, 2}};
  for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 23, 37, 40})
    for (auto [ix, iy] : incs) {
      cs.push_back({m, m, ix, iy});
      // Upper: m - offset a multiple of 4; lower: offset a multiple of 4.
      for (i64 q = 4; q <= m; q += 8) cs.push_back({m, upper ? m - q : q - 4, ix, iy});
    }
  return cs;
}

TEST(PrescottLevel2, SymmetricProductsFollowTheirLaneOrder) {
  unsigned seed = 1;
  for (bool upper : {true, false})
    for (const symv_case& c : symv_cases(upper)) {
      check_symv<double>(upper, 2, c, seed++);
      check_symv<float>(upper, 4, c, seed++);
    }
}

TEST(PrescottLevel2, RowSumsOfTheGeneralProducts) {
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
        (trans ? pr.sgemv_t : pr.sgemv_n)(g.m, g.n, 0, alpha, a.data(), lda, xs.ptr(), g.incx,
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
        pr.dgemv_n(g.m, g.n, 0, alpha, a.data(), lda, xs.ptr(), g.incx, ys.ptr(), g.incy,
                   aligned16(work));
        EXPECT_TRUE(ys.equals(want)) << "dgemv_n " << g.m << "x" << g.n;
      }
    }
}

// dgemv_n: y on either 8-byte placement and odd lda give the same sums; no
// columns leave y and the work area untouched; more than 2^21 rows run as
// two row blocks, x read again for the second.
TEST(PrescottLevel2, DoubleGemvNPlacementsAndRowBlocks) {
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
        pr.dgemv_n(m, n, 0, 0.75, a.data(), lda, xv.data(), 1, ybuf.data() + yoff, 1, work.data());
        bool ok = true;
        for (i64 i = 0; i < m && ok; ++i) ok = same(ybuf[yoff + i], want[i]);
        EXPECT_TRUE(ok) << "m " << m << " lda " << lda << " y offset " << yoff;
        if (m > 100) continue;
        std::vector<double> y0 = ybuf, w0(m + 16, 7.0), w = w0;
        pr.dgemv_n(m, 0, 0, 0.75, a.data(), lda, xv.data(), 1, ybuf.data(), 1, w.data());
        EXPECT_EQ(std::memcmp(ybuf.data(), y0.data(), 8 * y0.size()), 0);
        EXPECT_EQ(w, w0);
      }
}

}  // namespace
