// HASWELL: AVX2 with FMA3.
#pragma once
#include "kernel/target_def.h"

#define HASWELL_ID 9
#define HASWELL_NAME Haswell
#define HASWELL_ISA avx2
#define HASWELL_BASE HASWELL

template <> struct tesmira::targets::def<tesmira::target_HASWELL> {
  static constexpr fallback_chain fallback =
      chain(target_SANDYBRIDGE, target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 8, .pack_a_offset = 0,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {16, 8, 1, 0}};
  static constexpr level1_splits threads_level1 =
      {.asum_s = 100000, .asum_d = 100000, .dot_d = 10000, .dot_z = 10000,
       .rot_s = 100000, .rot_d = 100000};
  // GEMM blocks {P, Q}: rows of A packed at a time, depth. Q enters the
  // result bits and stays. Single complex takes P = 64, so that its packed
  // A block (128 KiB) stays in the 256 KiB second-level cache, where 256
  // rows (512 KiB) did not fit: one thread, n = 500/1000, cherk 1.06-1.10x,
  // the right-side ctrsm up to 1.05x, cgemm unchanged (measured forced on
  // a Zen 3, whose own caches the figures reflect). The 3M block's real A
  // panel must fit in that complex A area: its P goes to 96.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {320, 320}, .d = {512, 256}, .c = {64, 256},
                    .c3m = {96, 320}, .z = {192, 192}, .z3m = {256, 256}});
};
