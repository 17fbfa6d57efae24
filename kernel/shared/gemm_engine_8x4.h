// The order of operations of the GEMM micro-kernels of the AVX targets
// without fused multiply-add, as policies of the GEMM engine for any
// backend: one product rounded and then added per depth step from +0.0 in
// increasing order, no split sums, then C := C + alpha*sum with the product
// by alpha rounded, so an element's result does not depend on the tile that
// covers it.
//   double 8 x 4: 8-row and 4-column panels read in place; k = 0 still
//     updates C (alpha * +0.0);
//   single 16 x 4: 16-row and 4-column panels, each 4-column group copied
//     first when k <= 512 (on the stack up to 256 steps, else on the heap;
//     beyond 512 read in place, with the same results); m, n or k zero
//     leaves C unread.
#pragma once
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend, int Rows, int Cols, i64 Expand, bool ZeroDepth>
struct policy_mul_add {
  using V = Backend;
  static constexpr int MR = Rows, NR = Cols, group = Cols, block = Cols;
  static constexpr i64 expand_depth = Expand;
  static constexpr bool fused = false, fused_update = false;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 1;
  static constexpr int prefetch_a = 512;
  static constexpr bool zero_depth_update = ZeroDepth;
  // Full tiles hold columns of rows: two or four A loads and four B
  // broadcasts a depth step, so that the loads stay within the ports'
  // reach beside the separate multiplies and adds.
  static constexpr bool columns_first = true;
  static constexpr bool prefetch_c = true;
};
template <class Backend> using policy_8x4 = policy_mul_add<Backend, 8, 4, 0, true>;
template <class Backend, i64 Expand = 512>
using policy_16x4 = policy_mul_add<Backend, 16, 4, Expand, false>;

template <class P>
int gemm_of(i64 m, i64 n, i64 k, typename P::V::elem alpha, const typename P::V::elem* pa,
            const typename P::V::elem* pb, typename P::V::elem* c, i64 ldc) {
  return engine<P>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}
template <class Backend> constexpr auto gemm_8x4 = &gemm_of<policy_8x4<Backend>>;
template <class Backend> constexpr auto gemm_16x4 = &gemm_of<policy_16x4<Backend>>;

// The TRMM micro-kernels: the same tiles (B read in place) over the depth
// window of each tile (left: [d + i, K) or [0, d + i + h) for the rows from
// i; right: [0, j + w - d) or [j - d, K) for the panel of w columns from j),
// C overwritten with alpha times the product.
template <class P, bool Left, bool Upper>
int trmm_of(i64 m, i64 n, i64 k, typename P::V::elem alpha, typename P::V::elem* pa,
            typename P::V::elem* pb, typename P::V::elem* c, i64 ldc, i64 diag_offset) {
  return engine<P>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c, ldc, diag_offset);
}
template <class Backend, bool Left, bool Upper>
constexpr auto trmm_8x4 = &trmm_of<policy_8x4<Backend>, Left, Upper>;
template <class Backend, bool Left, bool Upper>
constexpr auto trmm_16x4 = &trmm_of<policy_16x4<Backend, 0>, Left, Upper>;

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
