// What the runtime knows of each target with a descriptor, as plain records:
// the instruction-set extensions its kernels need, the precisions its kernel
// sets build, whether selection holds it back, its fallback chain and how its
// GEMM block sizes are chosen. The records are defined on the kernel side, by
// a unit the build generates from every descriptor (kernel/targets.h); the
// runtime reads them here and includes no kernel header.
#pragma once
#include "runtime/target_table.h"

namespace tesmira {

// The targets, nearest first, whose kernels run wherever a target's kernels
// run (their instruction sets are contained in its own).
struct fallback_chain {
  int count;
  target_id targets[9];
};

namespace targets {

// Precisions of a table: a precision is built when the target's kernels
// fill every slot of its block and its extension slots (TT_SLOTS_<p>).
enum precision_bit : unsigned {
  prec_bit_s = 1u,
  prec_bit_d = 2u,
  prec_bit_c = 4u,
  prec_bit_z = 8u,
};

// What a target's instruction-set class asks of the processor: one bit for
// each extension that the class's compile flags (cmake/TesmiraKernels.cmake)
// let its code use, nearest the baseline first. A class the registry does
// not know asks for need_unknown, which no processor offers.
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

// GEMM block sizes: P (rows of A packed at a time) and Q (depth) of each
// precision block, fixed or computed from the L2 size by one of two rules;
// R always follows from the space left in a pool buffer (runtime/setparam).
enum class block_rule { fixed, prescott_l2, core2_l2 };
struct pq {
  int p, q;
};
struct gemm_blocking {
  block_rule rule;
  pq s, d, c, c3m, z, z3m;
};

// One target's record.
struct target_record {
  unsigned isa_needs;         // isa_need bits of its class
  unsigned emulated_needs;    // the same in a build with the AVX-512 and FMA4
                              // classes on their emulation
  unsigned built_precisions;  // precision_bit of each precision its sets fill
  bool held_back;             // selection treats it as one without kernels
  fallback_chain fallback;
  gemm_blocking blocking;
};

// By target id, for the targets with descriptors.
extern const target_record records[filled_target_count];

// The record of a target; null for one of the empty tables or no target.
inline const target_record* record_of(int target) {
  return (target >= 0 && target < filled_target_count) ? &records[target] : nullptr;
}

// The precisions a target has built (0 for a target that is not filled).
inline unsigned precisions_built(int target) {
  const target_record* r = record_of(target);
  return r ? r->built_precisions : 0u;
}

// The precisions selection may use: those built, none for a target held back.
inline unsigned precisions_selectable(int target) {
  const target_record* r = record_of(target);
  return (r && !r->held_back) ? r->built_precisions : 0u;
}

// Whether a target's class has FMA4: its kernels run only on a processor
// with FMA4 (or, in a build with the emulation option, on their emulation
// over AVX2 and FMA3).
inline bool fma4_target(int target) {
  const target_record* r = record_of(target);
  return r && (r->isa_needs & need_fma4) != 0;
}

}  // namespace targets
}  // namespace tesmira
