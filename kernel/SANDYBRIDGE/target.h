// SANDYBRIDGE: AVX without fused multiply-add.
#pragma once
#include "kernel/target_def.h"
#include "kernel/SANDYBRIDGE/kernels.h"

#define SANDYBRIDGE_ISA avx
#define SANDYBRIDGE_BASE SANDYBRIDGE
#define SANDYBRIDGE_SET_c NO_SET
#define SANDYBRIDGE_SET_z NO_SET

template <> struct tesmira::targets::def<tesmira::target_SANDYBRIDGE> {
  // Its double and single kernels are built; selection keeps treating the
  // target as one without kernels until its complex precisions exist
  // (tests install the table directly).
  static constexpr bool held_back = true;
  static constexpr fallback_chain fallback = chain(target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 4, .pack_a_offset = 0,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {8, 4, 1, 0}};
  // The unroll widths of the precisions without a kernel set (s and d come
  // from the set).
  static constexpr unroll_table unrolls = {
      .s = {}, .d = {}, .c = {8, 2, 8}, .c3m = {4, 8, 8}, .z = {1, 4, 4}, .z3m = {2, 8, 8}};
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {768, 384}, .d = {512, 256}, .c = {768, 512},
                    .c3m = {448, 224}, .z = {512, 192}, .z3m = {224, 224}});
};
