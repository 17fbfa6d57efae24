// Processor target selection: which table `kolvane` points at.
//
// The decision is a pure function of a processor description (cpuid and
// xgetbv through a processor_source) and the TESMIRA_CORETYPE value, so every
// row of its tables can be checked without the hardware. kolvane_dynamic_init
// applies it to the processor and environment of the process.
#pragma once
#include "include/tesmira_export.h"
#include "runtime/cpu_probe.h"
#include "runtime/target_registry.h"
#include "runtime/target_table.h"

// Selects the table, stores it in `kolvane` and runs its set-up slot. Does
// nothing while a table is selected.
TESMIRA_API void kolvane_dynamic_init(void);
// Forgets the selection: `kolvane` becomes null.
TESMIRA_API void kolvane_dynamic_quit(void);
// Display name of the table in use ("Haswell"); "Unknown" when none is.
TESMIRA_API const char* kolvane_corename(void);

// Feature tests of the processor this runs on (1 usable, 0 not).
TESMIRA_API int support_avx(void);
TESMIRA_API int support_avx2(void);
TESMIRA_API int support_avx512(void);       // AVX-512 with VL
TESMIRA_API int support_avx512_bf16(void);
TESMIRA_API int support_amx_bf16(void);

namespace tesmira {

// The same feature tests over any processor description.
bool avx_usable(const processor_source& cpu);
bool avx2_usable(const processor_source& cpu);
bool avx512_usable(const processor_source& cpu);
bool avx512_bf16_usable(const processor_source& cpu);
bool amx_bf16_usable(const processor_source& cpu);

// Whether the processor executes a target's kernels: it offers every
// extension of the target's instruction-set class (its record's
// isa_needs, runtime/target_registry.h), with the register state the
// operating system must enable. In a build whose AVX-512 and FMA4 kernels
// are their emulation, the record's emulated_needs count instead: those
// classes ask for AVX2 and FMA3, the sse4a class for SSE3 alone.
// kernel_needs_in and kernels_execute_in give either build's answer (the
// tests compare it with where CTest registers each table's tests),
// kernel_needs and kernels_execute this build's.
bool fma4_usable(const processor_source& cpu);
unsigned processor_offers(const processor_source& cpu);      // isa_need bits
unsigned kernel_needs_in(int target, bool emulated_kernels);  // isa_need bits
unsigned kernel_needs(int target);                           // isa_need bits
unsigned missing_instructions(const processor_source& cpu, int target);
bool kernels_execute_in(const processor_source& cpu, int target, bool emulated_kernels);
bool kernels_execute(const processor_source& cpu, int target);

// Whether a target's kernel set is built: its kernel sets fill every slot of
// at least one precision and its descriptor does not hold it back
// (runtime/target_registry.h: precisions_selectable). A selection that ends
// on any other target moves down that target's fallback chain to the nearest
// target with a built set.
inline bool kernel_set_built(int target) { return targets::precisions_selectable(target) != 0; }

// The fallback chain of a target, from its descriptor (empty for the five
// empty tables).
const fallback_chain& fallback_chain_of(int target);

// Display name of a target ("Haswell", "SkylakeX"); "Unknown" for no target.
const char* target_display_name(int target);

// One notice of the selection, written with tesmira_warning at `level`.
struct selection_notice {
  int level;
  char text[320];
};

// What the processor rules or TESMIRA_CORETYPE decide, with their notices.
struct target_decision {
  int decided;   // the rules' result, possibly one of the five empty tables
  int target;    // the same with the empty tables replaced by PRESCOTT
  int notice_count;
  selection_notice notices[3];
};
// `coretype` is the TESMIRA_CORETYPE value, or null when it is unset.
target_decision decide_target(const processor_source& cpu, const char* coretype);

// The target to run for `target` when only the targets for which built(t)
// holds have kernels: `target` itself when built, else the first built one
// of its chain, with a level-1 notice in *notice (level -1 when none).
int built_target_for(int target, bool (*built)(int), selection_notice* notice);

// The whole selection: decide_target, then the move to a table that can
// run. A target that is not built, or whose kernels the processor cannot
// execute, forced by TESMIRA_CORETYPE or chosen by the processor rules,
// gives way to the first target of its chain that is built and that the
// processor executes, with a level-1 notice that says why; so a forced
// name never ends in an illegal instruction at its first call. Its notices
// are the decision's, then that one. A forced target that nothing can
// stand in for is refused with a level-0 notice, and the processor's own
// selection stands.
struct target_selection {
  target_decision decision;
  int target;    // the table used
  int notice_count;
  selection_notice notices[4];
};
target_selection select_target(const processor_source& cpu, const char* coretype);

}  // namespace tesmira
