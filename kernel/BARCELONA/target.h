// BARCELONA: AMD processors with SSE4a but no AVX.
#pragma once
#include "kernel/target_def.h"

#define BARCELONA_ID 3
#define BARCELONA_NAME Barcelona
#define BARCELONA_ISA sse4a
#define BARCELONA_BASE BARCELONA

template <> struct tesmira::targets::def<tesmira::target_BARCELONA> {
  static constexpr fallback_chain fallback = chain(target_PRESCOTT);
  // The same numbers stand in TESMIRA_DEFINE_TABLE in table.cpp (48, 2, 64, 832, 4095, 1, then 8,
  // 4, 1, 0), so change both together.
  static constexpr table_head head = {
      .level2_block = 48, .thread_min_width = 2, .pack_a_offset = 64,
      .pack_b_offset = 832, .pack_align_mask = 4095, .syrk_separate_panels = 1,
      .spare = {8, 4, 1, 0}};
  static constexpr level1_splits threads_level1 = {};  // none split
  // The first figure shrinks as elements grow, 448 * 4 = 224 * 8 = 112 * 16 = 1792 bytes; c3m and
  // z3m match s and d.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {448, 224}, .d = {224, 224}, .c = {224, 224},
                    .c3m = {448, 224}, .z = {112, 224}, .z3m = {224, 224}});
};
