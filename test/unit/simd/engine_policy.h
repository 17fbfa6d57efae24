// A GEMM engine policy for the engine's model tests on every backend: 4 x 4
// panels, 12-column groups in 6-column blocks (pieces of 2 columns that no
// panel edge splits), the B copy up to depth 20, 4-row tiles of two or more
// columns starting from the first product from depth 3, single-column tiles
// four partial sums over groups of 4 and single-row ones two over pairs
// (the rest fused after the combination, Late), fused or not.
#pragma once
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend, bool Fused, bool Late = false>
struct policy_test {
  using V = Backend;
  static constexpr int MR = 4, NR = 4, group = 12, block = 6;
  static constexpr i64 expand_depth = 20;
  static constexpr bool fused = Fused, fused_update = Fused && Late;
  static constexpr bool first_product(int h, int w, i64 k) { return h == 4 && w >= 2 && k >= 3; }
  static constexpr int splits(int h, int w) { return w == 1 ? 4 : h == 1 ? 2 : 1; }
  static constexpr int split_group = 4;
  static constexpr int split_group_of(int h, int w) { return splits(h, w) == 2 ? 2 : 4; }
  static constexpr bool rest_after_combine = Late;
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
