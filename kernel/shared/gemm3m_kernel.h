// The 3M micro-kernel (gemm3m_kernel): C(i, j) += (w_r, w_i) * P(i, j) for
// the m x n block of complex C, P = PA * PB the real product of a packed A
// block (inner split panels: MR-row panels, then tails of MR/2, ..., 1) and
// a packed B block (outer split panels of NR columns, then tails), both of
// depth k.
//
// Order of operations, fixed, so results repeat bit for bit whatever tile
// covers an element:
//  - P(i, j) starts at +0.0 and takes the depths in increasing order, one
//    fused multiply-add a step (the GEMM engine with one sum per element);
//  - C.re := fma(w_r, P, C.re) and C.im := fma(w_i, P, C.im), one rounding
//    each;
// without Fused every product rounded before its sum.
// The engine writes P into a block of at most RB x CB reals on the stack
// (at most stack_copy_bytes) whose elements start as -0.0 (so that adding P to it changes no bit of
// P), over panel-aligned pieces of the operands; each piece then updates
// its part of C. m or n zero returns at once, C not touched; so does a zero
// k unless ZeroDepthUpdate, with which every element takes its two
// multiply-adds by P = +0.0 (an infinite or NaN weight makes its part NaN)
// and no panel is read.
//
// With 4-column B panels and MR the backend's width, the bulk goes in
// MR x 12 tiles of their own (gemm3m_tile): twelve accumulators, one per
// pair of columns and parity of rows, each depth step one A load taken
// apart into its even and odd rows (duplicated) and one broadcast of each
// column pair of B: 7 loads for 12 multiply-adds. The edges go through the
// engine. Both form the same chains.
#pragma once
#include <cstdint>

#include "kernel/shared/gemm_engine.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace gemm3m {

using i64 = std::int64_t;

template <class Vec, int M, int N, bool Fused> struct engine_policy {
  using V = Vec;
  static constexpr int MR = M, NR = N;
  static constexpr int group = 3 * N, block = 3 * N;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = Fused;
  static constexpr bool fused_update = Fused;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 8;
  static constexpr int prefetch_a = 512;
  static constexpr bool prefetch_c = false;
};

// The m x n block through the engine (rows and columns starting on panel
// edges of the operands given).
template <class V, int MR, int NR, bool Fused>
void engine_block(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
                  const typename V::elem* pa, const typename V::elem* pb,
                  typename V::elem* c, i64 ldc) {
  using T = typename V::elem;
  using E = gemm_engine::engine<engine_policy<V, MR, NR, Fused>>;
  // Pieces on panel edges; one column block of B at a time (it stays in
  // the first-level cache while the rows stream past it).
  constexpr i64 CB = 3 * NR;
  constexpr i64 fit = stack_copy_bytes / i64(CB * sizeof(T)) / MR * MR;
  constexpr i64 RB = fit < MR ? MR : fit < 16 * MR ? fit : 16 * MR;
  alignas(64) T p[RB * CB];
  for (i64 j0 = 0; j0 < n; j0 += CB) {
    const i64 nj = n - j0 < CB ? n - j0 : CB;
    for (i64 i0 = 0; i0 < m; i0 += RB) {
      const i64 mi = m - i0 < RB ? m - i0 : RB;
      // (A zero depth adds nothing to the block: P is +0.0 then.)
      for (i64 j = 0; j < nj; ++j)
        for (i64 i = 0; i < mi; ++i) p[i + j * RB] = k > 0 ? T(-0.0) : T(0);
      E::kernel(mi, nj, k, T(1), pa + i0 * k, pb + j0 * k, p, RB);
      for (i64 j = 0; j < nj; ++j) {
        T* cc = c + (i0 + (j0 + j) * ldc) * 2;
        const T* pj = p + j * RB;
        for (i64 i = 0; i < mi; ++i) {
          if constexpr (Fused) {
            cc[2 * i] = simd::fma_scalar(wr, pj[i], cc[2 * i]);
            cc[2 * i + 1] = simd::fma_scalar(wi, pj[i], cc[2 * i + 1]);
          } else {
            cc[2 * i] = wr * pj[i] + cc[2 * i];
            cc[2 * i + 1] = wi * pj[i] + cc[2 * i + 1];
          }
        }
      }
    }
  }
}

