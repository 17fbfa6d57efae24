// The BARCELONA micro-kernel orders, on the tiles and walker of the PRESCOTT
// set (kernel/PRESCOTT/gemm_tiles.h): every product rounded, then added;
// each element's sum over its tile's steps from the window's first step.
//
// policy_4x4 (double): chunks of 4 steps, then the k mod 4 single steps:
//   4 x 4, 2 x 4, 4 x 2: one sum in step order;
//   1 x 4, 2 x 2, 4 x 1: even and odd steps of the chunks apart, the single
//                        steps into the even sum; even + odd;
//   1 x 2, 2 x 1:        four sums by step mod 4, the single steps into
//                        s0; (s0 + s1) + (s2 + s3);
//   1 x 1:               the same four sums, (s0 + s2) + (s1 + s3).
// policy_8x4 (single): chunks of 8 steps, then the k mod 8 single steps:
//   8 x 4, 4 x 4, 2 x 4, 1 x 4, 8 x 2, 8 x 1: one sum in step order;
//   4 x 2, 2 x 2, 1 x 2, 2 x 1: even and odd steps apart, even + odd;
//   4 x 1, 1 x 1:               four sums by step mod 4, the single steps
//                               into s0; (s0 + s1) + (s2 + s3).
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM; a
// depth of zero still updates C with alpha * +0.0.
#pragma once
#include "kernel/PRESCOTT/gemm_tiles.h"

namespace TESMIRA_KNS {
namespace barcelona {

using i64 = std::int64_t;

template <class Backend>
struct policy_4x4 : prescott::policy_4x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (h * w >= 8) return 1;
    return h * w == 4 ? 2 : 4;
  }
  static constexpr int split_group = 4;
};

template <class Backend>
struct policy_8x4 : prescott::policy_8x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (w == 4 || h == 8) return 1;
    return w == 1 && h != 2 ? 4 : 2;
  }
  static constexpr int split_group_of(int, int) { return 8; }
  static constexpr bool sums_apart(int, int) { return false; }
};

}  // namespace barcelona
}  // namespace TESMIRA_KNS
