// The PRESCOTT set's own code: its double norm bit for bit against the model
// of its order. Its sum of absolute values and dot product in four two-lane
// sums are rows of kernel_l1_sse_pairs4_test.cpp; its GEMM and TRMM micro-
// kernels are rows of kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp;
// the slots that are other sets' code are compared with those sets in
// double_twins_test.cpp (double) and run the tests of the NEHALEM single
// code on this table (kernel_l1_sse_single_test.cpp,
// kernel_gemm_sse_test.cpp, kernel_twins_sse_test.cpp), its complex slots
// are rows of kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/table_runs.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& pr = kolvane_PRESCOTT;

// dnrm2: the order of the shared extended-precision norm
// (support/l1_models.h), in the set's own code.
double nrm2_model(i64 n, const double* x, i64 incx) { return tesmira_test::nrm2_x87_model(n, x, incx); }

// Every tail of the 8-element steps, both placements of x, strides of
// both signs; a NaN and an infinity reach the sums they meet; the norm of
// values far beyond the double range's square root stays finite.
TEST(PrescottDouble, NormFollowsItsOrder) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  rng r(11);
  for (i64 n : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 30, 31, 33, 47, 100, 1001})
    for (i64 incx : {1, 2, -1, 3, 0})
      for (int ox : {0, 1}) {
        if (incx != 1 && ox == 1) continue;
        strided x(n, incx, ox);
        fill_random(x, r);
        if (n > 20 && ox == 0) x[13] = kNaN;
        if (n > 40 && ox == 1) x[37] = -kInf;
        SCOPED_TRACE(::testing::Message() << "n " << n << " inc " << incx << " offset " << ox);
        EXPECT_TRUE(same(pr.dnrm2_k(n, x.ptr(), incx), nrm2_model(n, x.ptr(), incx)));
      }
  std::vector<double> big(19, 0x1p700);
  big[5] = -0x1p-1000;
  EXPECT_EQ(pr.dnrm2_k(19, big.data(), 1), nrm2_model(19, big.data(), 1));
  EXPECT_TRUE(std::isfinite(pr.dnrm2_k(19, big.data(), 1)));
}

}  // namespace