// One MR x 12 tile (MR = the width of V): a the tile's A panel, b the first
// of three consecutive 4-column B panels (panel stride 4k). Twelve
// accumulators, one per pair of columns and parity of rows: lane 2r + s of
// the even (odd) accumulator of pair q holds row 2r (2r + 1) of column
// 2q + s.
template <class V, bool Fused>
__attribute__((always_inline)) inline void gemm3m_tile(i64 k, typename V::elem wr,
                                                      typename V::elem wi,
                                                      const typename V::elem* a,
                                                      const typename V::elem* b,
                                                      typename V::elem* c, i64 ldc) {
  using T = typename V::elem;
  using R = typename V::reg;
  constexpr int MR = V::width;
  R acc[6][2];
  for (int q = 0; q < 6; ++q) acc[q][0] = acc[q][1] = V::zero();
  const T* const panel[3] = {b, b + 4 * k, b + 8 * k};
  auto step = [&](i64 kk) __attribute__((always_inline)) {
    const R av = V::loadu(a + kk * MR);
    const R even = V::dup_even(av), odd = V::dup_odd(av);
#pragma GCC unroll 6
    for (int q = 0; q < 6; ++q) {
      const R bv = V::broadcast_pair(panel[q / 2] + kk * 4 + (q % 2) * 2);  // columns 2q, 2q + 1
      acc[q][0] = simd::madd<V, Fused>(even, bv, acc[q][0]);
      acc[q][1] = simd::madd<V, Fused>(odd, bv, acc[q][1]);
    }
  };
  i64 kk = 0;
  for (; kk + 8 <= k; kk += 8) {
    simd::prefetch(reinterpret_cast<const char*>(a + kk * MR) + 512);
#pragma GCC unroll 8
    for (int t = 0; t < 8; ++t) step(kk + t);
  }
  for (; kk < k; ++kk) step(kk);
  // Every part of C takes one multiply-add by its weight: the rows of each
  // column, each value twice (for w_r and w_i), through the lanes.
  typename V::lanes w;
  for (int l = 0; l < MR; ++l) w.t[l] = (l & 1) ? wi : wr;
  const R wv = V::loadu(w.t);
  for (int q = 0; q < 6; ++q) {
    const auto e = V::spill(acc[q][0]), o = V::spill(acc[q][1]);
    for (int s = 0; s < 2; ++s) {
      T* cc = c + (2 * q + s) * ldc * 2;
      for (int h = 0; h < 2; ++h) {
        typename V::lanes v;
        for (int l = 0; l < MR; ++l) {
          const int row = h * MR / 2 + l / 2;
          v.t[l] = (row & 1 ? o : e).t[row / 2 * 2 + s];
        }
        T* p = cc + h * MR;
        V::storeu(p, simd::madd<V, Fused>(wv, V::loadu(v.t), V::loadu(p)));
      }
    }
  }
}

// The bulk in MR x 12 tiles, the edges on the engine.
template <class V, int MR, int NR, bool Fused>
void tiled(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
           const typename V::elem* pa, const typename V::elem* pb,
           typename V::elem* c, i64 ldc) {
  i64 j0 = 0;
  for (; j0 + 12 <= n; j0 += 12) {
    i64 i0 = 0;
    for (; i0 + MR <= m; i0 += MR)
      gemm3m_tile<V, Fused>(k, wr, wi, pa + i0 * k, pb + j0 * k, c + (i0 + j0 * ldc) * 2, ldc);
    if (i0 < m)
      engine_block<V, MR, NR, Fused>(m - i0, 12, k, wr, wi, pa + i0 * k, pb + j0 * k,
                                     c + (i0 + j0 * ldc) * 2, ldc);
  }
  if (j0 < n)
    engine_block<V, MR, NR, Fused>(m, n - j0, k, wr, wi, pa, pb + j0 * k, c + j0 * ldc * 2,
                                   ldc);
}

// Fused: one rounding a step and a part of C (else the products rounded
// apart); ZeroDepthUpdate: a zero k still updates C (above).
template <class V, int MR, int NR, bool Fused = V::fused, bool ZeroDepthUpdate = true>
int gemm3m_kernel(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
                  const typename V::elem* pa, const typename V::elem* pb,
                  typename V::elem* c, i64 ldc) {
  if (m <= 0 || n <= 0 || k < 0 || (k == 0 && !ZeroDepthUpdate)) return 0;
  if constexpr (MR == V::width && MR >= 2 && NR == 4)
    tiled<V, MR, NR, Fused>(m, n, k, wr, wi, pa, pb, c, ldc);
  else
    engine_block<V, MR, NR, Fused>(m, n, k, wr, wi, pa, pb, c, ldc);
  return 0;
}

}  // namespace gemm3m
}  // namespace TESMIRA_KNS
