// What a target's descriptor says, in the terms of the targets' records
// (runtime/target_registry.h): the precisions its kernel sets build, whether
// it is held back, what its instruction-set class needs. Each is computed
// from one descriptor (and the kernels.h of the sets it names), so the table
// instance of a target checks itself against it (kernel/table_instance.h),
// and the records unit, which includes every descriptor, defines the records
// from them (kernel/target_records.h).
#pragma once
#include "kernel/target_def.h"
#include "tesmira_isa_needs.h"

namespace tesmira::targets {

// The precisions target t has built: a precision is built when the lines of
// its kernel set fill every slot of it (TT_SLOTS_<p>).
struct slot_marks {
  bool marked[slot_count];
};
#define TT_MARK(slot, ...) m.marked[::tesmira::slot_##slot] = true;
#define TT_COVERED(name, T, fam) &&m.marked[::tesmira::slot_##name]
#define TT_BUILT_P(t, p)                                     \
  ([] {                                                      \
    ::tesmira::targets::slot_marks m{};                      \
    TESMIRA_SET_LINES(t, p)(TT_MARK) return true TT_SLOTS_##p(TT_COVERED); \
  }()                                                        \
       ? unsigned(::tesmira::targets::prec_bit_##p)          \
       : 0u)
#define TESMIRA_BUILT_PRECISIONS(t) \
  (TT_BUILT_P(t, s) | TT_BUILT_P(t, d) | TT_BUILT_P(t, c) | TT_BUILT_P(t, z))

// Whether a descriptor holds its target back from selection (held_back).
template <class D> constexpr bool held_back() {
  if constexpr (requires { D::held_back; })
    return D::held_back;
  else
    return false;
}

// What a target's instruction-set class (<T>_ISA) asks of the processor:
// the isa_need bits of the extensions that the class's compile flags let
// its code use, natively (emulated = false) and in a build whose AVX-512
// and FMA4 classes are built on their exact emulation (emulated = true).
// The rows are generated from the classes' one definition
// (cmake/TesmiraKernels.cmake, cmake/TesmiraSimd.cmake), which also decides
// where the tests of each table run. A class the rows do not know asks for
// need_unknown.
constexpr bool same_text(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return true;
  return false;
}
constexpr unsigned isa_class_needs(const char* isa, bool emulated = false) {
  struct row {
    const char* name;
    unsigned needs, emulated_needs;
  };
#define TT_ISA_ROW(name, needs, emulated_needs) {#name, needs, emulated_needs},
  constexpr row rows[] = {TESMIRA_ISA_CLASS_NEEDS(TT_ISA_ROW)};
#undef TT_ISA_ROW
  for (const row& r : rows)
    if (same_text(isa, r.name)) return emulated ? r.emulated_needs : r.needs;
  return need_unknown;
}
#define TESMIRA_ISA_NEEDS(t) ::tesmira::targets::isa_class_needs(TESMIRA_STR(t##_ISA))
#define TESMIRA_ISA_EMULATED_NEEDS(t) \
  ::tesmira::targets::isa_class_needs(TESMIRA_STR(t##_ISA), true)

// The record of target t, from its descriptor.
#define TESMIRA_TARGET_RECORD(t)                                                       \
  ::tesmira::targets::target_record {                                                  \
    TESMIRA_ISA_NEEDS(t), TESMIRA_ISA_EMULATED_NEEDS(t), TESMIRA_BUILT_PRECISIONS(t),  \
        ::tesmira::targets::held_back<::tesmira::targets::def<::tesmira::target_##t>>(), \
        ::tesmira::targets::def<::tesmira::target_##t>::fallback,                      \
        ::tesmira::targets::def<::tesmira::target_##t>::blocking                       \
  }

}  // namespace tesmira::targets
