// HASWELL: AVX2 with FMA3.
#pragma once
#include "kernel/target_def.h"
#include "kernel/HASWELL/kernels.h"

#define HASWELL_ISA avx2
#define HASWELL_BASE HASWELL

template <> struct tesmira::targets::def<tesmira::target_HASWELL> {
  static constexpr fallback_chain fallback =
      chain(target_SANDYBRIDGE, target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_ints ints = make_ints(64, 8, 0, 0, 16383,
      /* s */ {8, 4, 8}, /* syrk_separate_panels */ 0, /* d */ {4, 8, 8},
      /* c */ {8, 2, 8}, /* c3m */ {8, 4, 8}, /* z */ {4, 2, 4}, /* z3m */ {4, 4, 4},
      /* spare */ 16, 8, 1, 0);
  static constexpr gemm_blocking blocking =
      fixed_blocks(/* s */ {320, 320}, /* d */ {512, 256}, /* c */ {256, 256},
                   /* c3m */ {320, 320}, /* z */ {192, 192}, /* z3m */ {256, 256});
};
