// CORE2: SSSE3 processors.
#pragma once
#include "kernel/target_def.h"

#define CORE2_ISA ssse3
#define CORE2_BASE NO_SET

template <> struct tesmira::targets::def<tesmira::target_CORE2> {
  static constexpr fallback_chain fallback = chain(target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 256, .thread_min_width = 4, .pack_a_offset = 448,
      .pack_b_offset = 128, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {8, 4, 1, 0}};
  // The unroll widths of the precisions without a kernel set.
  static constexpr unroll_table unrolls = {
      .s = {8, 4, 8}, .d = {4, 4, 4}, .c = {4, 2, 4}, .c3m = {8, 4, 8}, .z = {2, 2, 2},
      .z3m = {4, 4, 4}};
  static constexpr gemm_blocking blocking = l2_blocks(block_rule::core2_l2);
};
