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
//    each.
// The engine writes P into a block of at most RB x CB reals on the stack
// whose elements start as -0.0 (so that adding P to it changes no bit of
// P), over panel-aligned pieces of the operands; each piece then updates
// its part of C. m, n or k zero returns at once, C not touched.
//
// Over 256-bit vectors with 4-column B panels, single precision (8-row
// panels) and double precision (4-row panels) have their own MR x 12 tile
// for the bulk (gemm3m_tile): twelve accumulators,
// one per pair of columns and parity of rows, each depth step one A load
// taken apart into its even and odd rows (duplicated) and one broadcast of
// each column pair of B: 7 loads for 12 fused multiply-adds. The edges go
// through the engine. Both form the same chains.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "kernel/shared/gemm_engine.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace gemm3m {

using i64 = std::int64_t;

template <class Vec, int M, int N> struct engine_policy {
  using V = Vec;
  static constexpr int MR = M, NR = N;
  static constexpr int group = 3 * N, block = 3 * N;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = true;
  static constexpr bool fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return 1; }
  static constexpr int split_group = 8;
  static constexpr int prefetch_a = 512;
  static constexpr bool prefetch_c = false;
};

// The m x n block through the engine (rows and columns starting on panel
// edges of the operands given).
template <class V, int MR, int NR>
void engine_block(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
                  const typename V::elem* pa, const typename V::elem* pb,
                  typename V::elem* c, i64 ldc) {
  using T = typename V::elem;
  using E = gemm_engine::engine<engine_policy<V, MR, NR>>;
  // Pieces on panel edges; one column block of B at a time (it stays in
  // the first-level cache while the rows stream past it).
  constexpr i64 RB = 16 * MR, CB = 3 * NR;
  alignas(64) T p[RB * CB];
  for (i64 j0 = 0; j0 < n; j0 += CB) {
    const i64 nj = n - j0 < CB ? n - j0 : CB;
    for (i64 i0 = 0; i0 < m; i0 += RB) {
      const i64 mi = m - i0 < RB ? m - i0 : RB;
      for (i64 j = 0; j < nj; ++j)
        for (i64 i = 0; i < mi; ++i) p[i + j * RB] = T(-0.0);
      E::kernel(mi, nj, k, T(1), pa + i0 * k, pb + j0 * k, p, RB);
      for (i64 j = 0; j < nj; ++j) {
        T* cc = c + (i0 + (j0 + j) * ldc) * 2;
        const T* pj = p + j * RB;
        for (i64 i = 0; i < mi; ++i) {
          cc[2 * i] = simd::fma_scalar(wr, pj[i], cc[2 * i]);
          cc[2 * i + 1] = simd::fma_scalar(wi, pj[i], cc[2 * i + 1]);
        }
      }
    }
  }
}

// The vector operations of the MR x 12 tiles: single precision (8 rows,
// 64-bit pairs of B) and double precision (4 rows, 128-bit pairs).
struct tile_ops_f {
  using T = float;
  using R = __m256;
  static constexpr int MR = 8;
  static R zero() { return _mm256_setzero_ps(); }
  static R load(const T* p) { return _mm256_loadu_ps(p); }
  static R even(R a) { return _mm256_moveldup_ps(a); }  // rows 0 0 2 2 4 4 6 6
  static R odd(R a) { return _mm256_movehdup_ps(a); }   // rows 1 1 3 3 5 5 7 7
  static R pair(const T* p) {
    double v;
    __builtin_memcpy(&v, p, sizeof v);
    return _mm256_castpd_ps(_mm256_set1_pd(v));
  }
  static R fma(R a, R b, R c) { return _mm256_fmadd_ps(a, b, c); }
  static R weights(T wr, T wi) { return _mm256_setr_ps(wr, wi, wr, wi, wr, wi, wr, wi); }
  static void add(T* p, R w, R v) { _mm256_storeu_ps(p, _mm256_fmadd_ps(w, v, _mm256_loadu_ps(p))); }
  // Columns c0, c1 (rows 0-7) from the even and odd accumulators of their
  // pair: rows 0-3 and 4-7 as (column c0, column c1) pairs, then each value
  // duplicated to meet the weights (w_r, w_i) of one complex element.
  static void update(T* c0, T* c1, R e, R o, R w) {
    const R lo = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(e), _mm256_castps_pd(o)));
    const R hi = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(e), _mm256_castps_pd(o)));
    const R r03 = _mm256_permute2f128_ps(lo, hi, 0x20), r47 = _mm256_permute2f128_ps(lo, hi, 0x31);
    add(c0, w, _mm256_moveldup_ps(r03));
    add(c0 + 8, w, _mm256_moveldup_ps(r47));
    add(c1, w, _mm256_movehdup_ps(r03));
    add(c1 + 8, w, _mm256_movehdup_ps(r47));
  }
};
struct tile_ops_d {
  using T = double;
  using R = __m256d;
  static constexpr int MR = 4;
  static R zero() { return _mm256_setzero_pd(); }
  static R load(const T* p) { return _mm256_loadu_pd(p); }
  static R even(R a) { return _mm256_movedup_pd(a); }      // rows 0 0 2 2
  static R odd(R a) { return _mm256_permute_pd(a, 0xf); }  // rows 1 1 3 3
  static R pair(const T* p) { return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)); }
  static R fma(R a, R b, R c) { return _mm256_fmadd_pd(a, b, c); }
  static R weights(T wr, T wi) { return _mm256_setr_pd(wr, wi, wr, wi); }
  static void add(T* p, R w, R v) { _mm256_storeu_pd(p, _mm256_fmadd_pd(w, v, _mm256_loadu_pd(p))); }
  // Columns c0, c1 (rows 0-3): each column's rows gathered, each value
  // duplicated to meet the weights (w_r, w_i) of one complex element.
  static void update(T* c0, T* c1, R e, R o, R w) {
    const R col0 = _mm256_unpacklo_pd(e, o), col1 = _mm256_unpackhi_pd(e, o);
    add(c0, w, _mm256_permute4x64_pd(col0, 0x50));
    add(c0 + 4, w, _mm256_permute4x64_pd(col0, 0xfa));
    add(c1, w, _mm256_permute4x64_pd(col1, 0x50));
    add(c1 + 4, w, _mm256_permute4x64_pd(col1, 0xfa));
  }
};

