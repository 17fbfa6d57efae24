// CORE2: SSSE3 processors.
#pragma once
#include "kernel/target_def.h"

#define CORE2_ISA ssse3
#define CORE2_BASE NO_SET

template <> struct tesmira::targets::def<tesmira::target_CORE2> {
  static constexpr fallback_chain fallback = chain(target_PRESCOTT);
  static constexpr table_ints ints = make_ints(256, 4, 448, 128, 16383,
      /* s */ {8, 4, 8}, /* syrk_separate_panels */ 0, /* d */ {4, 4, 4},
      /* c */ {4, 2, 4}, /* c3m */ {8, 4, 8}, /* z */ {2, 2, 2}, /* z3m */ {4, 4, 4},
      /* spare */ 8, 4, 1, 0);
  static constexpr gemm_blocking blocking = l2_blocks(block_rule::core2_l2);
};
