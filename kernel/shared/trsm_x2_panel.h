// Double TRSM kernels on the blocks of a fused x2 GEMM engine policy P
// (kernel/shared/gemm_engine_x2.h; the FMA4 sets bind them on 8 x 2).
//
// LN and RT are the shared walks (kernel/shared/trsm_kernel.h): the solved
// part subtracted through the table's dgemm_kernel slot (C - sum, rounded
// once), the full 8 x 2 blocks then solved with fused updates, the other
// blocks with a rounded product and a rounded subtraction.
//
// LT and RN call nothing: every block, tails included, takes its
// right-hand sides from the packed panel of the unknowns (LT: the outer
// panel at the block's diagonal positions; RN: the inner one), subtracts
// the solved part summed by the micro-kernel's own order (one fused
// multiply-add a position from +0.0 in ascending order, subtracted with
// one rounding), and solves with fused updates: x = R * d rounded, every
// later R := R - t * x as one fused multiply-add. Each solution goes to
// the matrix and to the panel of the unknowns. LT walks the rows forward
// (8-row blocks, then 4, 2, 1) with the diagonal of row r at position
// r + diag_offset; RN walks the column panels forward (pairs, then the last
// column) with the diagonal of column c at position c - diag_offset.
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/gemm_engine.h"
#include "kernel/shared/trsm_kernel.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace trsm_x2 {

template <class P>
struct panel_walks {
  using T = typename P::V::elem;
  using i64 = std::int64_t;
  using E = real_elem_fma<T>;
  static constexpr int UM = P::MR, UN = P::NR;

  // b(i, j) := the right-hand side held in the panel, then b := b - A*B over
  // the `depth` solved positions in the micro-kernel's order.
  static void update(i64 h, i64 w, i64 depth, const T* a, const T* b, T* c, i64 ldc) {
    if (depth > 0) gemm_engine::engine<P>::kernel(h, w, depth, T(-1), a, b, c, ldc);
  }

  static int LT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 diag_offset) {
    if (m <= 0 || n <= 0) return 0;
    tiles_forward<UN>(n, [&](i64 j0, i64 w) {
      T* b = pb + j0 * k;
      i64 q = diag_offset;
      tiles_forward<UM>(m, [&](i64 i0, i64 h) {
        T* a = pa + i0 * k;
        T* ct = c + i0 + j0 * ldc;
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) ct[i + j * ldc] = b[(q + i) * w + j];
        update(h, w, q, a, b, ct, ldc);
        tri_solve<E, false>::template left<true>(h, w, a + q * h, b + q * w, ct, ldc);
        q += h;
      });
    });
    return 0;
  }

  static int RN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 diag_offset) {
    if (m <= 0 || n <= 0) return 0;
    i64 q = -diag_offset;
    tiles_forward<UN>(n, [&](i64 j0, i64 w) {
      T* b = pb + j0 * k;
      tiles_forward<UM>(m, [&](i64 i0, i64 h) {
        T* a = pa + i0 * k;
        T* ct = c + i0 + j0 * ldc;
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) ct[i + j * ldc] = a[(q + j) * h + i];
        update(h, w, q, a, b, ct, ldc);
        tri_solve<E, false>::template right<true>(h, w, a + q * h, b + q * w, ct, ldc);
      });
      q += w;
    });
    return 0;
  }
};

template <class P>
int LT_of(std::int64_t m, std::int64_t n, std::int64_t k, typename P::V::elem,
               typename P::V::elem* pa, typename P::V::elem* pb, typename P::V::elem* c,
               std::int64_t ldc, std::int64_t diag_offset) {
  return panel_walks<P>::LT(m, n, k, pa, pb, c, ldc, diag_offset);
}
template <class P>
int RN_of(std::int64_t m, std::int64_t n, std::int64_t k, typename P::V::elem,
               typename P::V::elem* pa, typename P::V::elem* pb, typename P::V::elem* c,
               std::int64_t ldc, std::int64_t diag_offset) {
  return panel_walks<P>::RN(m, n, k, pa, pb, c, ldc, diag_offset);
}

}  // namespace trsm_x2
}  // namespace TESMIRA_KNS
