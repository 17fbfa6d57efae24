// Every EXCAVATOR slot gives STEAMROLLER's bytes (the same code built for
// another instruction-set class) but its own double dots, which give
// PILEDRIVER's.
#include "unit/emulated/fma4_twins.h"

namespace {

class ExcavatorTwins : public FourThreadTwins {};

// EXCAVATOR's own kernels: the double dots, PILEDRIVER's code.
bool excavators_own(const char* name) {
  // strcmp returns 0 on a match, so the negation makes a listed name true; names must be spelled
  // exactly as the table macro stringizes them.
  return !std::strcmp(name, "zdotu_k") || !std::strcmp(name, "zdotc_k");
}

TEST_F(ExcavatorTwins, EverySlotGivesSteamrollersBytes) {
  table_runs::twin_pairs pairs;
  const tesmira::target_table& ex = kolvane_EXCAVATOR;
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  const tesmira::target_table& pd = kolvane_PILEDRIVER;
  // Counted before asking whether the pair runs, so the total is the same in builds that can
  // execute none of the code.
  int slots = 0;
#define EX_I(name) EXPECT_EQ(ex.name, sr.name) << #name;
// The pointers must differ from STEAMROLLER's even for the double dots, whose bytes are compared
// with PILEDRIVER's: a shared address would mean comparing a function with itself. init_parameter
// is left out, hence slot_count - 1 below.
#define EX_S(name, T, fam)                                                      \
  if (std::strcmp(#name, "init_parameter")) {                                   \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    ASSERT_NE(ex.name, sr.name);                                                \
    const bool own = excavators_own(#name);                                     \
    if (pairs.runs(tesmira::target_EXCAVATOR,                                   \
                   own ? tesmira::target_PILEDRIVER : tesmira::target_STEAMROLLER)) { \
      const cplx_twins::bytes a = bytes_on(ex, #name, ex.name);                 \
      EXPECT_FALSE(a.empty());                                                  \
      EXPECT_TRUE(a == (own ? bytes_on(pd, #name, pd.name) : bytes_on(sr, #name, sr.name))); \
    }                                                                           \
  }
  TESMIRA_TABLE(EX_I, EX_S)
#undef EX_S
#undef EX_I
  EXPECT_EQ(slots, tesmira::slot_count - 1);
  // Comes last so that the value, pointer and count checks, which execute no kernel, are made even
  // when the test then skips.
  SKIP_IF_NO_PAIR_RAN(pairs);
}

}  // namespace
