// The words a target's descriptor (kernel/<TARGET>/target.h) is written in.
//
// A descriptor is the one place that says what a target is:
//
//   #define <T>_ID <n>          its target id (the position of its table in
//                               the registry, cmake/TesmiraKernels.cmake)
//   #define <T>_NAME <Name>     its display name, which TESMIRA_CORETYPE
//                               matches
//   #define <T>_ISA <class>     its instruction-set class: the compile flags
//                               (cmake/TesmiraKernels.cmake) and what its
//                               code may contain (test/scripts/check_isa.py)
//   #define <T>_BASE <SET>      the kernel set it builds: kernel/<SET>/units.h,
//                               bound as listed in kernel/<SET>/kernels.h,
//                               compiled again in <T>'s own namespace with
//                               <T>'s flags and exported as <slot>_<T>;
//                               NO_SET for a target without kernels
//   #define <T>_SET_<p> <SET>   the kernel set of precision p (s, d, c or z)
//                               when it is not the base's: the set's lines of
//                               that precision (<SET>_LINES_<p>) and its
//                               units <SET>_UNIT_<p>*, compiled with
//                               <T>'s flags in <T>'s namespace all the same
//   #define <T>_OWN_<slot> 1    a kernel of its own replaces the set's for
//                               that slot (a unit of kernel/<T>/units.h)
//   tesmira::targets::def<target_<T>>, with
//     fallback  the targets, nearest first, whose kernels run wherever its
//               own run
//     head      the static integer fields of its table other than the
//               unroll widths, which come from its kernel sets
//     unrolls   (only with a precision that has no set) that precision's
//               unroll widths
//     blocking  how the GEMM block sizes P and Q are chosen
//     threads_level1 (optional, none split when absent) which Level-1
//               routines the entry points split among threads and from
//               which length (runtime/level1_splits.h); the table carries
//               it in its last spare integer
//     held_back (optional, true) selection treats the target as one
//               without kernels although precisions of it are built, until
//               the rest exist (tests install its table directly)
//
// A descriptor includes only this header: the build includes the kernels.h
// of the sets it names before it (build/generated/descriptors/<T>.h, the
// TESMIRA_DESCRIPTOR of the target's units). The table instance kolvane_<T>
// is generated from the descriptor and the sets' lists
// (kernel/table_instance.h); the kernel sets' unroll widths are checked
// there against the descriptor's. Which precisions a target has built
// follows from the slots its table fills; the runtime reads that and the
// rest through the targets' records (kernel/targets.h,
// runtime/target_registry.h).
#pragma once
#include "runtime/level1_splits.h"
#include "runtime/target_registry.h"
#include "runtime/target_table.h"

namespace tesmira {
namespace targets {

template <class... T> constexpr fallback_chain chain(T... t) {
  return {int(sizeof...(t)), {t...}};
}

// The static integers of a table that are not unroll widths.
struct table_head {
  int level2_block, thread_min_width, pack_a_offset, pack_b_offset, pack_align_mask;
  int syrk_separate_panels;
  int spare[4];
};

// The Level-1 split lengths of a descriptor's threads_level1.
using level1_splits = level1_split_lengths;

// Unroll widths (m, n, mn) of one precision block, and of all six. A
// precision's kernel set gives its widths (<SET>_UNROLLS_<p>); a descriptor
// states them, in `unrolls`, only for the precisions it has no set for.
struct unrolls {
  int m, n, mn;
};
struct unroll_table {
  unrolls s, d, c, c3m, z, z3m;
};

// The table's static integer fields.
constexpr table_ints make_ints(const table_head& h, const unroll_table& u) {
  table_ints t{};
  t.level2_block = h.level2_block;
  t.thread_min_width = h.thread_min_width;
  t.pack_a_offset = h.pack_a_offset;
  t.pack_b_offset = h.pack_b_offset;
  t.pack_align_mask = h.pack_align_mask;
  t.syrk_separate_panels = h.syrk_separate_panels;
  t.sgemm_unroll_m = u.s.m, t.sgemm_unroll_n = u.s.n, t.sgemm_unroll_mn = u.s.mn;
  t.dgemm_unroll_m = u.d.m, t.dgemm_unroll_n = u.d.n, t.dgemm_unroll_mn = u.d.mn;
  t.cgemm_unroll_m = u.c.m, t.cgemm_unroll_n = u.c.n, t.cgemm_unroll_mn = u.c.mn;
  t.cgemm3m_unroll_m = u.c3m.m, t.cgemm3m_unroll_n = u.c3m.n, t.cgemm3m_unroll_mn = u.c3m.mn;
  t.zgemm_unroll_m = u.z.m, t.zgemm_unroll_n = u.z.n, t.zgemm_unroll_mn = u.z.mn;
  t.zgemm3m_unroll_m = u.z3m.m, t.zgemm3m_unroll_n = u.z3m.n, t.zgemm3m_unroll_mn = u.z3m.mn;
  t.spare_int_0 = h.spare[0], t.spare_int_1 = h.spare[1];
  t.spare_int_2 = h.spare[2], t.spare_int_3 = h.spare[3];
  return t;
}

// GEMM block sizes (gemm_blocking, runtime/target_registry.h): fixed, or
// computed from the L2 size by one of the rules.
struct block_sizes {
  pq s, d, c, c3m, z, z3m;
};
constexpr gemm_blocking fixed_blocks(block_sizes b) {
  return {block_rule::fixed, b.s, b.d, b.c, b.c3m, b.z, b.z3m};
}
constexpr gemm_blocking l2_blocks(block_rule rule) { return {rule, {}, {}, {}, {}, {}, {}}; }

// Specialised by each kernel/<T>/target.h.
template <int Target> struct def;

}  // namespace targets
}  // namespace tesmira

