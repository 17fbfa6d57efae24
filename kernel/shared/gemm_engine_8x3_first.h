// A double GEMM micro-kernel as a policy of the GEMM engine: the fused 8 x 2
// kernel's panels (kernel/shared/gemm_engine_x2.h), six-column groups copied
// to the stack as two blocks of three columns while k <= 170 and its C
// update, C := fma(sum, alpha, C), except that the full 8 x 3
// tiles of a call with k >= 8 start each sum from the product of the first
// depth step (a multiply) where every other tile, and every tile of a
// shallower call, starts from +0.0. The two starts differ only in the sign
// of a zero sum: fma(a, b, +0.0) is +0.0 where a * b is -0.0.
#pragma once
#include "kernel/shared/gemm_engine_x2.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend>
struct policy_8x3_first : policy_8x2<Backend> {
  static constexpr bool first_product(int h, int w, i64 k) { return h == 8 && w == 3 && k >= 8; }
  static constexpr int prefetch_a = 640;
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
