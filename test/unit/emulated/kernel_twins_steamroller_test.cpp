// STEAMROLLER's double slots against the sets whose code they are
// (PILEDRIVER's, HASWELL's general matrix-vector products, BULLDOZER's
// symmetric ones), its complex scal against HASWELL's computation, and
// sdsdot against the dsdot slot's code (kernel_twins_fma4_test.cpp says
// which set each slot comes from).
#include "unit/emulated/fma4_twins.h"

extern "C" double sdsdot_k_STEAMROLLER(std::int64_t n, const float* x, std::int64_t incx,
                                       const float* y, std::int64_t incy);
extern "C" double sdsdot_k_EXCAVATOR(std::int64_t n, const float* x, std::int64_t incx,
                                     const float* y, std::int64_t incy);

namespace {

class SteamrollerTwins : public FourThreadTwins {};

// The table whose code STEAMROLLER's double slot `name` is.
const tesmira::target_table& origin_of(const char* name) {
  if (!std::strcmp(name, "dgemv_n") || !std::strcmp(name, "dgemv_t")) return kolvane_HASWELL;
  if (!std::strcmp(name, "dsymv_U") || !std::strcmp(name, "dsymv_L")) return kolvane_BULLDOZER;
  return kolvane_PILEDRIVER;
}

TEST_F(SteamrollerTwins, DoubleSlotsGiveTheBitsOfTheSetsTheyComeFrom) {
  table_runs::twin_pairs pairs;
  tz = &kolvane_STEAMROLLER;
  int slots = 0;
#define SR_I(name)
#define SR_S(name, T, fam)                                                            \
  if (double_slot(#name)) {                                                           \
    const tesmira::target_table& other = origin_of(#name);                            \
    ++slots;                                                                          \
    if (pairs.runs(tesmira::target_STEAMROLLER, table_rows::target_of(&other))) {     \
      SCOPED_TRACE(#name);                                                            \
      th = &other;                                                                    \
      ASSERT_NE(kolvane_STEAMROLLER.name, nullptr);                                   \
      twin(#name, kolvane_STEAMROLLER.name, other.name);                              \
    }                                                                                 \
  }
  TESMIRA_TABLE(SR_I, SR_S)
#undef SR_S
#undef SR_I
  // 84 slots in the double block and 10 double extension slots.
  EXPECT_EQ(slots, 94);
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// product) on vectors holding infinities in the vector part and in the
// rest, of lengths on both sides of the 256-bit blocks.
template <class T, class F> cplx_twins::bytes scal_bytes(F* f) {
  cplx_twins::bytes out;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const T alphas[][2] = {{2, 0}, {0, 1}, {0, 0}, {nan, 0}, {nan, 2}, {T(0.5), T(-1.5)}, {0, nan}};
  for (i64 n : {1, 7, 8, 15, 16, 17, 40})
    for (i64 inc : {1, 2})
      for (const auto& al : alphas) {
        auto x = cplx_twins::randoms<T>(2 * n * inc + 2, 81);
        x[0] = inf;                          // the real part of element 0
        if (n > 9) x[2 * 9 * inc + 1] = inf;  // the imaginary part of element 9
        x[2 * (n - 1) * inc] = -inf;          // the last element's real part
        f(n, 0, 0, al[0], al[1], x.data(), inc, nullptr, 0, nullptr, 0, nullptr);
        cplx_twins::append(out, x.data(), i64(x.size()));
      }
  return out;
}

TEST_F(SteamrollerTwins, ComplexScalIsHaswellsComputation) {
  table_runs::twin_pairs pairs;
  if (pairs.runs(tesmira::target_STEAMROLLER, tesmira::target_HASWELL)) {
    EXPECT_TRUE(scal_bytes<float>(kolvane_STEAMROLLER.cscal_k) ==
                scal_bytes<float>(kolvane_HASWELL.cscal_k));
    EXPECT_TRUE(scal_bytes<double>(kolvane_STEAMROLLER.zscal_k) ==
                scal_bytes<double>(kolvane_HASWELL.zscal_k));
  }
  // BULLDOZER's 128-bit scal ends its vector part at the same multiple of
  // 16 elements, with the same formulas: the same bytes.
  if (pairs.runs(tesmira::target_STEAMROLLER, tesmira::target_BULLDOZER))
    EXPECT_TRUE(scal_bytes<float>(kolvane_STEAMROLLER.cscal_k) ==
                scal_bytes<float>(kolvane_BULLDOZER.cscal_k));
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// sdsdot_k, which no slot holds, is the dsdot_k slot's code on both tables:
// each table's against STEAMROLLER's slot (STEAMROLLER's own a pair of one
// table, run where its rows run).
TEST_F(SteamrollerTwins, SdsdotIsTheDsdotSlotsCode) {
  table_runs::twin_pairs pairs;
  const bool own = pairs.runs(tesmira::target_STEAMROLLER, tesmira::target_STEAMROLLER);
  const bool excavators = pairs.runs(tesmira::target_EXCAVATOR, tesmira::target_STEAMROLLER);
  SKIP_IF_NO_PAIR_RAN(pairs);
  const cplx_twins::bytes want = real_twins::run(kolvane_STEAMROLLER.dsdot_k);
  EXPECT_FALSE(want.empty());
  if (own) EXPECT_TRUE(real_twins::run(&sdsdot_k_STEAMROLLER) == want);
  if (excavators) EXPECT_TRUE(real_twins::run(&sdsdot_k_EXCAVATOR) == want);
}

}  // namespace
