// The block rules the serial and threaded Level-3 drivers share: how far a
// block, a depth block and a sub-panel of B reach. Every driver that cuts a
// dimension takes its extents from here, so the packed blocks of one
// driver always fit the areas another one sized.
#pragma once
#include <cstdint>

namespace tesmira::level3 {

using i64 = std::int64_t;

inline i64 round_up(i64 v, i64 u) { return (v + u - 1) / u * u; }

// Extent of the next block along a dimension with `rest` left: a full block
// while two or more remain; a remainder between one and two blocks splits
// into two near-equal blocks, the first rounded up to the unroll; otherwise
// the rest. The rounded half never exceeds the block, also for a block that
// is not a multiple of the unroll, so a packed block always fits its area.
inline i64 block_extent(i64 rest, i64 block, i64 unroll) {
  if (rest >= 2 * block) return block;
  if (rest > block) {
    const i64 half = rest / 2;
    const i64 up = (half + unroll - 1) / unroll * unroll;
    return up < block ? up : block;
  }
  return rest;
}

// Rows of a further row block of the serial driver for a depth block of `depth`
// steps: P, or for a depth block shorter than Q the rows that fill the same
// packed A block (P Q elements), at most eight times P, in whole unroll
// widths. Each column of C then goes through the kernel in longer runs of
// rows, and B's packed block is read fewer times (one thread, 2000 x 2000 x
// 64: 1152-row blocks in place of 192). Every block but the last stays a
// multiple of the unroll, so the kernel's tiles lie where they did.
inline i64 short_depth_rows(i64 p, i64 q, i64 depth, i64 unroll) {
  if (depth <= 0 || depth >= q || unroll <= 0) return p;
  const i64 most = 8 * p, fill = p * q / depth;
  const i64 r = (fill < most ? fill : most) / unroll * unroll;
  return r > p ? r : p;
}

// Depth of the next k block with `rest` steps left (3M and rank-k drivers): Q
// while two blocks or more remain, half of the rest (rounded up) between
// one and two blocks.
inline i64 depth_block(i64 rest, i64 q) {
  if (rest >= 2 * q) return q;
  if (rest > q) return (rest + 1) >> 1;
  return rest;
}

// Rows of a further row block (threaded drivers) with x rows left: P while
// two blocks or more remain, half of them (rounded up, then to u) between
// one and two blocks.
inline i64 further_rows(i64 x, i64 P, i64 u) {
  if (x >= 2 * P) return P;
  if (x > P) {
    const i64 h = round_up((x + 1) / 2, u);
    return h < P ? h : P;
  }
  return x;
}

// Width of the next B sub-panel with `left` columns left: three kernel
// widths where the block allows, else one, else what is left.
inline i64 subpanel_width(i64 left, i64 un) {
  return left >= 3 * un ? 3 * un : (left >= un ? un : left);
}
// The threaded drivers cut each half of a thread's column part the same way.
inline i64 half_subpanel(i64 left, i64 un) { return subpanel_width(left, un); }

}  // namespace tesmira::level3
