// NEHALEM: SSE4.2 processors; its kernels use SSE2 and SSE3 only.
#pragma once
#include "kernel/target_def.h"

#define NEHALEM_ID 2
#define NEHALEM_NAME Nehalem
#define NEHALEM_ISA sse3
#define NEHALEM_BASE NEHALEM

template <> struct tesmira::targets::def<tesmira::target_NEHALEM> {
  static constexpr fallback_chain fallback = chain(target_CORE2, target_PRESCOTT);
  // The same figures stand in table.cpp's TESMIRA_DEFINE_TABLE, so change both together;
  // pack_align_mask 16383 is 16384 - 1.
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 4, .pack_a_offset = 32,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {8, 4, 1, 0}};
  static constexpr level1_splits threads_level1 = {.dot_d = 10000};
  // Each pair multiplies to the same bytes: 504 x 512 floats and 252 x 256 double complex values
  // both take 1032192.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {504, 512}, .d = {504, 256}, .c = {252, 512},
                    .c3m = {504, 512}, .z = {252, 256}, .z3m = {504, 256}});
};
