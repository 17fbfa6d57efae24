// The order of operations of the 16 x 2 double GEMM micro-kernel of the
// AVX-512 targets as a policy of the GEMM engine, for any backend: 16-row and
// 2-column panels, 12-column groups (six panels) read in place as one block,
// one fused multiply-add a step from +0.0, C := fma(alpha, sum, C). Split
// sums in the 12-column blocks only: 4-row tiles two partial sums over pairs
// of steps, 2- and 1-row tiles four over groups of four, combined
// (s0 + s1) + (s2 + s3), the k mod G rest fused into the combined sum.
#pragma once
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend>
struct policy_16x2 {
  using V = Backend;
  static constexpr int MR = 16, NR = 2, group = 12, block = 12;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = true, fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int h, int w) {
    return w != block ? 1 : h == 4 ? 2 : h <= 2 ? 4 : 1;
  }
  static constexpr int split_group = 4;
  static constexpr int split_group_of(int h, int w) { return splits(h, w) == 2 ? 2 : 4; }
  static constexpr bool rest_after_combine = true;
  static constexpr int prefetch_a = 512;
};

template <class Backend>
int gemm_16x2(i64 m, i64 n, i64 k, typename Backend::elem alpha,
              const typename Backend::elem* pa, const typename Backend::elem* pb,
              typename Backend::elem* c, i64 ldc) {
  return engine<policy_16x2<Backend>>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

// The TRMM micro-kernels: the same tiles over triangular windows of the
// depth, C overwritten with alpha times the product (Left: A is the
// triangle; Upper: it is upper in the packed frame).
template <class Backend, bool Left, bool Upper>
int trmm_16x2(i64 m, i64 n, i64 k, typename Backend::elem alpha,
              typename Backend::elem* pa, typename Backend::elem* pb,
              typename Backend::elem* c, i64 ldc, i64 diag_offset) {
  return engine<policy_16x2<Backend>>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c,
                                                                   ldc, diag_offset);
}

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
