// The per-target table: blocking parameters and one function slot per kernel.
// Its layout comes from the ordered list in target_table_list.h; drivers and
// entry points reach every kernel only through the selected table, which
// current_table() gives them.
#pragma once
#include <cstddef>

#include "include/tesmira_export.h"
#include "runtime/slot_families.h"
#include "runtime/target_table_list.h"
#include "tesmira_targets.h"

namespace tesmira {

struct target_table {
#define TT_MEMBER_I(name) int name;
#define TT_MEMBER_S(name, T, fam) tf_##fam<T>* name;
  TESMIRA_TABLE(TT_MEMBER_I, TT_MEMBER_S)
#undef TT_MEMBER_I
#undef TT_MEMBER_S
};

// Position of every member in the list: slots and integers numbered apart.
enum slot_id : int {
#define TT_ID_I(name)
#define TT_ID_S(name, T, fam) slot_##name,
  TESMIRA_TABLE(TT_ID_I, TT_ID_S)
#undef TT_ID_I
#undef TT_ID_S
  slot_count
};

enum int_id : int {
#define TT_ID_I(name) int_##name,
#define TT_ID_S(name, T, fam)
  TESMIRA_TABLE(TT_ID_I, TT_ID_S)
#undef TT_ID_I
#undef TT_ID_S
  int_count
};

static_assert(slot_count == 566, "the table has 566 slots");
static_assert(int_count == 46, "the table has 46 integer fields");
static_assert(sizeof(target_table) == 46 * 4 + 566 * 8,
              "the integer runs keep every slot aligned: no padding");

// Function type of a slot, by position.
template <int Slot> struct slot_info;
#define TT_INFO_I(name)
#define TT_INFO_S(name, T, fam)            \
  template <> struct slot_info<slot_##name> { \
    using type = tf_##fam<T>;               \
  };
TESMIRA_TABLE(TT_INFO_I, TT_INFO_S)
#undef TT_INFO_I
#undef TT_INFO_S
template <int Slot> using slot_type = typename slot_info<Slot>::type;

// The integer fields alone, as a target defines its static values.
struct table_ints {
#define TT_INTS_I(name) int name;
#define TT_INTS_S(name, T, fam)
  TESMIRA_TABLE(TT_INTS_I, TT_INTS_S)
#undef TT_INTS_I
#undef TT_INTS_S
};

// Name, byte offset and kind of every member, in record order (for tests
// and for the trap's message).
struct table_member {
  const char* name;
  std::size_t offset;
  bool is_slot;
};
inline constexpr int table_member_count = int(int_count) + int(slot_count);
extern const table_member table_members[table_member_count];
const char* slot_name(int slot);

// Targets, in id order: the fourteen with descriptors (and kernel sets)
// first, then the five empty tables; TESMIRA_FILLED_TARGETS(X),
// TESMIRA_ZERO_TARGETS(X) and TESMIRA_TARGET_NAMES(X) come from the registry
// the build generates from the descriptors (cmake/TesmiraKernels.cmake).
enum target_id : int {
#define TT_TARGET_ID(t) target_##t,
  TESMIRA_FILLED_TARGETS(TT_TARGET_ID) TESMIRA_ZERO_TARGETS(TT_TARGET_ID)
#undef TT_TARGET_ID
  target_count
};
inline constexpr int filled_target_count = target_KATMAI;

// Upper-case name of a target ("HASWELL"), by id.
const char* target_name(int target);
// Instance of a target, by id.
target_table* target_instance(int target);

// Whether the slot of a target holds a kernel (false: it holds a trap, or
// the target is one of the five empty tables).
bool slot_bound(int target, int slot);

// Called by the slot of a kernel that is not built: says which slot of which
// table was reached and ends the process.
[[noreturn]] void kernel_trap(int target, int slot);

}  // namespace tesmira

extern "C" {
// The selected table; null before selection and after shutdown.
extern TESMIRA_VISIBLE tesmira::target_table* kolvane;
#define TT_DECLARE_INSTANCE(t) extern TESMIRA_VISIBLE tesmira::target_table kolvane_##t;
TESMIRA_FILLED_TARGETS(TT_DECLARE_INSTANCE)
TESMIRA_ZERO_TARGETS(TT_DECLARE_INSTANCE)
#undef TT_DECLARE_INSTANCE
}

namespace tesmira {

// The table for a call that comes before any pool use has selected one: the
// pool's one-time work selects it (interface/frame.cpp).
const target_table* table_at_first_use();

// The selected table: the one way drivers and entry points reach it.
inline const target_table* current_table() {
  const target_table* t = kolvane;
  return t != nullptr ? t : table_at_first_use();
}

}  // namespace tesmira
