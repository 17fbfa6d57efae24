// PRESCOTT: SSE3 processors, and the table of last resort (selection replaces
// the five older targets by it).
#pragma once
#include "kernel/target_def.h"

#define PRESCOTT_ISA sse3
#define PRESCOTT_BASE NO_SET

template <> struct tesmira::targets::def<tesmira::target_PRESCOTT> {
  static constexpr fallback_chain fallback = chain();
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 2, .pack_a_offset = 0,
      .pack_b_offset = 256, .pack_align_mask = 65535, .syrk_separate_panels = 0,
      .spare = {4, 2, 1, 0}};
  // The unroll widths of the precisions without a kernel set.
  static constexpr unroll_table unrolls = {
      .s = {8, 4, 8}, .d = {4, 4, 4}, .c = {4, 2, 4}, .c3m = {8, 4, 8}, .z = {2, 2, 2},
      .z3m = {4, 4, 4}};
  static constexpr gemm_blocking blocking = l2_blocks(block_rule::prescott_l2);
};
