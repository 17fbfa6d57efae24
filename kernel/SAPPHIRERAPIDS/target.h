// SAPPHIRERAPIDS: AVX-512 with BF16 and AMX (no kernel uses AMX).
#pragma once
#include "kernel/target_def.h"

#define SAPPHIRERAPIDS_ID 13
#define SAPPHIRERAPIDS_NAME SapphireRapids
#define SAPPHIRERAPIDS_ISA avx512_bf16
#define SAPPHIRERAPIDS_BASE SKYLAKEX
// Kernels of its own (kernel/SAPPHIRERAPIDS/units.h); every other slot
// holds the SKYLAKEX set's kernel, built again with SAPPHIRERAPIDS's flags.
#define SAPPHIRERAPIDS_OWN_drot_k 1  // the rotations with a scalar tail
#define SAPPHIRERAPIDS_OWN_srot_k 1
#define SAPPHIRERAPIDS_OWN_cdotu_k 1  // the base set's dot products, the real part as its sums give it
#define SAPPHIRERAPIDS_OWN_cdotc_k 1

template <> struct tesmira::targets::def<tesmira::target_SAPPHIRERAPIDS> {
  static constexpr fallback_chain fallback =
      chain(target_COOPERLAKE, target_SKYLAKEX, target_HASWELL, target_SANDYBRIDGE, target_NEHALEM,
            target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 16, .pack_a_offset = 0,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {16, 8, 1, 0}};
  static constexpr level1_splits threads_level1 =
      {.asum_s = 100000, .asum_d = 100000, .asum_c = 10000, .asum_z = 10000,
       .dot_d = 10000, .dot_z = 10000, .rot_s = 100000, .rot_d = 100000};
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {640, 320}, .d = {192, 384}, .c = {384, 192},
                    .c3m = {320, 320}, .z = {256, 128}, .z3m = {256, 256}});
};
