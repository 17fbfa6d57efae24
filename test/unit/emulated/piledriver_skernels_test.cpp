// The PILEDRIVER single kernels: those of the set's own orders bit for bit
// against scalar models (the rotation and the scaling at every place of x
// and y in their 16-byte lines, the dot product's four fused four-lane
// sums on FMA3 and dsdot's block sums, axpy's fused blocks, the symmetric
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
#include "unit/emulated/symv_xcopy_model.h"

namespace {

using i64 = std::int64_t;
using bd_test::installed;

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();

std::uint32_t fbits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }
const std::uint32_t kCanaryBits = 0x7fa0c0deu;  // a NaN no kernel produces

// n logical floats at increment inc, the storage `offset` floats past a
// 64-byte boundary, canaries around and between the elements; ptr() is
// logical element 0 (the far end of the storage for a negative increment).
struct fvec {
  i64 n, inc, span;
  std::vector<float> store;
  float* first;
  fvec(i64 n_, i64 inc_, int offset) : n(n_), inc(inc_) {
    const i64 step = inc < 0 ? -inc : inc;
    span = n > 0 ? (n - 1) * step + 1 : 0;
    store.resize(span + 64);
    for (float& v : store) std::memcpy(&v, &kCanaryBits, 4);
    auto base = reinterpret_cast<std::uintptr_t>(store.data() + 16);
    first = reinterpret_cast<float*>(base & ~std::uintptr_t(63)) + offset;
  }
  float* ptr() { return inc < 0 ? first + span - 1 : first; }
  float& operator[](i64 i) { return ptr()[i * inc]; }
  std::vector<float> values() {
    std::vector<float> v(n);
    for (i64 i = 0; i < n; ++i) v[i] = (*this)[i];
    return v;
  }
  bool canaries_intact() const {
    const i64 step = inc < 0 ? -inc : inc;
    for (const float& v : store) {
      const i64 k = &v - first;
      if (k >= 0 && k < span && (step == 0 || k % step == 0)) continue;
      if (fbits(v) != kCanaryBits) return false;
    }
    return true;
  }
};

// Values in (-2, 2) with fine significands, so that sums and products round.
void fill(fvec& v, unsigned seed) {
  const auto r = cplx_twins::randoms<float>(v.n + 10, seed);
  for (i64 i = 0; i < v.n; ++i) v[i] = std::isfinite(r[i + 10]) ? r[i + 10] : 0.375f;
}

::testing::AssertionResult same_all(const std::vector<float>& got, const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

const std::pair<i64, i64> kIncs[] = {{1, 1}, {2, 3}, {-1, 2}, {3, -2}, {1, 2}};

TEST(PiledriverSingle, EverySingleSlotHoldsAKernel) {
#define PD_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_PILEDRIVER, tesmira::slot_##name)) << #name;
  TT_SLOTS_s(PD_BOUND)
#undef PD_BOUND
}

// ---- rotation and scaling ------------------------------------------------------

// x' = (c x) + (s y), y' = (c y) - (s x), every product rounded, on every
// path and at every place of x and y in their 16-byte lines; nothing else
// written.
TEST(PiledriverSingle, RotationIsElementwiseOnEveryPath) {
  SKIP_WITHOUT_FMA4_TABLE();
  const float c = 0.8125f + 0x1p-20f, s = -0.5859375f - 0x1p-19f;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 31, 32, 33, 63, 100})
    for (auto [ix, iy] : kIncs)
      for (int ox = 0; ox < 4; ++ox)
        for (int oy = 0; oy < 4; ++oy) {
          if ((ix != 1 || iy != 1) && (ox | oy) > 1) continue;
          fvec x(n, ix, ox), y(n, iy, oy);
          fill(x, unsigned(n + 1));
          fill(y, unsigned(n + 2));
          std::vector<float> wx = x.values(), wy = y.values();
          for (i64 i = 0; i < n; ++i) {
            const float xv = wx[i], yv = wy[i];
            wx[i] = c * xv + s * yv;
            wy[i] = c * yv - s * xv;
          }
          pd().srot_k(n, x.ptr(), ix, y.ptr(), iy, c, s);
          const std::string at = "n " + std::to_string(n) + " incs " + std::to_string(ix) + "," +
                                 std::to_string(iy) + " offsets " + std::to_string(ox) +
                                 std::to_string(oy);
          EXPECT_TRUE(same_all(x.values(), wx)) << at;
          EXPECT_TRUE(same_all(y.values(), wy)) << at;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact()) << at;
        }
  // Zero increments rotate the one pair n times in succession.
  float x0 = 0.5f, y0 = -1.25f, wx = x0, wy = y0;
  for (int t = 0; t < 5; ++t) {
    const float xv = wx, yv = wy;
    wx = c * xv + s * yv;
    wy = c * yv - s * xv;
  }
  pd().srot_k(5, &x0, 0, &y0, 0, c, s);
  EXPECT_TRUE(same(x0, wx) && same(y0, wy));
  // c = 1, s = 0 still multiplies: an infinite y turns x into NaN.
  float xi[2] = {1.0f, 2.0f}, yi[2] = {kInff, 3.0f};
  pd().srot_k(2, xi, 1, yi, 1, 1.0f, 0.0f);
  EXPECT_TRUE(std::isnan(xi[0]));
  EXPECT_EQ(yi[0], kInff);
  EXPECT_EQ(xi[1], 2.0f);
}

