// SANDYBRIDGE: AVX without fused multiply-add.
#pragma once
#include "kernel/target_def.h"

#define SANDYBRIDGE_ID 4
#define SANDYBRIDGE_NAME Sandybridge
#define SANDYBRIDGE_ISA avx
#define SANDYBRIDGE_BASE SANDYBRIDGE

template <> struct tesmira::targets::def<tesmira::target_SANDYBRIDGE> {
  static constexpr fallback_chain fallback = chain(target_NEHALEM, target_CORE2, target_PRESCOTT);
  // The same values stand in table.cpp's TESMIRA_DEFINE_TABLE, so a change here belongs there too;
  // 16383 is 2^14 - 1, the low 14 bits set.
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 4, .pack_a_offset = 0,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {8, 4, 1, 0}};
  // Splits not named here keep the defaults of level1_splits.
  static constexpr level1_splits threads_level1 = {.dot_d = 10000, .dot_z = 10000};
  // Each pair's first number is a whole multiple of the inner panel width in kernels.h: s 768 = 48
  // x 16, d 512 = 64 x 8, c3m 448 = 112 x 4.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {768, 384}, .d = {512, 256}, .c = {768, 512},
                    .c3m = {448, 224}, .z = {512, 192}, .z3m = {224, 224}});
};
