// The CORE2 double table: every double and single slot holds a kernel.
// Its GEMM, TRMM and TRSM kernels are rows of kernel_gemm_sse_test.cpp and
// kernel_tri_sse_test.cpp, its gemv and symmetric products of
// kernel_l2_sse_test.cpp and kernel_gemv_test.cpp; its Level-1 kernels of
// shared code of kernel_l1_sse_pairs4_test.cpp (sum of absolute values,
// dot), kernel_l1_sse_double_test.cpp (axpy, scal, rotation, copy, grouped
// sum), kernel_l1_sse_single_test.cpp and kernel_l1_update_test.cpp
// (single axpy, rotation, scaling); the slots that are other sets' code are
// compared with those sets in double_twins_test.cpp (double) and
// kernel_twins_sse_test.cpp (single and complex).
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"

namespace {

TEST(Core2, EveryDoubleAndSingleSlotHoldsAKernel) {
#define C2_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_CORE2, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(C2_BOUND)
  TT_SLOTS_s(C2_BOUND)
#undef C2_BOUND
}

}  // namespace
