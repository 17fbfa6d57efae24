// The SANDYBRIDGE set's own double code: the row-interchange copy at its
// width of 4 (the rows-in-pairs template that other sets bind at width 2).
// Its Level-1 kernels of shared code are rows of
// kernel_l1_sse_double_test.cpp (dot, float dot in double, grouped sum,
// axpy, scal, rotation, value searches) and of kernel_l1_reduce_test.cpp
// (norm), its TRMM kernels of kernel_tri_sse_test.cpp, the negating copy of
// kernel_gemm_sse_test.cpp, the gemv and symmetric products of
// kernel_l2_sse_test.cpp, the micro-kernel of the GEMM engine's model table
// (kernel_model_test.cpp); the slots that are other sets' code are compared
// with those sets in double_twins_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/table_runs.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& sb = kolvane_SANDYBRIDGE;

// The row-interchange copy: groups of 4, 2, 1 columns, rows in pairs with
// both values and both pivot rows read first.
TEST(SandybridgeDouble, LaswpCopyTakesRowsInPairs) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_SANDYBRIDGE, "SANDYBRIDGE");
  const i64 lda = 4;
  auto matrix = [&](i64 n) {
    std::vector<double> a(lda * n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < lda; ++i) a[i + j * lda] = double(10 * (i + 1) + j);
    return a;
  };
  {  // n = 5, rows 1..3, pivots (3, 2, 3): the old rows 3, 2, 1.
    std::vector<double> a = matrix(5), buf(15 + 4, kCanary);
    const int ipiv[] = {3, 2, 3};
    sb.dlaswp_ncopy(5, 1, 3, a.data(), lda, ipiv, buf.data());
    for (i64 t = 0; t < 3; ++t)
      for (i64 c = 0; c < 4; ++c) EXPECT_EQ(buf[t * 4 + c], double(10 * (3 - t) + c));
    for (i64 t = 0; t < 3; ++t) EXPECT_EQ(buf[12 + t], double(10 * (3 - t) + 4));
    EXPECT_TRUE(same(buf[15], kCanary));
    for (i64 j = 0; j < 5; ++j) {
      EXPECT_EQ(a[0 + j * lda], double(10 + j));
      EXPECT_EQ(a[1 + j * lda], double(20 + j));
      EXPECT_EQ(a[2 + j * lda], double(10 + j));  // row 3 holds the old row 1
    }
  }
  {  // A pair whose pivots are both k + 1: A(k+1), then A(k); A not written.
    std::vector<double> a = matrix(7), before = a, buf(14 + 4, kCanary);
    const int ipiv[] = {2, 2};
    sb.dlaswp_ncopy(7, 1, 2, a.data(), lda, ipiv, buf.data());
    EXPECT_EQ(a, before);
    // Groups of 4, 2, 1 columns at offsets 0, 8 and 12.
    for (i64 c = 0; c < 4; ++c) {
      EXPECT_EQ(buf[c], double(20 + c));
      EXPECT_EQ(buf[4 + c], double(10 + c));
    }
    EXPECT_EQ(buf[8], 24.0);
    EXPECT_EQ(buf[10], 14.0);
    EXPECT_EQ(buf[12], 26.0);
    EXPECT_EQ(buf[13], 16.0);
  }
  {  // Both pivots p > k + 1: A(p), then A(k); A(p) receives A(k + 1).
    std::vector<double> a = matrix(1), buf(2 + 2, kCanary);
    const int ipiv[] = {4, 4};
    sb.dlaswp_ncopy(1, 1, 2, a.data(), lda, ipiv, buf.data());
    EXPECT_EQ(buf[0], 40.0);
    EXPECT_EQ(buf[1], 10.0);
    EXPECT_EQ(a[3], 20.0);
  }
}

}  // namespace
