// The 4 x 8 double GEMM micro-kernel of the AVX2/FMA3 targets (dgemm_kernel
// of HASWELL and ZEN: the instance on simd::avx2<double>) as a policy of the
// GEMM engine. Its order of operations holds on any backend (and element
// type): 4-row and 8-column panels, 24-column groups in two 12-column blocks
// copied for depths up to dgemm_4x8_expand_depth (298, read in place
// beyond; ZEN's instance copies them only in calls of 256 rows or more,
// kernel/ZEN/units.h), one fused multiply-add a step, 4-row tiles of 4 or more columns
// starting from the first step's product when k >= 8, the 4 x 1 tile with
// four partial sums over groups of 8 steps, C + alpha*sum rounded (alpha is
// never tested: alpha 0 still adds 0 * sum). 4-row tiles prefetch A 640
// bytes ahead every second step. They ask for their columns of C before
// the depth loop only where ldc is 128 or less and the depth 256 or more
// (a full depth block of a deeper product: at n = 64 and 128, where C
// stays in cache, the requests cost 3-5 %). With ldc a multiple of 512
// the twelve lines share one set of the first-level cache, where the B
// stretch and A keep them from staying until the update; at ldc 200 and
// 1000 (C in the second- or third-level cache) the requested lines still
// cost first-level room that B wants, while the processor's own
// prefetching brings C as soon (without the requests, dgemm_nn at n = 1000
// 2 % and dsyrk_un, dgemmt_unn at n = 200 4-5 % faster). Short columns
// (m = 128, n = 8000, k = 1000) come from memory a sub-panel at a time,
// and there the requests made the call 2-9 % faster.
#pragma once
#include "kernel/shared/dgemm_kernel_depth.h"
#include "kernel/shared/gemm_engine.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

// ExpandRows: the rows a call needs for its 12-column blocks to be copied
// (speed only; the results are the same either way).
template <class Backend, i64 ExpandRows = 0>
struct policy_4x8 {
  using V = Backend;
  static constexpr int MR = 4, NR = 8, group = 24, block = 12;
  static constexpr i64 expand_depth = ::tesmira::dgemm_4x8_expand_depth;
  static constexpr i64 expand_rows = ExpandRows;
  static constexpr bool fused = true, fused_update = false;
  static constexpr bool first_product(int h, int w, i64 k) { return h == 4 && w >= 4 && k >= 8; }
  static constexpr int splits(int h, int w) { return h == 4 && w == 1 ? 4 : 1; }
  static constexpr int split_group = 8;
  static constexpr int prefetch_a = 640;
  static constexpr int pass_steps = 4;
  static constexpr bool prefetch_c_at(i64 k, i64 ldc) { return ldc <= 128 && k >= 256; }
};

template <class Backend, i64 ExpandRows = 0>
int gemm_4x8(i64 m, i64 n, i64 k, typename Backend::elem alpha,
             const typename Backend::elem* pa, const typename Backend::elem* pb,
             typename Backend::elem* c, i64 ldc) {
  return engine<policy_4x8<Backend, ExpandRows>>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
