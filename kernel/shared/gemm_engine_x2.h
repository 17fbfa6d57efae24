// The fused x2 GEMM micro-kernels (the FMA4 sets bind them as double 8 x 2
// and single 16 x 2) as a policy of the GEMM engine, for any backend: Rows-row
// and 2-column panels, six-column groups (three panels) copied to the stack
// as two blocks of three columns while the depth fits a 4096-byte half (170
// double, 341 single steps; deeper ones read in place, with the same
// results), one fused multiply-add a step from +0.0 in increasing k, no
// split sums, then C := fma(alpha, sum, C); m, n or k zero leaves C unread.
// An element's result does not depend on the tile that covers it.
#pragma once
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend, int Rows>
struct policy_x2 {
  using V = Backend;
  static constexpr int MR = Rows, NR = 2, group = 6, block = 3;
  static constexpr i64 expand_depth = 4096 / (3 * sizeof(typename Backend::elem));
  static constexpr bool fused = true, fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 1;
  static constexpr int prefetch_a = 512;
  static constexpr bool prefetch_c = false;
};
template <class Backend> using policy_8x2 = policy_x2<Backend, 8>;

template <class P>
int gemm_x2_of(i64 m, i64 n, i64 k, typename P::V::elem alpha, const typename P::V::elem* pa,
               const typename P::V::elem* pb, typename P::V::elem* c, i64 ldc) {
  return engine<P>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}
template <class Backend, int Rows>
constexpr auto gemm_x2 = &gemm_x2_of<policy_x2<Backend, Rows>>;

// The TRMM kernels: the tiles of the column pairs and the last column of the
// GEMM kernel (Rows, Rows / 2, ..., 1 rows; 2 and 1 columns read in place),
// each over its window of depth steps, one fused multiply-add a step from
// +0.0 in increasing k, C := alpha * sum (rounded), C not read; m, n or k
// zero leaves C unwritten.
template <class Backend, int Rows>
struct policy_x2_trmm : policy_x2<Backend, Rows> {
  static constexpr int group = 2, block = 2;
  static constexpr i64 expand_depth = 0;
};

template <class P, bool Left, bool Upper>
int trmm_x2_of(i64 m, i64 n, i64 k, typename P::V::elem alpha, typename P::V::elem* pa,
               typename P::V::elem* pb, typename P::V::elem* c, i64 ldc, i64 diag_offset) {
  if (k <= 0) return 0;
  return engine<P>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c, ldc, diag_offset);
}
template <class Backend, int Rows, bool Left, bool Upper>
constexpr auto trmm_x2 = &trmm_x2_of<policy_x2_trmm<Backend, Rows>, Left, Upper>;

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
