// EXCAVATOR: AVX2 with FMA3 and FMA4. Its kernels are the STEAMROLLER
// target's, precision by precision the same sets built again for this
// class; a build with the emulation option runs the FMA4 ones on the vector
// layer's exact emulation instead.
#pragma once
#include "kernel/target_def.h"

#define EXCAVATOR_ID 8
#define EXCAVATOR_NAME Excavator
#define EXCAVATOR_ISA avx2_fma4
#define EXCAVATOR_BASE STEAMROLLER
// Kernels of its own (kernel/EXCAVATOR/units.h); every other slot holds the
// STEAMROLLER set's kernel, built again with EXCAVATOR's flags.
#define EXCAVATOR_OWN_zdotu_k 1  // the base set's dot products, the real part as its sums give it
#define EXCAVATOR_OWN_zdotc_k 1

template <> struct tesmira::targets::def<tesmira::target_EXCAVATOR> {
  // Selected only where the processor has FMA4 (elsewhere the library
  // refuses the table and takes the first table down the chain that the
  // processor runs).
  static constexpr fallback_chain fallback =
      chain(target_STEAMROLLER, target_PILEDRIVER, target_HASWELL, target_BULLDOZER,
            target_SANDYBRIDGE, target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 2, .pack_a_offset = 64,
      .pack_b_offset = 832, .pack_align_mask = 4095, .syrk_separate_panels = 1,
      .spare = {8, 4, 1, 0}};
  static constexpr level1_splits threads_level1 = {.dot_d = 10000, .dot_z = 10000};
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {768, 192}, .d = {576, 160}, .c = {576, 160},
                    .c3m = {448, 224}, .z = {288, 160}, .z3m = {224, 224}});
};
