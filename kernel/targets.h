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

// What a target's instruction-set class (<T>_ISA) asks of the processor:
// one bit for each extension that the class's compile flags
// (cmake/TesmiraKernels.cmake) let its code use, nearest the baseline
// first. A class this list does not know asks for need_unknown, which no
// processor offers.
enum isa_need : unsigned {
  need_sse3 = 1u << 0,
  need_ssse3 = 1u << 1,
  need_sse4_2 = 1u << 2,  // SSE4.1, SSE4.2 and POPCNT
  need_sse4a = 1u << 3,
  need_avx = 1u << 4,
  need_fma3 = 1u << 5,
  need_avx2 = 1u << 6,
  need_fma4 = 1u << 7,
  need_avx512 = 1u << 8,  // AVX-512 F, CD, BW, DQ and VL
  need_avx512_bf16 = 1u << 9,
  need_unknown = 1u << 31,
};
constexpr bool same_text(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return true;
  return false;
}
constexpr unsigned isa_class_needs(const char* isa) {
  constexpr unsigned sse = need_sse3 | need_ssse3 | need_sse4_2;
  constexpr unsigned avx = sse | need_avx;
  constexpr unsigned avx2 = avx | need_fma3 | need_avx2;
  constexpr unsigned avx512 = avx2 | need_avx512;
  struct row {
    const char* name;
    unsigned needs;
  };
  constexpr row rows[] = {
      {"sse2", 0u},
      {"sse3", need_sse3},
      {"ssse3", need_sse3 | need_ssse3},
      {"sse4_2", sse},
      {"sse4a", need_sse3 | need_sse4a},
      {"avx", avx},
      {"avx_fma4", avx | need_fma4},
      {"avx_fma3_fma4", avx | need_fma3 | need_fma4},
      {"avx2_fma4", avx2 | need_fma4},
      {"avx2", avx2},
      {"avx512", avx512},
      {"avx512_bf16", avx512 | need_avx512_bf16},
  };
  for (const row& r : rows)
    if (same_text(isa, r.name)) return r.needs;
  return need_unknown;
}
#define TT_STR(x) #x
#define TT_ISA_NAME(x) TT_STR(x)
#define TT_DEF_NEEDS(t) isa_class_needs(TT_ISA_NAME(t##_ISA)),
inline constexpr unsigned isa_needs[filled_target_count] = {TESMIRA_FILLED_TARGETS(TT_DEF_NEEDS)};
#undef TT_DEF_NEEDS
#undef TT_ISA_NAME
#undef TT_STR
constexpr bool every_class_known() {
  for (unsigned n : isa_needs)
    if (n & need_unknown) return false;
  return true;
}
static_assert(every_class_known(), "a descriptor names an instruction-set class not listed here");

// Whether a target's class has FMA4: its kernels run only on a processor
// with FMA4 (or, in a build with the emulation option, on their emulation
// over AVX2 and FMA3).
#define TT_DEF_FMA4(t) ((isa_needs[target_##t] & need_fma4) != 0),
inline constexpr bool fma4_targets[filled_target_count] = {TESMIRA_FILLED_TARGETS(TT_DEF_FMA4)};
#undef TT_DEF_FMA4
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
