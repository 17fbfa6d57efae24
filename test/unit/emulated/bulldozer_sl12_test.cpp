// The BULLDOZER single Level-1 kernels and the slots that are another
// set's code: the dot product's blocks bit for bit against the scalar model
// of its order (its gemv and symmetric products: kernel_level2_fma4_test.cpp);
// the slots that are another set's code against that set's slots, byte for
// byte. The kernels use FMA4: the tests run where the
// processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/bulldozer_support.h"
#include "unit/emulated/real_twin_runners.h"
#include "unit/emulated/bulldozer_l12_models.h"
#include "unit/emulated/fma4_single_values.h"

namespace {

using bd_test::bd;
using bd_test::installed;

using i64 = std::int64_t;
using cplx_twins::randoms;
using real_twins::run;
using real_twins::twin;
using fma4_single::same;
using fma4_single::values;

TEST(BulldozerSingleL1, EverySingleSlotHoldsAKernel) {
#define BD_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_BULLDOZER, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(BD_BOUND)
#undef BD_BOUND
}

// ---- dot product -------------------------------------------------------------

TEST(BulldozerSingleL1, DotFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  for (i64 n : {0, 1, 15, 31, 32, 33, 64, 95, 100, 1001})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}})
      for (int off : {0, 1}) {
        const std::vector<float> xs = values(n * ix + 2, unsigned(n + 1)),
                                 ys = values(n * iy + 2, unsigned(n + 2));
        const float* x = xs.data() + off;
        const float* y = ys.data() + 1 - off;
        EXPECT_TRUE(same(bd().sdot_k(n, x, ix, y, iy), tesmira_test::sdot_model(true, 4, n, x, ix, y, iy)))
            << "n " << n << " incs " << ix << "," << iy << " offset " << off;
      }
  // Elements 0 and 16 share a partial sum, the second product fused into
  // it: 2^-24, where a rounded product would give 0.
  std::vector<float> x(32, 0.0f), y(32, 0.0f);
  x[0] = -(1.0f + 0x1p-11f), y[0] = 1.0f;
  x[16] = y[16] = 1.0f + 0x1p-12f;
  EXPECT_EQ(bd().sdot_k(32, x.data(), 1, y.data(), 1), 0x1p-24f);
}

// ---- the slots of other sets ---------------------------------------------------

// Every such slot of the BULLDOZER table against the slot of the set whose
// code it is (with `kolvane` at the BULLDOZER table, so that the rank-1
// update and the matrix add reach the same copy, axpy, scal and axpby).
TEST(BulldozerSingleTwins, SlotsOfOtherSetsGiveTheirBits) {
  SKIP_WITHOUT_TABLE();
  installed on;
#define BD_TW(slot, other) twin{#slot " / " #other, run(bd().slot), run(kolvane_##other.slot)},
#define BD_HW(slot) BD_TW(slot, HASWELL)
#define BD_SB(slot) BD_TW(slot, SANDYBRIDGE)
#define BD_SMALL(x, y) BD_HW(sgemm_small_kernel_##x##y) BD_HW(sgemm_small_kernel_b0_##x##y)
  const twin twins[] = {
      BD_HW(samax_k) BD_HW(samin_k) BD_HW(smax_k) BD_HW(smin_k) BD_HW(isamax_k)
      BD_HW(isamin_k) BD_HW(ismax_k) BD_HW(ismin_k) BD_HW(snrm2_k) BD_TW(sasum_k, ZEN)
      BD_SB(ssum_k) BD_SB(scopy_k) BD_SB(srot_k) BD_SB(saxpy_k) BD_SB(sscal_k) BD_SB(sswap_k)
      BD_HW(saxpby_k) BD_HW(sger_k) BD_SB(sgemm_beta) BD_SB(sneg_tcopy)
      BD_SB(sgemm_incopy) BD_SB(sgemm_itcopy)
      BD_HW(sgemm_small_matrix_permit) BD_SMALL(n, n) BD_SMALL(n, t) BD_SMALL(t, n)
      BD_SMALL(t, t)
      BD_HW(somatcopy_k_cn) BD_HW(somatcopy_k_ct) BD_HW(somatcopy_k_rn) BD_HW(somatcopy_k_rt)
      BD_HW(simatcopy_k_cn) BD_HW(simatcopy_k_ct) BD_HW(simatcopy_k_rn) BD_HW(simatcopy_k_rt)
      BD_HW(sgeadd_k)};
#undef BD_SMALL
#undef BD_SB
#undef BD_HW
#undef BD_TW
  real_twins::expect_same(twins);
  EXPECT_EQ(std::size(twins), 40u);
}

}  // namespace
