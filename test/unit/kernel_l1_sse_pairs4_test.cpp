// The double sum of absolute values and dot product in four two-lane sums
// (kernel/shared/dl1_pairs4.h), bit for bit against the models of
// support/l1_models.h (compiled without contraction: every product is
// rounded before it is added, as the kernels do on SSE2 and SSE3), one row
// per table that binds them (PRESCOTT, CORE2).
#include <gtest/gtest.h>

#include <utility>

#include "support/l1_models.h"
#include "unit/kernel_l1_rows.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

using l1rows::L1Rows;
using l1rows::row_name;
using l1rows::rows_of;

using DPairs4 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DPairs4, ::testing::ValuesIn(rows_of({"PRESCOTT", "CORE2"})),
                         row_name);

// Every tail of the 16-element steps, both placements of x and y, strides
// of both signs; a NaN and an infinity reach the sums they meet.
TEST_P(DPairs4, AsumAndDotFollowTheirOrders) {
  const tesmira::target_table& t = table();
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
          EXPECT_TRUE(same(t.dasum_k(n, px, incx), tesmira_test::asum_pairs4_model(n, px, incx)));
          EXPECT_TRUE(same(t.ddot_k(n, px, incx, py, incy),
                           tesmira_test::dot_pairs4_model(n, px, incx, py, incy)));
        }
}

}  // namespace
