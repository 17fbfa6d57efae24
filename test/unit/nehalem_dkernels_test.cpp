// The NEHALEM double kernels whose order of operations is their own, bit for
// bit against scalar models of that order (compiled without contraction:
// every product is rounded before it is added, as the kernels do on SSE2 and
// SSE3): the dot products. Its GEMM and TRMM micro-kernels are rows of
// kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp, its gemv and
// symmetric products of kernel_l2_sse_test.cpp; the slots that are other sets' code are
// compared with those sets in double_twins_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& nh = kolvane_NEHALEM;

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(n > 0 ? n : 0);
  for (double& x : v) x = r.value();
  return v;
}

TEST(NehalemDouble, EveryDoubleSlotHoldsAKernel) {
#define NH_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_NEHALEM, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(NH_BOUND)
#undef NH_BOUND
}

// dsdot: every product exact in double, in two double lanes
// (support/l1_models.h).
double dsdot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  return tesmira_test::dsdot_model(2, n, x, incx, y, incy);
}

TEST(NehalemDouble, DotFollowsItsOrder) {
  rng r(3);
  for (i64 n : {0, 1, 3, 8, 15, 16, 17, 24, 33, 100, 257})
    for (i64 inc : {1, 2, -1}) {
      const i64 incy = inc == 1 ? 1 : 3;
      strided x(n, inc, 1), y(n, incy, 2);
      fill_random(x, r);
      fill_random(y, r);
      EXPECT_TRUE(same(nh.ddot_k(n, x.ptr(), inc, y.ptr(), incy),
                       tesmira_test::ddot_2lane_model(false, n, x.ptr(), inc, y.ptr(), incy)))
          << "ddot n " << n << " inc " << inc;
    }
  for (i64 n : {0, 5, 31, 32, 33, 64, 100})
    for (i64 inc : {1, 2}) {
      std::vector<float> x(n * inc + 1), y(n * inc + 1);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(nh.dsdot_k(n, x.data(), inc, y.data(), inc),
                       dsdot_model(n, x.data(), inc, y.data(), inc)))
          << "dsdot n " << n << " inc " << inc;
    }
}

}  // namespace
