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

// By target id, for the filled targets.
#define TT_DEF_BUILT(t) def<target_##t>::built,
inline constexpr unsigned built_precisions[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_DEF_BUILT)};
#undef TT_DEF_BUILT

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

}  // namespace tesmira::targets