// The set of a precision without kernels: no lines.
#define NO_SET_IS_SET ~, NO_SET
#define NO_SET_LINES_s(K)
#define NO_SET_LINES_d(K)
#define NO_SET_LINES_c(K)
#define NO_SET_LINES_z(K)
#define NO_SET_UNROLLS_s(X)
#define NO_SET_UNROLLS_d(X)
#define NO_SET_UNROLLS_c(X)
#define NO_SET_UNROLLS_z(X)

// Whether target T has a kernel of its own for `slot`: 1 when its
// descriptor defines T_OWN_<slot> as 1, else 0.
#define TESMIRA_CAT_(a, b) a##b
#define TESMIRA_CAT(a, b) TESMIRA_CAT_(a, b)
#define TESMIRA_SECOND(a, b, ...) b
#define TESMIRA_SECOND_(...) TESMIRA_SECOND(__VA_ARGS__)
#define TESMIRA_OWN_PROBE_1 ~, 1
#define TESMIRA_IS_OWN(T, slot) \
  TESMIRA_SECOND_(TESMIRA_CAT(TESMIRA_OWN_PROBE_, TESMIRA_CAT(TESMIRA_CAT(T, _OWN_), slot)), 0, ~)
// The text after (T, slot) when T has no kernel of its own for the slot,
// and when it has one.
#define TESMIRA_KEEP_0(...) __VA_ARGS__
#define TESMIRA_KEEP_1(...)
#define TESMIRA_UNLESS_OWN(T, slot, ...) \
  TESMIRA_CAT(TESMIRA_KEEP_, TESMIRA_IS_OWN(T, slot))(__VA_ARGS__)
#define TESMIRA_DROP_0(...)
#define TESMIRA_DROP_1(...) __VA_ARGS__
#define TESMIRA_IF_OWN(T, slot, ...) \
  TESMIRA_CAT(TESMIRA_DROP_, TESMIRA_IS_OWN(T, slot))(__VA_ARGS__)
// The kernel set of precision p of target T: T_SET_<p> when the descriptor
// defines it, else T_BASE. A set's kernels.h says that it is one with
// `#define <SET>_IS_SET ~, <SET>`, which the probe reads.
#define TESMIRA_SET(T, p)                                                                   \
  TESMIRA_SECOND_(TESMIRA_CAT(TESMIRA_CAT(TESMIRA_CAT(T, _SET_), p), _IS_SET), \
                  TESMIRA_CAT(T, _BASE), ~)
// The lines of precision p that target T binds, K(slot, family, scalar
// type, kernel) each, and the set's unroll widths of that precision,
// X(p, m, n).
#define TESMIRA_SET_LINES(T, p) TESMIRA_CAT(TESMIRA_SET(T, p), TESMIRA_CAT(_LINES_, p))
#define TESMIRA_SET_UNROLLS(T, p) TESMIRA_CAT(TESMIRA_SET(T, p), TESMIRA_CAT(_UNROLLS_, p))
#define TESMIRA_STR_(x) #x
#define TESMIRA_STR(x) TESMIRA_STR_(x)
