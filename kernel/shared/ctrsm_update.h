// The GEMM update of the complex left TRSM kernels (kernel/shared/
// trsm_kernel.h, Batch) for several column groups at once: up to G groups
// of NR columns, their panels `stride` reals apart, in one tile of the
// complex GEMM engine per row tile, each element with the operations the
// gemm_kernel slot of the same engine gives one group (alpha -1: the
// engine's sums are independent of the tile an element falls in). One
// group a slot call keeps NR chains of two dependent operations a step in
// flight and waits on their latency; G groups keep G times as many.
#pragma once
#include <cstdint>

#include "kernel/shared/cgemm_engine.h"

namespace TESMIRA_KNS {

// V, MR, Letter, NR, GP, RT: the engine of the set's gemm_kernel slot of
// that letter (fused steps); G the groups a call.
template <class V, int MR, int Letter, int NR, int GP, int RT, int G>
struct ctrsm_update {
  using T = typename V::elem;
  using i64 = std::int64_t;
  using Eng = cgemm_engine::engine<V, MR, Letter, NR, true, GP, RT, 0>;
  static constexpr int groups = G;

  // The row tile of h rows (MR, or a tail MR/2 ... 1) over W columns.
  template <int W, int H = MR>
  static void rows(i64 h, i64 depth, const T* a, const T* b, i64 ks, T* c, i64 ldc,
                   const typename Eng::coef& cf) {
    if constexpr (H >= 1) {
      if (h == H)
        Eng::template tile_any<V, H, W, NR>(depth, a, b, c, ldc, cf, ks);
      else
        rows<W, H / 2>(h, depth, a, b, ks, c, ldc, cf);
    }
  }
  template <int Q = G>
  static void width(i64 q, i64 h, i64 depth, const T* a, const T* b, i64 ks, T* c, i64 ldc,
                    const typename Eng::coef& cf) {
    if constexpr (Q >= 2) {
      if (q == Q)
        rows<Q * NR>(h, depth, a, b, ks, c, ldc, cf);
      else
        width<Q - 1>(q, h, depth, a, b, ks, c, ldc, cf);
    }
  }

  static void run(i64 h, i64 n, i64 depth, const T* a, const T* b, i64 stride, T* c,
                  i64 ldc) {
    if (h <= 0 || n <= 0 || depth <= 0) return;
    const auto cf = Eng::coef_of(T(-1), T(0));
    width(n / NR, h, depth, a, b, stride / (2 * NR), c, ldc, cf);
  }

  template <bool Forward>
  static bool solve(i64, i64, const T*, T*, T*, i64) {
    return false;
  }
};

}  // namespace TESMIRA_KNS
