// The NEHALEM double table: every double slot holds a kernel. Its dot
// products are rows of kernel_l1_sse_double_test.cpp, its GEMM and TRMM
// micro-kernels of kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp,
// its gemv and symmetric products of kernel_l2_sse_test.cpp; the slots that
// are other sets' code are compared with those sets in double_twins_test.cpp.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"

namespace {

TEST(NehalemDouble, EveryDoubleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(NH_BOUND)
#undef NH_BOUND
}

}  // namespace
