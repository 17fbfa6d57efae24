// The PRESCOTT symmetric products, the set's own code (no other table binds
// them), in its own order, both precisions
// (two- or four-lane sums), bit for bit against the scalar model of
// test/support/l2_order_models.h. Every y element outside the vector and the
// x vector stay as they were; the results never depend on what the work area
// holds. (Its general products, code other tables bind too, are rows of
// kernel_gemv_test.cpp and kernel_l2_sse_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l2_order_models.h"
#include "support/model_operands.h"
#include "support/table_runs.h"
#include "unit/l2_svec_support.h"

namespace {

using i64 = std::int64_t;
using namespace l2_svec;

const tesmira::target_table& pr = kolvane_PRESCOTT;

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
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  unsigned seed = 1;
  for (bool upper : {true, false})
    for (const symv_case& c : symv_cases(upper)) {
      check_symv<double>(upper, 2, c, seed++);
      check_symv<float>(upper, 4, c, seed++);
    }
}

}  // namespace
