// ZEN: AMD processors with AVX2 and FMA3 but no usable AVX-512.
#pragma once
#include "kernel/target_def.h"

#define ZEN_ID 10
#define ZEN_NAME Zen
#define ZEN_ISA avx2
#define ZEN_BASE HASWELL
// Kernels of its own (kernel/ZEN/units.h); every other
// slot holds the HASWELL set's kernel, built again with ZEN's flags.
#define ZEN_OWN_dasum_k 1       // sum of absolute values in 128-bit registers, never split
#define ZEN_OWN_sasum_k 1       // the same in single precision
#define ZEN_OWN_dgemm_beta 1    // scalar beta that stores a zero or NaN beta itself
#define ZEN_OWN_dgemm_oncopy 1  // outer copy in 8 x 8 tiles through AVX2 registers
#define ZEN_OWN_dgemm_kernel 1  // HASWELL's 4 x 8 kernel, B copied only in calls of 256 rows or more
#define ZEN_OWN_sgemm_beta 1    // scalar beta that stores a zero or NaN beta itself
#define ZEN_OWN_sgemv_t 1       // transposed gemv in eight-column passes, no prefetch
#define ZEN_OWN_cdotu_k 1       // HASWELL's dot products, the real part as its sums give it
#define ZEN_OWN_cdotc_k 1

template <> struct tesmira::targets::def<tesmira::target_ZEN> {
  static constexpr fallback_chain fallback =
      chain(target_HASWELL, target_SANDYBRIDGE, target_NEHALEM, target_CORE2, target_PRESCOTT);
  static constexpr table_head head = {
      .level2_block = 64, .thread_min_width = 8, .pack_a_offset = 0,
      .pack_b_offset = 0, .pack_align_mask = 16383, .syrk_separate_panels = 0,
      .spare = {16, 8, 1, 0}};
  static constexpr level1_splits threads_level1 =
      {.dot_d = 10000, .dot_z = 10000, .rot_s = 100000, .rot_d = 100000};
  // GEMM blocks {P, Q}: rows of A packed at a time, depth. Q enters the
  // result bits (C takes each depth block's product in turn) and stays.
  // Single complex takes P = 64: its packed A block (64 x 256 x 8 B = 128
  // KiB) then stays in the 512 KiB second-level cache beside B and C,
  // where 256 rows filled all of it; one thread, n = 500/1000: cherk 1.08-
  // 1.11x, the right-side ctrsm 1.02-1.03x, cgemm unchanged. The single
  // complex 3M block's real A panel (P x Q x 4 B) must fit in that complex
  // A area, so its P goes to 96. The real precisions keep their P: double
  // P from 96 to 512 measured the same (its 4 x 12 tiles read A slowly
  // enough to stream it from the shared cache), and the single kernel's
  // sums depend on a row's place in its row block. Double complex P of 64,
  // 96 and 128 measured within a few percent either way of 192 and stays.
  // R (columns of B a step) follows from the pool buffer, all of n in
  // practice; double R of 1024-4096 measured no better.
  static constexpr gemm_blocking blocking =
      fixed_blocks({.s = {320, 320}, .d = {512, 256}, .c = {64, 256},
                    .c3m = {96, 320}, .z = {192, 192}, .z3m = {256, 256}});
};
