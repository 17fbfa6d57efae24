// The PILEDRIVER single kernels: those of the set's own orders bit for bit
// against scalar models (the rotation and the scaling at every place of x
// and y in their 16-byte lines, the dot product's four fused four-lane
// sums on FMA3, dsdot's double sums, axpy's fused blocks, the symmetric
// products over the copy of alpha * x at four lanes); BULLDOZER's GEMM,
// TRMM and TRSM kernels against the models of BULLDOZER's orders; the
// slots that are another set's code against that set's slots, byte for
// byte. The kernels use FMA4: the tests run where the processor has FMA4,
// and on the emulation build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/bulldozer_l12_models.h"
#include "unit/emulated/bulldozer_l3_models.h"
#include "unit/emulated/bulldozer_support.h"
#include "unit/emulated/real_twin_runners.h"
#include "unit/emulated/sse_single_checks.h"
#include "unit/emulated/symv_xcopy_model.h"

namespace {

using i64 = std::int64_t;
using bd_test::installed;

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

using namespace sse_single;

TEST(PiledriverSingle, EverySingleSlotHoldsAKernel) {
#define PD_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_PILEDRIVER, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(PD_BOUND)
#undef PD_BOUND
}

// ---- rotation and scaling ------------------------------------------------------

// The rotation element by element on every path (sse_single_checks.h).
TEST(PiledriverSingle, RotationIsElementwiseOnEveryPath) {
  SKIP_WITHOUT_FMA4_TABLE();
  check_srot_elementwise(pd());
}

// Zeros stored or products, as the flag and alpha say (sse_single_checks.h).
TEST(PiledriverSingle, ScalingStoresZerosOrMultiplies) {
  SKIP_WITHOUT_FMA4_TABLE();
  check_sscal_zero_or_multiply(pd());
}

// ---- dot products and axpy ----------------------------------------------------

TEST(PiledriverSingle, DotFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  for (i64 n : {0, 1, 31, 32, 33, 95, 100, 1001, 4096, 4127})
    for (auto [ix, iy] : kIncs)
      for (int off : {0, 1}) {
        fvec x(n, ix, off), y(n, iy, 1 - off);
        fill(x, unsigned(n + 4));
        fill(y, unsigned(n + 5));
        const std::vector<float> xv = x.values(), yv = y.values();
        const float want = tesmira_test::sdot_model(true, 4, n, xv.data(), 1, yv.data(), 1);
        const float got = pd().sdot_k(n, x.ptr(), ix, y.ptr(), iy);
        if (ix == 1 && iy == 1)
          EXPECT_TRUE(same(got, want)) << "n " << n << " offset " << off;
        else {
          // The strided order on the logical elements.
          double d = 0.0;
          i64 i = 0;
          for (; i + 1 < n; i += 2) d = d + double(xv[i] * yv[i] + xv[i + 1] * yv[i + 1]);
          if (i < n) d = d + double(xv[i] * yv[i]);
          EXPECT_TRUE(same(got, float(d))) << "n " << n << " incs " << ix << "," << iy;
        }
      }
  // Elements 8 and 12 meet in lane 0 of the third and fourth sums before
  // they meet 2^24: a single running float sum would give 2^24.
  std::vector<float> x(32, 0.0f), y(32, 1.0f);
  x[0] = 0x1p24f, x[8] = x[12] = 1.0f;
  EXPECT_EQ(pd().sdot_k(32, x.data(), 1, y.data(), 1), 0x1p24f + 2.0f);
  // dsdot keeps every product and partial sum in double.
  std::vector<float> u(33, 0.0f), v(33, 1.0f);
  u[0] = 0x1p24f, u[1] = 1.0f;
  EXPECT_EQ(pd().dsdot_k(32, u.data(), 1, v.data(), 1), 0x1p24 + 1.0);
  u[32] = 1.0f;
  EXPECT_EQ(pd().dsdot_k(33, u.data(), 1, v.data(), 1), 0x1p24 + 2.0);
}

// Unit increments: every element one fused multiply-add (the blocks of 32
// and, as HASWELL's, the rest); other increments a rounded product plus y.
TEST(PiledriverSingle, AxpyFusesItsUnitStridePath) {
  SKIP_WITHOUT_FMA4_TABLE();
  const float e = 1.0f + 0x1p-12f;
  for (i64 inc : {1, 2}) {
    std::vector<float> x(33 * inc, e), y(33 * inc, -1.0f);
    pd().saxpy_k(33, 0, 0, e, x.data(), inc, y.data(), inc, nullptr, 0, nullptr);
    for (i64 i = 0; i < 33; ++i)
      EXPECT_EQ(y[i * inc], inc == 1 ? 0x1p-11f + 0x1p-24f : 0x1p-11f) << i << " inc " << inc;
  }
  // A zero alpha is not special: an infinite x gives NaN.
  float xi[32], yi[32];
  for (int i = 0; i < 32; ++i) xi[i] = i == 5 ? kInff : 1.0f, yi[i] = 2.0f;
  pd().saxpy_k(32, 0, 0, 0.0f, xi, 1, yi, 1, nullptr, 0, nullptr);
  EXPECT_TRUE(std::isnan(yi[5]));
  EXPECT_EQ(yi[4], 2.0f);
}

// ---- symmetric products --------------------------------------------------------

// The symmetric products against the four-lane model (sse_single_checks.h);
// BARCELONA's are the same code, built for its SSE class: the same checks on
// its table, wherever the tests run.
TEST(PiledriverSingle, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  check_ssymv_order(pd());
}
TEST(BarcelonaSingle, SymmetricProductsFollowPiledriversOrder) {
  check_ssymv_order(kolvane_BARCELONA);
}

// On integer values every sum is exact (symv_xcopy_model.h).
TEST(PiledriverSingle, SymmetricProductsAddTheirShares) {
  SKIP_WITHOUT_FMA4_TABLE();
  expect_symv_shares(pd().ssymv_U, pd().ssymv_L);
}
TEST(BarcelonaSingle, SymmetricProductsAddTheirShares) {
  expect_symv_shares(kolvane_BARCELONA.ssymv_U, kolvane_BARCELONA.ssymv_L);
}

// ---- Level 3: BULLDOZER's kernels ----------------------------------------------

TEST(PiledriverSingle, Level3KernelsFollowBulldozersOrders) {
  SKIP_WITHOUT_FMA4_TABLE();
  bd3::check_gemm<float>(pd().sgemm_kernel, 16, {1, 2, 3, 5, 8, 15, 16, 17, 33},
                         {1, 3, 8, 9, 17, 192, 341});
  bd3::check_trmm<float>(
      {pd().strmm_kernel_LN, pd().strmm_kernel_LT, pd().strmm_kernel_RN, pd().strmm_kernel_RT}, 16);
  installed on(pd());
  bd3::check_trsm<float>(
      {pd().strsm_kernel_LN, pd().strsm_kernel_LT, pd().strsm_kernel_RN, pd().strsm_kernel_RT}, 16,
      false);
}

// ---- the slots of other sets ---------------------------------------------------

// Every slot that holds another set's code against that set's slot (with
// `kolvane` at the PILEDRIVER table, so that the rank-1 update and the
// matrix add reach its copy, axpy, scal and axpby).
TEST(PiledriverSingleTwins, SlotsOfOtherSetsGiveTheirBits) {
  SKIP_WITHOUT_FMA4_TABLE();
  installed on(pd());
  using real_twins::run;
  using real_twins::twin;
#define PD_TW(slot, other) twin{#slot " / " #other, run(pd().slot), run(kolvane_##other.slot)},
#define PD_HW(slot) PD_TW(slot, HASWELL)
#define PD_BD(slot) PD_TW(slot, BULLDOZER)
#define PD_GEMV(slot) \
  twin{#slot " / BULLDOZER", real_twins::run_gemv(pd().slot), real_twins::run_gemv(kolvane_BULLDOZER.slot)},
#define PD_SMALL(x, y) PD_HW(sgemm_small_kernel_##x##y) PD_HW(sgemm_small_kernel_b0_##x##y)
#define PD_TRI(op, l) PD_BD(s##op##_i##l##copy) PD_BD(s##op##_o##l##copy)
#define PD_TRI_ALL(op)                                                        \
  PD_TRI(op, unu) PD_TRI(op, unn) PD_TRI(op, utu) PD_TRI(op, utn)             \
  PD_TRI(op, lnu) PD_TRI(op, lnn) PD_TRI(op, ltu) PD_TRI(op, ltn)
  const twin twins[] = {
      PD_HW(samax_k) PD_HW(samin_k) PD_HW(smax_k) PD_HW(smin_k) PD_HW(isamax_k)
      PD_HW(isamin_k) PD_HW(ismax_k) PD_HW(ismin_k) PD_HW(snrm2_k) PD_TW(sasum_k, ZEN)
      PD_TW(ssum_k, SANDYBRIDGE) PD_HW(scopy_k) PD_HW(sswap_k) PD_HW(saxpy_k) PD_HW(saxpby_k)
      PD_HW(sger_k) PD_BD(sdot_k) PD_GEMV(sgemv_n) PD_GEMV(sgemv_t)
      PD_TW(sgemm_beta, ZEN) PD_TW(sneg_tcopy, SANDYBRIDGE) PD_TW(sgemm_incopy, SANDYBRIDGE)
      PD_TW(sgemm_itcopy, SANDYBRIDGE) PD_BD(sgemm_oncopy) PD_BD(sgemm_otcopy)
      PD_BD(slaswp_ncopy)
      PD_HW(sgemm_small_matrix_permit) PD_SMALL(n, n) PD_SMALL(n, t) PD_SMALL(t, n)
      PD_SMALL(t, t)
      PD_HW(somatcopy_k_cn) PD_HW(somatcopy_k_ct) PD_HW(somatcopy_k_rn) PD_HW(somatcopy_k_rt)
      PD_HW(simatcopy_k_cn) PD_HW(simatcopy_k_ct) PD_HW(simatcopy_k_rn) PD_HW(simatcopy_k_rt)
      PD_HW(sgeadd_k)
      PD_TRI_ALL(trsm) PD_TRI_ALL(trmm) PD_TRI(symm, ut) PD_TRI(symm, lt)};
#undef PD_TRI_ALL
#undef PD_TRI
#undef PD_SMALL
#undef PD_GEMV
#undef PD_BD
#undef PD_HW
#undef PD_TW
  real_twins::expect_same(twins);
}

}  // namespace
