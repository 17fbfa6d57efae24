// STEAMROLLER: AVX with FMA3 and FMA4.
#pragma once
#include "kernel/target_def.h"

#define STEAMROLLER_ISA avx_fma3_fma4
#define STEAMROLLER_BASE NO_SET

template <> struct tesmira::targets::def<tesmira::target_STEAMROLLER> {
  // HASWELL is absent because its set needs AVX2, which avx_fma3_fma4 does not include.
  static constexpr fallback_chain fallback =
      chain(target_PILEDRIVER, target_BULLDOZER, target_SANDYBRIDGE, target_NEHALEM, target_CORE2,
            target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 2, .pack_a_offset = 64,
      .pack_b_offset = 832, .pack_align_mask = 4095, .syrk_separate_panels = 1,
      .spare = {8, 4, 1, 0}};
  // The unroll widths of the precisions without a kernel set.
  static constexpr unroll_table unrolls = {
      .s = {16, 2, 16}, .d = {8, 2, 8}, .c = {4, 2, 4}, .c3m = {8, 4, 8}, .z = {2, 2, 2},
      .z3m = {4, 4, 4}};
  // Pairs are {P, Q}, rows of A packed at a time and depth. Each P is a whole multiple of its
  // inner unroll width (single: 768 / 16 = 48 panels); changing Q regroups the sums and so alters
  // result bits.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {768, 192}, .d = {576, 160}, .c = {576, 160},
                    .c3m = {448, 224}, .z = {288, 160}, .z3m = {224, 224}});
};
