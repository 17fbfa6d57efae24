// The BULLDOZER single Level-3 kernels against the scalar models of their
// orders, bit for bit (bulldozer_l3_models.h): the 16 x 2 micro-kernel (16 x
// 3 tiles over the six-column groups copied while k <= 341, read in place
// beyond), its TRMM tiles, and the four TRSM kernels through the table's
// sgemm_kernel slot with fused solves of the full 16 x 2 blocks. The kernels
// use FMA4: the tests run where the processor has FMA4, and on the
// emulation build.
#include <gtest/gtest.h>

#include "unit/emulated/bulldozer_support.h"
#include "unit/emulated/bulldozer_l3_models.h"

namespace {

using bd_test::bd;
using bd_test::installed;

TEST(BulldozerSingle, GemmKernelFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  bd3::check_gemm<float>(bd().sgemm_kernel, 16, {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33},
                         {1, 3, 7, 8, 9, 16, 17, 168, 341, 342, 400});
}

TEST(BulldozerSingle, TrmmKernelsSumEachTileOverItsWindow) {
  SKIP_WITHOUT_TABLE();
  bd3::check_trmm<float>(
      {bd().strmm_kernel_LN, bd().strmm_kernel_LT, bd().strmm_kernel_RN, bd().strmm_kernel_RT}, 16);
}

TEST(BulldozerSingle, TrsmKernelsFollowTheirOrders) {
  SKIP_WITHOUT_TABLE();
  installed on;
  bd3::check_trsm<float>(
      {bd().strsm_kernel_LN, bd().strsm_kernel_LT, bd().strsm_kernel_RN, bd().strsm_kernel_RT}, 16,
      false);
}

}  // namespace
