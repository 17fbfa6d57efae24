// The order of operations of the 8 x 4 double GEMM micro-kernel of the AVX
// targets without fused multiply-add, as a policy of the GEMM engine for
// any backend: 8-row and 4-column panels read in place, one product rounded
// and then added per depth step from +0.0 in increasing order, no split
// sums, then C := C + alpha*sum with the product by alpha rounded (also
// for k = 0). So an element's result does not depend on the tile that
// covers it.
#pragma once
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend>
struct policy_8x4 {
  using V = Backend;
  static constexpr int MR = 8, NR = 4, group = 4, block = 4;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = false, fused_update = false;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 1;
  static constexpr int prefetch_a = 512;
  static constexpr bool zero_depth_update = true;
};

template <class Backend>
int gemm_8x4(i64 m, i64 n, i64 k, typename Backend::elem alpha,
             const typename Backend::elem* pa, const typename Backend::elem* pb,
             typename Backend::elem* c, i64 ldc) {
  return engine<policy_8x4<Backend>>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

// The TRMM micro-kernels: the same tiles over the depth window of each
// tile (left: [d + i, K) or [0, d + i + h) for the rows from i; right:
// [0, j + w - d) or [j - d, K) for the panel of w columns from j), C
// overwritten with alpha times the product.
template <class Backend, bool Left, bool Upper>
int trmm_8x4(i64 m, i64 n, i64 k, typename Backend::elem alpha, typename Backend::elem* pa,
             typename Backend::elem* pb, typename Backend::elem* c, i64 ldc, i64 diag_offset) {
  return engine<policy_8x4<Backend>>::template trmm<Left, Upper>(m, n, k, alpha, pa, pb, c,
                                                                  ldc, diag_offset);
}

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
