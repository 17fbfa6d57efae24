// The BULLDOZER single Level-1 and Level-2 kernels: those of the set's own
// orders (the dot product's blocks, the gemv helpers under HASWELL's
// frames, the symmetric helpers) bit for bit against scalar models of
// those orders; the slots that are another set's code against that set's
// slots, byte for byte. The kernels use FMA4: the tests run where the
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

namespace {

using bd_test::bd;
using bd_test::installed;

using i64 = std::int64_t;
using cplx_twins::randoms;
using real_twins::run;
using real_twins::twin;

std::uint32_t fbits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }
::testing::AssertionResult same_all(const std::vector<float>& got, const std::vector<float>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

// Values in (-2, 2) with fine significands, so that sums round.
std::vector<float> values(i64 n, unsigned seed) {
  auto v = randoms<float>(n, seed);
  for (float& x : v)
    if (!std::isfinite(x) || x == 0.0f) x = 0.375f;
  return v;
}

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

// ---- gemv ----------------------------------------------------------------------

TEST(BulldozerSingleL2, GemvFollowsItsOrders) {
  SKIP_WITHOUT_TABLE();
  const float alpha = -0.625f;
  for (auto [m, n] : {std::pair<i64, i64>{3, 5}, {4, 8}, {12, 8}, {16, 8}, {28, 15}, {20, 4},
                      {37, 13}, {8, 22}, {4100, 5}, {9, 1}})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 2}, {3, 3}}) {
      SCOPED_TRACE(::testing::Message() << m << " x " << n << " incs " << ix << "," << iy);
      const i64 lda = m + 3;
      const std::vector<float> a = values(lda * n, 1);
      std::vector<float> buffer(2 * 4096 + 64);
      {
        const std::vector<float> x = values(n * ix, 2);
        std::vector<float> ys = values(m * iy, 3), y0(m);
        for (i64 i = 0; i < m; ++i) y0[i] = ys[i * iy];
        const std::vector<float> want =
            bd_models::gemv_n_model(m, n, alpha, a, lda, x.data(), ix, y0, iy == 1, 4096);
        bd().sgemv_n(m, n, 0, alpha, a.data(), lda, x.data(), ix, ys.data(), iy, buffer.data());
        std::vector<float> got(m);
        for (i64 i = 0; i < m; ++i) got[i] = ys[i * iy];
        EXPECT_TRUE(same_all(got, want)) << "gemv_n";
      }
      {
        const std::vector<float> x = values(m * ix, 4);
        std::vector<float> y = values(n * iy, 5);
        const std::vector<float> want =
            bd_models::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 4096);
        bd().sgemv_t(m, n, 0, alpha, a.data(), lda, x.data(), ix, y.data(), iy, buffer.data());
        EXPECT_TRUE(same_all(y, want)) << "gemv_t";
      }
    }
}

TEST(BulldozerSingleL2, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_TABLE();
  for (i64 m : {4, 12, 13, 15, 16, 17, 20, 33, 64})
    for (i64 offset : {m, m - 1, m / 2, i64(16)})
      for (bool upper : {true, false}) {
        if (offset < 1 || offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<float> a = values(lda * m, 6), x = values(m, 7);
        std::vector<float> y = values(m, 8), want = y;
        const float alpha = 1.25f;
        bd_models::symv_model<float, 4> md{m, alpha, a.data(), lda, x.data(), want.data()};
        if (upper)
          md.upper(offset);
        else
          md.lower(offset);
        (upper ? bd().ssymv_U : bd().ssymv_L)(m, offset, alpha, a.data(), lda, x.data(), 1,
                                              y.data(), 1, nullptr);
        EXPECT_TRUE(same_all(y, want)) << (upper ? "U" : "L") << " m " << m << " offset "
                                       << offset;
      }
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
