// Every target's descriptor, and the tables of what they say that selection
// and the parameter set-up read. The fourteen include lines follow
// TESMIRA_FILLED_TARGETS; a missing descriptor is a compile error below.
#pragma once
#include "kernel/target_def.h"

#include "kernel/PRESCOTT/target.h"
#include "kernel/CORE2/target.h"
#include "kernel/NEHALEM/target.h"
#include "kernel/BARCELONA/target.h"
#include "kernel/SANDYBRIDGE/target.h"
#include "kernel/BULLDOZER/target.h"
#include "kernel/PILEDRIVER/target.h"
#include "kernel/STEAMROLLER/target.h"
#include "kernel/EXCAVATOR/target.h"
#include "kernel/HASWELL/target.h"
#include "kernel/ZEN/target.h"
#include "kernel/SKYLAKEX/target.h"
#include "kernel/COOPERLAKE/target.h"
#include "kernel/SAPPHIRERAPIDS/target.h"

namespace tesmira::targets {

// The precisions each target has built, by target id: a precision is built
// when the lines of its kernel set fill every slot of it (TT_SLOTS_<p>).
// The table instance checks this against the slots it actually fills
// (runtime/target_instance.h).
struct slot_marks {
  bool marked[slot_count];
};
#define TT_MARK(slot, ...) m.marked[::tesmira::slot_##slot] = true;
#define TT_COVERED(name, T, fam) &&m.marked[::tesmira::slot_##name]
#define TT_BUILT_P(t, p)                                     \
  ([] {                                                      \
    slot_marks m{};                                          \
    TESMIRA_SET_LINES(t, p)(TT_MARK) return true TT_SLOTS_##p(TT_COVERED); \
  }()                                                        \
       ? unsigned(prec_bit_##p)                              \
       : 0u)
#define TT_DEF_BUILT(t) (TT_BUILT_P(t, s) | TT_BUILT_P(t, d) | TT_BUILT_P(t, c) | TT_BUILT_P(t, z)),
inline constexpr unsigned built_precisions[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_DEF_BUILT)};
#undef TT_DEF_BUILT
#undef TT_BUILT_P
#undef TT_COVERED
#undef TT_MARK

// Whether a descriptor holds its target back from selection (held_back).
template <class D> constexpr bool held_back() {
  if constexpr (requires { D::held_back; })
    return D::held_back;
  else
    return false;
}
#define TT_DEF_HELD(t) held_back<def<target_##t>>(),
inline constexpr bool held_back_targets[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_DEF_HELD)};
#undef TT_DEF_HELD

// Whether a target's instruction-set class (<T>_ISA) has FMA4: its kernels
// run only on a processor with FMA4 (or, in a build with the emulation
// option, on their emulation over AVX2 and FMA3).
constexpr bool isa_has_fma4(const char* isa) {
  for (; *isa; ++isa)
    if (isa[0] == 'f' && isa[1] == 'm' && isa[2] == 'a' && isa[3] == '4') return true;
  return false;
}
#define TT_STR(x) #x
#define TT_ISA_NAME(x) TT_STR(x)
#define TT_DEF_FMA4(t) isa_has_fma4(TT_ISA_NAME(t##_ISA)),
inline constexpr bool fma4_targets[filled_target_count] = {TESMIRA_FILLED_TARGETS(TT_DEF_FMA4)};
#undef TT_DEF_FMA4
#undef TT_ISA_NAME
#undef TT_STR
static_assert(fma4_targets[target_BULLDOZER] && fma4_targets[target_EXCAVATOR] &&
              !fma4_targets[target_SANDYBRIDGE] && !fma4_targets[target_HASWELL]);

// By target id, for the filled targets.
#define TT_DEF_CHAIN(t) def<target_##t>::fallback,
inline constexpr fallback_chain fallback_chains[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_DEF_CHAIN)};
#undef TT_DEF_CHAIN

#define TT_DEF_BLOCKING(t) def<target_##t>::blocking,
inline constexpr gemm_blocking blockings[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_DEF_BLOCKING)};
#undef TT_DEF_BLOCKING

// The precisions a target has built (0 for a target that is not filled).
constexpr unsigned precisions_built(int target) {
  return (target >= 0 && target < filled_target_count) ? built_precisions[target] : 0u;
}

// The precisions selection may use: those built, none for a target held back.
constexpr unsigned precisions_selectable(int target) {
  return (target >= 0 && target < filled_target_count && held_back_targets[target])
             ? 0u
             : precisions_built(target);
}

}  // namespace tesmira::targets
