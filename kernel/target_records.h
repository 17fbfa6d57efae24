// The targets' records (runtime/target_registry.h), by target id. Only the
// records unit the build generates includes this, after every descriptor
// (build/generated/descriptors/<T>.h); a missing descriptor is a compile
// error here.
#pragma once
#include "kernel/targets.h"

namespace tesmira::targets {

#define TT_RECORD(t) TESMIRA_TARGET_RECORD(t),
constexpr target_record descriptor_records[filled_target_count] = {
    TESMIRA_FILLED_TARGETS(TT_RECORD)};
#undef TT_RECORD
const target_record records[filled_target_count] = {
#define TT_COPY(t) descriptor_records[target_##t],
    TESMIRA_FILLED_TARGETS(TT_COPY)
#undef TT_COPY
};

constexpr bool every_class_known() {
  for (const target_record& r : descriptor_records)
    if (r.isa_needs & need_unknown) return false;
  return true;
}
static_assert(every_class_known(),
              "a descriptor names an instruction-set class not listed in kernel/targets.h");
static_assert((descriptor_records[target_BULLDOZER].isa_needs & need_fma4) &&
              (descriptor_records[target_EXCAVATOR].isa_needs & need_fma4) &&
              !(descriptor_records[target_SANDYBRIDGE].isa_needs & need_fma4) &&
              !(descriptor_records[target_HASWELL].isa_needs & need_fma4));

}  // namespace tesmira::targets
