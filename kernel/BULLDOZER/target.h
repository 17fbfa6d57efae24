// BULLDOZER: AVX with FMA4 (no FMA3 or AVX2). The kernels use the FMA4
// instructions; a build with the emulation option runs them on the vector
// layer's exact emulation instead.
#pragma once
#include "kernel/target_def.h"

#define BULLDOZER_ID 5
#define BULLDOZER_NAME Bulldozer
#define BULLDOZER_ISA avx_fma4
#define BULLDOZER_BASE BULLDOZER

template <> struct tesmira::targets::def<tesmira::target_BULLDOZER> {
  // Selected only where the processor has FMA4 (the library refuses the
  // table elsewhere, a forced TESMIRA_CORETYPE included); the tests install
  // it directly, on the emulation build where the processor lacks FMA4.
  static constexpr fallback_chain fallback =
      chain(target_SANDYBRIDGE, target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 32, .thread_min_width = 2, .pack_a_offset = 64,
      .pack_b_offset = 832, .pack_align_mask = 4095, .syrk_separate_panels = 1,
      .spare = {8, 4, 1, 0}};
  static constexpr level1_splits threads_level1 = {.dot_z = 10000};
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {768, 168}, .d = {384, 168}, .c = {224, 224},
                    .c3m = {448, 224}, .z = {112, 224}, .z3m = {224, 224}});
};
