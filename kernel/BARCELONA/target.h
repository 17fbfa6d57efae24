// BARCELONA: AMD processors with SSE4a but no AVX.
#pragma once
#include "kernel/target_def.h"

#define BARCELONA_ISA sse4a
#define BARCELONA_BASE NO_SET

template <> struct tesmira::targets::def<tesmira::target_BARCELONA> {
  static constexpr fallback_chain fallback = chain(target_PRESCOTT);
  static constexpr table_ints ints = make_ints(48, 2, 64, 832, 4095,
      /* s */ {8, 4, 8}, /* syrk_separate_panels */ 1, /* d */ {4, 4, 4},
      /* c */ {4, 2, 4}, /* c3m */ {8, 4, 8}, /* z */ {2, 2, 2}, /* z3m */ {4, 4, 4},
      /* spare */ 8, 4, 1, 0);
  static constexpr gemm_blocking blocking =
      fixed_blocks(/* s */ {448, 224}, /* d */ {224, 224}, /* c */ {224, 224},
                   /* c3m */ {448, 224}, /* z */ {112, 224}, /* z3m */ {224, 224});
};
