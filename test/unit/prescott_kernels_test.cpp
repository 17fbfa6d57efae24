// The PRESCOTT double and single kernels whose order of operations is their
// own, bit for bit against scalar models of that order (compiled without
// contraction: every product is rounded before it is added, as the kernels
// do on SSE2 and SSE3). The slots that are other sets' code are compared
// with those sets in double_twins_test.cpp (double) and run the NEHALEM
// single tests on this table (nehalem_skernels_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/haswell_dl_support.h"
#include "unit/sandybridge_models.h"

using namespace dl;

namespace {

const tesmira::target_table& pr = kolvane_PRESCOTT;

TEST(Prescott, EveryDoubleAndSingleSlotHoldsAKernel) {
#define PR_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_PRESCOTT, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(PR_BOUND)
  TT_SLOTS_s(PR_BOUND)
#undef PR_BOUND
}

// The sum of an element of an h x w tile over its steps, chunks of 8 and
// then the single steps: 4 x 4, 2 x 4, 1 x 4 and 4 x 2 one sum in step
// order; 2 x 2 and 4 x 1 the even and odd steps of the chunks apart, the
// single steps into the even sum, even + odd; 1 x 2 and 2 x 1 four sums by
// step mod 4, the single steps into s0, (s0 + s1) + (s2 + s3); 1 x 1 the
// same four sums, (s0 + s2) + (s1 + s3).
struct prescott_sum {
  template <class P> double operator()(int h, int w, i64 len, P p) const {
    const int parts = h * w >= 8 || (h == 1 && w == 4) ? 1 : h * w == 4 ? 2 : 4;
    const i64 chunked = parts > 1 ? len / 8 * 8 : 0;
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (i64 l = 0; l < len; ++l) {
      double& q = s[l < chunked ? l % parts : 0];
      q = q + p(l);
    }
    if (parts == 2) return s[0] + s[1];
    if (parts == 4 && h * w == 1) return (s[0] + s[2]) + (s[1] + s[3]);
    if (parts == 4) return (s[0] + s[1]) + (s[2] + s[3]);
    return s[0];
  }
};

// The micro-kernel and the TRMM kernels: panels 4 and 4 wide; k = 0 still
// updates C. The depths cross zero, one and two chunks with and without
// single steps.
TEST(PrescottDouble, GemmKernelSumsEachTileInItsOrder) {
  sandybridge_model::gemm_rows<double>(pr.dgemm_kernel, 4, 4, {1, 2, 3, 4, 5, 7, 11},
                                       {1, 2, 3, 4, 5, 7, 9, 13},
                                       {0, 1, 3, 7, 8, 9, 15, 16, 21, 64, 67}, true, 0,
                                       prescott_sum{});
}

TEST(PrescottDouble, TrmmKernelsSumEachTileOverItsWindow) {
  using F = tesmira::tf_tri_kernel<double>;
  sandybridge_model::trmm_rows<double, F>({{"LN", pr.dtrmm_kernel_LN, true, true},
                                           {"LT", pr.dtrmm_kernel_LT, true, false},
                                           {"RN", pr.dtrmm_kernel_RN, false, true},
                                           {"RT", pr.dtrmm_kernel_RT, false, false}},
                                          4, 4, {{5, 3}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {7, 21}},
                                          {0, 4, 8}, prescott_sum{});
}

// The sum of an element of an h x w tile over its steps, chunks of 8 (16 in
// the 2 x 1 tile) and then the single steps: 8 x 4, 4 x 4 and 8 x 2 one sum
// in step order; 2 x 1 eight sums by step mod 8, the single steps into P0,
// ((P0 + P2) + (P4 + P6)) + ((P1 + P3) + (P5 + P7)); 1 x 1 four sums by step
// mod 4, (P0 + P1) + (P2 + P3); every other shape the even and odd steps of
// the chunks apart, the single steps into the even sum, even + odd.
struct prescott_ssum {
  template <class P> float operator()(int h, int w, i64 len, P p) const {
    const int parts = h * w >= 16 ? 1 : w == 1 && h == 2 ? 8 : w == 1 && h == 1 ? 4 : 2;
    const i64 chunk = parts == 8 ? 16 : 8;
    const i64 chunked = parts > 1 ? len / chunk * chunk : 0;
    float s[8] = {};
    for (i64 l = 0; l < len; ++l) {
      float& q = s[l < chunked ? l % parts : 0];
      q = q + p(l);
    }
    if (parts == 8) return ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
    if (parts == 4) return (s[0] + s[1]) + (s[2] + s[3]);
    if (parts == 2) return s[0] + s[1];
    return s[0];
  }
};

// The micro-kernel and the TRMM kernels: panels 8 and 4 wide; every tile
// shape (m = 15, n = 7); k = 0 still updates C; depths across one and two
// chunks of 8 and of 16, up to the kernel's limit of 256.
TEST(PrescottSingle, GemmKernelSumsEachTileInItsOrder) {
  sandybridge_model::gemm_rows<float>(pr.sgemm_kernel, 8, 4, {1, 2, 3, 4, 7, 8, 9, 15, 17},
                                      {1, 2, 3, 4, 5, 7, 9},
                                      {0, 1, 3, 7, 8, 10, 15, 16, 19, 20, 33, 256}, true, 256,
                                      prescott_ssum{});
}

TEST(PrescottSingle, TrmmKernelsSumEachTileOverItsWindow) {
  using F = tesmira::tf_tri_kernel<float>;
  sandybridge_model::trmm_rows<float, F>({{"LN", pr.strmm_kernel_LN, true, true},
                                          {"LT", pr.strmm_kernel_LT, true, false},
                                          {"RN", pr.strmm_kernel_RN, false, true},
                                          {"RT", pr.strmm_kernel_RT, false, false}},
                                         8, 4, {{15, 7}, {5, 15}, {3, 7}, {16, 9}, {1, 1}, {9, 21}},
                                         {0, 4, 8}, prescott_ssum{});
}

}  // namespace
