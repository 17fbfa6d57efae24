// The PRESCOTT set's own GEMM and TRSM orders on the 128-bit tile walk
// (kernel/shared/gemm_tiles_sse.h): the base policies with the A prefetches
// of the narrower tiles, and the single TRSM updates' order.
#pragma once
#include <cstdint>

#include "kernel/shared/gemm_tiles_sse.h"

namespace TESMIRA_KNS {
namespace prescott {

using i64 = std::int64_t;
using tiles_sse::hint_l2;
using tiles_sse::policy_4x4;
using tiles_sse::policy_8x4;

// The set's own double kernels: policy_4x4 with the A prefetches of the
// narrower tiles (policy_4x4 itself goes without them): at the second
// level 1560 bytes past the first A value of each chunk of 8 steps
// (4-row tiles also 1688); none in the 1 x 1 tile.
template <class Backend>
struct policy_4x4_own : policy_4x4<Backend> {
  template <int H, int W>
  static void a_tile_hint(const char* p, i64 kk) {
    if constexpr (H * W > 1)
      if (kk % 8 == 0) {
        hint_l2(p + 1560);
        if constexpr (H == 4) hint_l2(p + 1688);
      }
  }
  template <int S>
  struct trsm_hints : policy_4x4<Backend>::template trsm_hints<S> {
    template <int H, int W>
    static void a_tile_hint(const char* p, i64 kk) {
      policy_4x4_own::template a_tile_hint<H, W>(p, kk);
    }
  };
};

// The set's own single kernels: policy_8x4 with the A prefetches of the
// narrower tiles (policy_8x4 itself goes without them): 1280 bytes ahead, at steps 0 and 4 of each chunk of 8 in 8-row tiles, at
// step 0 in the others.
template <class Backend>
struct policy_8x4_own : policy_8x4<Backend> {
  template <int H, int W>
  static void a_tile_hint(const char* p, i64 kk) {
    if (kk % 8 == 0 || (H == 8 && kk % 8 == 4)) simd::prefetch(p + 1280);
  }
};

// The single set's TRSM updates (the solved part of a tile before its
// substitution), in passes of 8 steps, the single steps into the even sum
// or s0: one sum in the 8-row tiles and in every 4-column tile; even and
// odd steps apart in 4 x 2, 2 x 2, 1 x 2 and 2 x 1; four sums by step mod
// 4 in 4 x 1 and 1 x 1, (s0 + s1) + (s2 + s3).
template <class Backend>
struct policy_8x4_trsm : policy_8x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (h == 8 || w == 4) return 1;
    return w == 2 || h == 2 ? 2 : 4;
  }
  static constexpr int split_group_of(int, int) { return 8; }
};

}  // namespace prescott
}  // namespace TESMIRA_KNS
