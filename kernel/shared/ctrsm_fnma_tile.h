// The full-tile update of the plain left complex TRSM kernels of the FMA4
// sets (LN, LT; kernel/shared/trsm_kernel.h): a full MR x NR tile of C loses
// the sum over `count` depths of a * b in the tile's own registers, where
// every other tile, and every tile of the other kernels, goes through the
// GEMM slot. Per element four sums from +0 in increasing depth,
// each step one fused negative multiply-add (c - a*b, one rounding): in
// the lane pair of a row, P = -(sum ar br, sum ai br) and Q = -(sum ar bi,
// sum ai bi); then t = (Q.im - P.re, Q.re + P.im) (Q's pair exchanged,
// subtracted and added alternately), u = (0 - t.re, 0 + t.im), and
// C := C + u, that is C - sum a * b with no multiplication by alpha. A
// count of 0 leaves C untouched.
//
// The left kernels (LN, LT) take it through their Batch below (one group a
// call; update_solve takes a full tile from the update to the solution, the
// solve tri_solve's, as for the tails). The right kernels (RN, RT) keep the
// GEMM slot for every tile: with this order for their full tiles an
// element's bits follow the row tile it falls in, which a right-side
// solve's first row and its threads' row parts decide (the library's
// sub-block and thread-count comparison of ctrsm and ztrsm, side R, finds
// thousands of elements apart), where the slot's engine keeps one order for
// every tile.
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {

template <class V, int MR, int NR>
struct ctrsm_fnma_tile {
  using T = typename V::elem;
  using R = typename V::reg;
  using i64 = std::int64_t;
  static constexpr int CPR = V::width / 2;  // complex values a register
  static constexpr int NA = MR / CPR;       // registers a tile column
  static_assert(V::fused && CPR >= 1 && MR % CPR == 0, "fused lane pairs, whole registers");

  // C (MR x NR, ldc) -= the sum over `count` depths of the MR values at a
  // (2 MR reals a depth) times the NR values at b (2 NR reals a depth).
  static void update(i64 count, const T* a, const T* b, T* c, i64 ldc) {
    if (count <= 0) return;
    for (int j = 0; j < NR; ++j) simd::prefetch(c + 2 * j * ldc);
    R p[NR][NA], q[NR][NA];
    for (int j = 0; j < NR; ++j)
      for (int u = 0; u < NA; ++u) p[j][u] = q[j][u] = V::zero();
    for (i64 s = 0; s < count; ++s) {
      const T* as = a + 2 * MR * s;
      const T* bs = b + 2 * NR * s;
      R av[NA];
      for (int u = 0; u < NA; ++u) av[u] = V::loadu(as + 2 * CPR * u);
      for (int j = 0; j < NR; ++j) {
        const R br = V::set1(bs[2 * j]), bi = V::set1(bs[2 * j + 1]);
        for (int u = 0; u < NA; ++u) {
          p[j][u] = V::fnma(av[u], br, p[j][u]);
          q[j][u] = V::fnma(av[u], bi, q[j][u]);
        }
      }
    }
    for (int j = 0; j < NR; ++j)
      for (int u = 0; u < NA; ++u) {
        const R t = V::addsub(V::swap_pairs(q[j][u]), p[j][u]);
        T* cc = c + 2 * (CPR * u + j * ldc);
        V::storeu(cc, V::add(V::loadu(cc), V::addsub(V::zero(), t)));
      }
  }
};

// The left kernels' Batch: a full tile's update by ctrsm_fnma_tile, called
// with every depth count (0 too), then tri_solve's left solve.
template <class V, int MR, int NR>
struct ctrsm_fnma_left {
  using T = typename V::elem;
  using i64 = std::int64_t;
  static constexpr int groups = 1;
  static void run(i64, i64, i64, const T*, const T*, i64, T*, i64) {}
  template <bool Forward>
  static bool solve(i64, i64, const T*, T*, T*, i64) {
    return false;
  }
  template <bool Forward>
  static bool update_solve(i64, i64 depth, const T* a, const T* b, const T* ta, T* tb, i64,
                           T* c, i64 ldc) {
    ctrsm_fnma_tile<V, MR, NR>::update(depth, a, b, c, ldc);
    tri_solve<cplx_elem<T>, false>::template left<Forward>(MR, NR, ta, tb, c, ldc);
    return true;
  }
};

}  // namespace TESMIRA_KNS
