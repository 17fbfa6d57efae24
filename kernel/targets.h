// What a target's descriptor says, in the terms of the targets' records
// (runtime/target_registry.h): the precisions its kernel sets build, whether
// it is held back, what its instruction-set class needs. Each is computed
// from one descriptor (and the kernels.h of the sets it names), so the table
// instance of a target checks itself against it (kernel/table_instance.h),
// and the records unit, which includes every descriptor, defines the records
// from them (kernel/target_records.h).
#pragma once
#include "kernel/target_def.h"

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
// the isa_need bits of the extensions that the class's compile flags
// (cmake/TesmiraKernels.cmake) let its code use. A class this list does
// not know asks for need_unknown.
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
#define TESMIRA_ISA_NEEDS(t) ::tesmira::targets::isa_class_needs(TESMIRA_STR(t##_ISA))

// The record of target t, from its descriptor.
#define TESMIRA_TARGET_RECORD(t)                                                       \
  ::tesmira::targets::target_record {                                                  \
    TESMIRA_ISA_NEEDS(t), TESMIRA_BUILT_PRECISIONS(t),                                 \
        ::tesmira::targets::held_back<::tesmira::targets::def<::tesmira::target_##t>>(), \
        ::tesmira::targets::def<::tesmira::target_##t>::fallback,                      \
        ::tesmira::targets::def<::tesmira::target_##t>::blocking                       \
  }

}  // namespace tesmira::targets