// One MR x 12 tile: a the tile's A panel, b the first of three consecutive
// 4-column B panels (panel stride 4k).
template <class X>
__attribute__((always_inline)) inline void gemm3m_tile(i64 k, typename X::T wr,
                                                      typename X::T wi,
                                                      const typename X::T* a,
                                                      const typename X::T* b,
                                                      typename X::T* c, i64 ldc) {
  using T = typename X::T;
  using R = typename X::R;
  constexpr int MR = X::MR;
  R acc[6][2];
  for (int q = 0; q < 6; ++q) acc[q][0] = acc[q][1] = X::zero();
  const T* const panel[3] = {b, b + 4 * k, b + 8 * k};
  auto step = [&](i64 kk) __attribute__((always_inline)) {
    const R av = X::load(a + kk * MR);
    const R even = X::even(av), odd = X::odd(av);
#pragma GCC unroll 6
    for (int q = 0; q < 6; ++q) {
      const R bv = X::pair(panel[q / 2] + kk * 4 + (q % 2) * 2);  // columns 2q, 2q + 1
      acc[q][0] = X::fma(even, bv, acc[q][0]);
      acc[q][1] = X::fma(odd, bv, acc[q][1]);
    }
  };
  i64 kk = 0;
  for (; kk + 8 <= k; kk += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(a + kk * MR) + 512, _MM_HINT_T0);
#pragma GCC unroll 8
    for (int t = 0; t < 8; ++t) step(kk + t);
  }
  for (; kk < k; ++kk) step(kk);
  // Lane 2r + s of the even (odd) accumulator of pair q holds row 2r
  // (2r + 1) of column 2q + s; every part of C takes one fused
  // multiply-add by its weight.
  const R w = X::weights(wr, wi);
  for (int q = 0; q < 6; ++q)
    X::update(c + 2 * q * ldc * 2, c + (2 * q + 1) * ldc * 2, acc[q][0], acc[q][1], w);
}

// The bulk in MR x 12 tiles, the edges on the engine.
template <class V, int MR, int NR, class X>
void tiled(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
           const typename V::elem* pa, const typename V::elem* pb,
           typename V::elem* c, i64 ldc) {
  i64 j0 = 0;
  for (; j0 + 12 <= n; j0 += 12) {
    i64 i0 = 0;
    for (; i0 + MR <= m; i0 += MR)
      gemm3m_tile<X>(k, wr, wi, pa + i0 * k, pb + j0 * k, c + (i0 + j0 * ldc) * 2, ldc);
    if (i0 < m)
      engine_block<V, MR, NR>(m - i0, 12, k, wr, wi, pa + i0 * k, pb + j0 * k,
                              c + (i0 + j0 * ldc) * 2, ldc);
  }
  if (j0 < n)
    engine_block<V, MR, NR>(m, n - j0, k, wr, wi, pa, pb + j0 * k, c + j0 * ldc * 2, ldc);
}

template <class V, int MR, int NR>
int gemm3m_kernel(i64 m, i64 n, i64 k, typename V::elem wr, typename V::elem wi,
                  const typename V::elem* pa, const typename V::elem* pb,
                  typename V::elem* c, i64 ldc) {
  using T = typename V::elem;
  if (m <= 0 || n <= 0 || k <= 0) return 0;
  if constexpr (sizeof(T) == 4 && V::width == 8 && MR == 8 && NR == 4) {
    tiled<V, MR, NR, tile_ops_f>(m, n, k, wr, wi, pa, pb, c, ldc);
  } else if constexpr (sizeof(T) == 8 && V::width == 4 && MR == 4 && NR == 4) {
    tiled<V, MR, NR, tile_ops_d>(m, n, k, wr, wi, pa, pb, c, ldc);
  } else {
    engine_block<V, MR, NR>(m, n, k, wr, wi, pa, pb, c, ldc);
  }
  return 0;
}

}  // namespace gemm3m
}  // namespace TESMIRA_KNS