// A zero alpha with flag 0 stores +0.0 unread (NaN and infinity too); with
// flag 1, or any other alpha (NaN included), each element becomes alpha x;
// at every place of x in its 16-byte line, and nothing else written.
TEST(PiledriverSingle, ScalingStoresZerosOrMultiplies) {
  SKIP_WITHOUT_FMA4_TABLE();
  const std::pair<float, i64> cases[] = {{-0.6875f - 0x1p-20f, 0}, {0.0f, 0}, {-0.0f, 0},
                                         {0.0f, 1},                {-0.0f, 1}, {kNaNf, 0}};
  for (const auto& [alpha, flag] : cases)
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 31, 32, 33, 47, 100})
      for (i64 inc : {1, 2, -3})
        for (int off = 0; off < (inc == 1 ? 4 : 1); ++off) {
          fvec x(n, inc, off);
          fill(x, unsigned(n + 3));
          if (n > 2) x[1] = kInff, x[2] = kNaNf;
          std::vector<float> want = x.values();
          for (float& v : want) v = alpha == 0.0f && flag != 1 ? 0.0f : alpha * v;
          pd().sscal_k(n, 0, 0, alpha, x.ptr(), inc, nullptr, 0, nullptr, flag, nullptr);
          const std::string at = "alpha " + std::to_string(alpha) + " flag " +
                                 std::to_string(flag) + " n " + std::to_string(n) + " inc " +
                                 std::to_string(inc) + " offset " + std::to_string(off);
          EXPECT_TRUE(same_all(x.values(), want)) << at;
          EXPECT_TRUE(x.canaries_intact()) << at;
        }
  // A zero increment: each group of eight and each piece of the rest (4,
  // 2, 1 by its bits) reads x[0] before writing it, so 13 elements scale
  // it three times.
  float x0 = 1.5f;
  pd().sscal_k(13, 0, 0, 2.0f, &x0, 0, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(x0, 12.0f);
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
  // dsdot sums each whole block of 32 in float, the rest in double.
  std::vector<float> u(33, 0.0f), v(33, 1.0f);
  u[0] = 0x1p24f, u[1] = 1.0f;
  EXPECT_EQ(pd().dsdot_k(32, u.data(), 1, v.data(), 1), 0x1p24);
  u[32] = 1.0f;
  EXPECT_EQ(pd().dsdot_k(33, u.data(), 1, v.data(), 1), 0x1p24 + 1.0);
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

// Random values bit for bit against the model at four lanes, every path of
// both routines (the threaded parts' offsets included), strided vectors,
// the other triangle NaN, and nothing written outside y and the work
// area's 8m + 512 bytes.
// (BARCELONA's symmetric products are the same code, built for its SSE
// class: the same checks on its table, wherever the tests run.)
void symv_follows_its_order(const tesmira::target_table& t) {
  int failures = 0;
  for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 16, 17, 22, 37})
    for (bool upper : {true, false})
      for (i64 offset = 1; offset <= m; ++offset) {
        if (upper ? (m - offset) % 4 != 0 : (offset % 4 != 0 && offset != m)) continue;
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, -1}, {-1, 3}}) {
          const i64 lda = m + 2;
          const auto r = cplx_twins::randoms<float>(lda * m + 20, unsigned(m * 7 + offset));
          std::vector<float> a(lda * m);
          for (i64 jj = 0; jj < m; ++jj)
            for (i64 i = 0; i < lda; ++i) {
              const bool stored = i < m && (upper ? i <= jj : i >= jj);
              const float v = r[10 + i + jj * lda];
              a[i + jj * lda] = stored ? (std::isfinite(v) ? v : 0.75f) : kNaNf;
            }
          fvec x(m, ix, 1), y(m, iy, 0);
          fill(x, unsigned(m + 6));
          fill(y, unsigned(m + 7));
          const float alpha = 1.0f + 0x1p-9f;
          symv_xcopy_model<float, 4> md{upper, m, lda, a.data(), std::vector<float>(m),
                                        y.values()};
          for (i64 i = 0; i < m; ++i) md.X[i] = alpha * x[i];
          md.run(offset);
          const i64 work = 2 * m + 128;
          std::vector<float> buffer(work + 16 + 4);
          float* buf = reinterpret_cast<float*>(
              (reinterpret_cast<std::uintptr_t>(buffer.data()) + 15) & ~std::uintptr_t(15));
          for (i64 e = 0; e < work + 16; ++e) buf[e] = e < work ? kNaNf : -7.0f;
          (upper ? t.ssymv_U : t.ssymv_L)(m, offset, alpha, a.data(), lda, x.ptr(), ix, y.ptr(),
                                          iy, buf);
          const auto result = same_all(y.values(), md.Y);
          bool outside = !y.canaries_intact();
          for (i64 e = work; e < work + 16; ++e) outside |= buf[e] != -7.0f;
          if ((!result || outside) && ++failures <= 10)
            ADD_FAILURE() << (upper ? "U" : "L") << " m " << m << " offset " << offset << " incs "
                          << ix << "," << iy << (outside ? ": wrote outside" : "") << " "
                          << result.message();
        }
      }
  EXPECT_EQ(failures, 0);
}

TEST(PiledriverSingle, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  symv_follows_its_order(pd());
}
TEST(BarcelonaSingle, SymmetricProductsFollowPiledriversOrder) {
  symv_follows_its_order(kolvane_BARCELONA);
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
