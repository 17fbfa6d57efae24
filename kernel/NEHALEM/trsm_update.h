// The element kind of the NEHALEM TRSM kernels on the shared walk
// (kernel/shared/trsm_kernel.h, own_sums): each tile takes its right-hand
// sides from the panel of the unknowns at its diagonal depths and its solved
// part off them in the tile arithmetic of the split policy P
// (kernel/NEHALEM/gemm_tiles.h: rhs + (-1) * sum, the sum by the tile's rule
// over the solved depths counted from the first); the tile's own triangle
// is then solved as real_elem does it (rounded products and differences).
#pragma once
#include <cstdint>

#include "kernel/NEHALEM/gemm_tiles.h"
#include "kernel/shared/elem_ops.h"

namespace TESMIRA_KNS {
namespace nehalem {

template <class P>
struct trsm_elem : real_elem<typename P::V::elem> {
  using T = typename P::V::elem;
  static constexpr bool own_sums = true;

  // C(h x w) := rhs - S over depths [u0, u0 + len); a and b at depth 0 of
  // their panels; rhs element (r, j) at rhs[r w + j] on the left (rows of
  // the outer panel), rhs[j h + r] on the right (the inner panel's).
  template <bool Left, bool Conj>
  static void update(i64 h, i64 w, i64 u0, i64 len, const T* a, const T* b, const T* rhs, T* c,
                     i64 ldc) {
    // The right-hand sides into C: a tile of a register's height by
    // columns, on the left a block of as many columns at a time turned
    // (rows of the outer panel to columns of C); the rest one by one.
    using V = typename P::V;
    constexpr int L = V::width;
    i64 j = 0;
    if (h == L) {
      for (; Left && j + L <= w; j += L) {
        typename V::reg q[L];
        for (int r = 0; r < L; ++r) q[r] = V::loadu(rhs + r * w + j);
        V::transpose(q);
        for (int t = 0; t < L; ++t) V::storeu(c + (j + t) * ldc, q[t]);
      }
      for (; !Left && j < w; ++j) V::storeu(c + j * ldc, V::loadu(rhs + j * h));
    }
    for (; j < w; ++j)
      for (i64 r = 0; r < h; ++r) c[r + j * ldc] = Left ? rhs[r * w + j] : rhs[j * h + r];
    if (len > 0) gemm_tiles<P>::kernel(h, w, len, T(-1), a + u0 * h, b + u0 * w, c, ldc);
  }
};

}  // namespace nehalem
}  // namespace TESMIRA_KNS
