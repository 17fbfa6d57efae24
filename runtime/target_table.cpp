// The selected-table pointer, the five zero-filled instances, the member
// registry and the trap of kernels that are not built.
#include "runtime/target_table.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
TESMIRA_VISIBLE tesmira::target_table* kolvane = nullptr;

// Older targets that selection replaces by PRESCOTT: every field is 0.
#define TT_ZERO_INSTANCE(t) \
  constinit TESMIRA_VISIBLE tesmira::target_table kolvane_##t = {};
// The slots here are null pointers, not traps, so a call through one of these tables never gets to
// kernel_trap().
TESMIRA_ZERO_TARGETS(TT_ZERO_INSTANCE)
#undef TT_ZERO_INSTANCE
}

namespace tesmira {

// Entries follow the list with integers and slots counted together, so an index here is not a
// slot_id: samax_k is entry 12, after twelve integers, but slot 0.
const table_member table_members[table_member_count] = {
#define TT_REG_I(name) {#name, offsetof(target_table, name), false},
#define TT_REG_S(name, T, fam) {#name, offsetof(target_table, name), true},
    TESMIRA_TABLE(TT_REG_I, TT_REG_S)
#undef TT_REG_I
#undef TT_REG_S
};

namespace {

// The precision lists hold every slot once, with the set-up slot.
constexpr bool precisions_partition_the_slots() {
  int seen[slot_count] = {};
#define TT_SEEN(name, T, fam) ++seen[slot_##name];
  TT_SLOTS_s(TT_SEEN) TT_SLOTS_OPEN_s(TT_SEEN) TT_SLOTS_d(TT_SEEN)
  TT_SLOTS_c(TT_SEEN) TT_SLOTS_z(TT_SEEN)
#undef TT_SEEN
  ++seen[slot_init_parameter];
  // A slot missing from the lists stays at 0 and one listed twice reaches 2; either makes the
  // static_assert below fail.
  for (int v : seen)
    if (v != 1) return false;
  return true;
}
static_assert(precisions_partition_the_slots());

const char* const slot_names[slot_count] = {
#define TT_NAME_I(name)
#define TT_NAME_S(name, T, fam) #name,
    TESMIRA_TABLE(TT_NAME_I, TT_NAME_S)
#undef TT_NAME_I
#undef TT_NAME_S
};

const char* const target_names[target_count] = {
#define TT_TNAME(t) #t,
    TESMIRA_FILLED_TARGETS(TT_TNAME) TESMIRA_ZERO_TARGETS(TT_TNAME)
#undef TT_TNAME
};

// Indexed by target_id, so the filled targets must come before the zero ones here, as in the enum
// and in target_names.
target_table* const instances[target_count] = {
#define TT_TADDR(t) &kolvane_##t,
    TESMIRA_FILLED_TARGETS(TT_TADDR) TESMIRA_ZERO_TARGETS(TT_TADDR)
#undef TT_TADDR
};
}  // namespace

// Answers "?" for a bad id, never null, so kernel_trap() can pass the result to %s.
const char* slot_name(int slot) {
  return (slot >= 0 && slot < slot_count) ? slot_names[slot] : "?";
}

const char* target_name(int target) {
  return (target >= 0 && target < target_count) ? target_names[target] : "?";
}

target_table* target_instance(int target) {
  return (target >= 0 && target < target_count) ? instances[target] : nullptr;
}

namespace table_fill {
#define TT_DECLARE_BOUND(t) extern const bool bound_##t[slot_count];
TESMIRA_FILLED_TARGETS(TT_DECLARE_BOUND)
#undef TT_DECLARE_BOUND
}  // namespace table_fill

bool slot_bound(int target, int slot) {
  static const bool* const bound[filled_target_count] = {
#define TT_BOUND(t) table_fill::bound_##t,
      TESMIRA_FILLED_TARGETS(TT_BOUND)
#undef TT_BOUND
  };
  // Ids from filled_target_count up are the zero-filled tables, which have no array in bound, so
  // they must return before the lookup.
  if (target < 0 || target >= filled_target_count || slot < 0 || slot >= slot_count)
    return false;
  return bound[target][slot];
}

void kernel_trap(int target, int slot) {
  std::fprintf(stderr,
               "Tesmira: kernel slot %s of table kolvane_%s was called, but "
               "that kernel is not built\n",
               slot_name(slot), target_name(target));
  // abort() need not flush streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace tesmira
