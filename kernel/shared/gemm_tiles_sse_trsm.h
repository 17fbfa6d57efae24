// The TRSM kernels on the 128-bit tile walk (kernel/shared/gemm_tiles_sse.h):
// each tile's solved part taken off in the walk's tile arithmetic of the
// policy P before the tile's own substitution, so the updates take P's tile
// orders (the policy's comment gives them).
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/gemm_tiles_sse.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace tiles_sse {

// The TRSM kernels on the tiles of P (MR x NR, then the tails by the bits
// of m and n): every tile takes its right-hand sides from the panel of the
// unknowns (never from C), subtracts the solved part summed in P's tile
// order (C + (-1) * sum: the sum taken off with one rounding), solves its
// own triangle with a rounded product and a rounded difference an update,
// and writes each solution to C and to the panel.
//   LN: column groups forward, rows backward, update over [d + h, k);
//   LT: both forward, update over [0, d) (d = diag_offset + first row);
//   RN: both forward, update over [0, d) (d = first column - diag_offset);
//   RT: column groups backward, rows forward, update over [d + w, k).
template <class P>
struct trsm {
  using T = typename P::V::elem;
  using E = real_elem<T>;
  using Tiles = tiles<P>;
  static constexpr int MR = P::MR, NR = P::NR;

  static void update(i64 h, i64 w, i64 len, const T* a, const T* b, T* c, i64 ldc) {
    if (len > 0) Tiles::kernel(h, w, len, T(-1), a, b, c, ldc);
  }

  // The policy's prefetch of the packed panel after the current column
  // block's (next: its start) before a tile of h rows and w columns, the t-th
  // of MR rows in the order the block's tiles run; none without
  // P::next_panel_hint.
  static void next_panel(const T* next, i64 h, i64 w, i64 t) {
    if constexpr (requires { P::next_panel_hint(static_cast<const char*>(nullptr), h, w, t); })
      P::next_panel_hint(reinterpret_cast<const char*>(next), h, w, t);
  }

  template <bool Forward>
  static int left(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 doff) {
    if (m <= 0 || n <= 0) return 0;
    tiles_forward<NR>(n, [&](i64 j0, i64 w) {
      T* b = pb + j0 * k;
      i64 t = 0;
      auto tile = [&](i64 i0, i64 h) {
        next_panel(b + w * k, h, w, t);
        t += h == MR;
        const T* a = pa + i0 * k;
        T* ct = c + i0 + j0 * ldc;
        const i64 d = doff + i0;
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) ct[i + j * ldc] = b[(d + i) * w + j];
        if (Forward)
          update(h, w, d, a, b, ct, ldc);
        else
          update(h, w, k - d - h, a + (d + h) * h, b + (d + h) * w, ct, ldc);
        tri_solve<E, false>::template left<Forward>(h, w, a + d * h, b + d * w, ct, ldc);
      };
      if constexpr (Forward)
        tiles_forward<MR>(m, tile);
      else
        tiles_backward<MR>(m, tile);
    });
    return 0;
  }

  template <bool Forward>
  static int right(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 doff) {
    if (m <= 0 || n <= 0) return 0;
    auto group = [&](i64 j0, i64 w) {
      const T* b = pb + j0 * k;
      const i64 d = j0 - doff;
      i64 t = 0;
      tiles_forward<MR>(m, [&](i64 i0, i64 h) {
        next_panel(b + w * k, h, w, t);
        t += h == MR;
        T* a = pa + i0 * k;
        T* ct = c + i0 + j0 * ldc;
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) ct[i + j * ldc] = a[(d + j) * h + i];
        if (Forward)
          update(h, w, d, a, b, ct, ldc);
        else
          update(h, w, k - d - w, a + (d + w) * h, b + (d + w) * w, ct, ldc);
        tri_solve<E, false>::template right<Forward>(h, w, a + d * h, b + d * w, ct, ldc);
      });
    };
    if constexpr (Forward)
      tiles_forward<NR>(n, group);
    else
      tiles_backward<NR>(n, group);
    return 0;
  }
};

// Slot forms (the callers' alpha, -1, is not read).
template <class P, bool Left, bool Forward>
int trsm_kernel_of(i64 m, i64 n, i64 k, typename P::V::elem, typename P::V::elem* pa,
                   typename P::V::elem* pb, typename P::V::elem* c, i64 ldc, i64 doff) {
  if constexpr (Left)
    return trsm<P>::template left<Forward>(m, n, k, pa, pb, c, ldc, doff);
  else
    return trsm<P>::template right<Forward>(m, n, k, pa, pb, c, ldc, doff);
}

}  // namespace tiles_sse
}  // namespace TESMIRA_KNS
