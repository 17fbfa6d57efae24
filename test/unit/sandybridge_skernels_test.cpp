// The SANDYBRIDGE single table: every slot holds a kernel. Its Level-1
// kernels of shared code (the dot product, the plain sum, axpy, the
// rotation and the scaling) are rows of kernel_l1_sse_single_test.cpp, its
// TRMM kernels of kernel_tri_sse_test.cpp, its inner and negating copies of
// kernel_gemm_sse_test.cpp, the micro-kernel of the GEMM engine's model
// table (kernel_model_test.cpp), the slots that are the HASWELL or ZEN
// set's code of kernel_twins_sse_test.cpp.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"

namespace {

TEST(SandybridgeSingle, EverySingleSlotHoldsAKernel) {
#define SB_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_SANDYBRIDGE, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(SB_BOUND)
#undef SB_BOUND
}

// gemv_n, gemv_t and the symmetric products: kernel_sl2_test.cpp runs them
// against the HASWELL frames' models with this set's rules.

}  // namespace
