// PRESCOTT: SSE3 processors, and the table of last resort (selection replaces
// the five older targets by it).
#pragma once
#include "kernel/target_def.h"

#define PRESCOTT_ID 0
#define PRESCOTT_NAME Prescott
#define PRESCOTT_ISA sse3
#define PRESCOTT_BASE PRESCOTT

template <> struct tesmira::targets::def<tesmira::target_PRESCOTT> {
  static constexpr fallback_chain fallback = chain();
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 2, .pack_a_offset = 0,
      .pack_b_offset = 256, .pack_align_mask = 65535, .syrk_separate_panels = 0,
      .spare = {4, 2, 1, 0}};
  static constexpr level1_splits threads_level1 = {};  // none split
  static constexpr gemm_blocking blocking = l2_blocks(block_rule::prescott_l2);
};
