// The NEHALEM single table: every slot holds a kernel. Its Level-1 kernels
// of shared code (the dot product, the plain sum, axpy, axpby, the rotation
// and the scaling) are rows of kernel_l1_sse_single_test.cpp, its GEMM and
// TRMM micro-kernels and packing copies of kernel_gemm_sse_test.cpp and
// kernel_tri_sse_test.cpp, its gemv and symmetric products of
// kernel_l2_sse_test.cpp, the slots that are other sets' code of
// kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"

namespace {

TEST(NehalemSingle, EverySingleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(NH_BOUND)
#undef NH_BOUND
}

}  // namespace
