// CORE2: SSSE3 processors.
#pragma once
#include "kernel/target_def.h"

// Describes one target at compile time: macros for its identity and instruction set, then a
// descriptor holding its fallback chain, table head and blocking.
#define CORE2_ID 1
#define CORE2_NAME Core2
#define CORE2_ISA ssse3
#define CORE2_BASE CORE2

template <> struct tesmira::targets::def<tesmira::target_CORE2> {
  static constexpr fallback_chain fallback = chain(target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 256, .thread_min_width = 4, .pack_a_offset = 448,
      .pack_b_offset = 128, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {8, 4, 1, 0}};
  static constexpr level1_splits threads_level1 = {};  // none split
  // Blocks come from a rule, where EXCAVATOR lists fixed sizes.
  static constexpr gemm_blocking blocking = l2_blocks(block_rule::core2_l2);
};
