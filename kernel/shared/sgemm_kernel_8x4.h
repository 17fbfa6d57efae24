// The single-precision GEMM micro-kernel of the AVX2/FMA3 targets
// (sgemm_kernel_8x4): C(0..m-1, 0..n-1) += alpha * PA * PB, PA an inner panel
// block of width m (8-row panels, then tails of 4, 2 and 1) and PB an outer
// panel block of width n (4-column panels, then tails of 2 and 1), both of
// depth k, written as tiles of the GEMM engine over a vector backend.
//
// Columns: blocks of 12 (three panels), then one block of 8 or of 4, then
// the 2- and 1-wide tails, all read in place. A 12-column block with at
// least 16 rows runs a zig-zag over its halves L (columns 0-5) and R
// (columns 6-11): L rows 0-7, then 16 x 6 tiles that alternate between the
// halves with R 8 rows ahead, closed by an 8 x 6 tile in the half that is
// behind; with 8 to 15 rows it runs one 8 x 12 tile. The rest of the rows
// go in tails of 4, 2 and 1 rows across the block. The 8-row tiles of an
// even width (the 8 x 6 tiles of a zig-zag, the 8 x 12 tile, the 8-, 4- and
// 2-column blocks) read B a column pair at a time (pairs8).
//
// Order of operations, fixed, so results repeat bit for bit:
//  - each element's sum starts at +0.0 and takes the depths in increasing
//    order, one fused multiply-add a step;
//  - the 8 x 6 tiles that open and close a zig-zag and the 8 x 4 tiles of a
//    4-column block keep two sums: with k8 = 8*floor(k/8), s1 takes the odd
//    depths below k8, s0 the even ones and then every depth from k8 on, and
//    the sum is s0 + s1 (one rounded addition);
//  - C := fma(alpha, sum, C), one rounding.
// alpha comparing equal to zero returns at once, C not touched.
#pragma once
#include <cstdint>

#include "kernel/shared/gemm_engine.h"

#define TK_SG_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace gemm_engine {

// S sums per element (1, or 2 for the two-sum tiles); the walk is the
// kernel's own, so only the tile-level entries of the policy are read.
template <class Backend, int S>
struct policy_8x4 {
  using V = Backend;
  static constexpr int MR = 8, NR = 4, group = 12, block = 12;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = true, fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int, int) { return S; }
  static constexpr int split_group = 8;
};

template <class Backend>
struct sgemm_8x4 {
  using T = float;
  using one = engine<policy_8x4<Backend, 1>>;
  using two = engine<policy_8x4<Backend, 2>>;

  // A column source of NQ pieces of Piece columns at q, Step values a depth
  // step, for either form of the engine's b_source (step held in the object
  // or in the type).
  template <template <class, int, int> class X, int NQ, int Piece, int Step>
  static X<T, NQ, Piece> source_as(const T* const (&q)[NQ]) {
    X<T, NQ, Piece> b{};
    for (int v = 0; v < NQ; ++v) b.q[v] = q[v];
    b.s = Step;
    return b;
  }
  template <template <class, int, int, int> class X, int NQ, int Piece, int Step>
  static X<T, NQ, Piece, Step> source_as(const T* const (&q)[NQ]) {
    X<T, NQ, Piece, Step> b{};
    for (int v = 0; v < NQ; ++v) b.q[v] = q[v];
    return b;
  }
  template <int Piece, int Step, int NQ>
  static auto source(const T* const (&q)[NQ]) {
    return source_as<b_source, NQ, Piece, Step>(q);
  }

  // An H x W tile at row r, one or two sums.
  template <int H, int W, int S, class Src>
  TK_SG_INLINE static void at(i64 r, i64 k, T alpha, const T* pa, const Src& b, T* c,
                              i64 ldc) {
    using E = std::conditional_t<S == 2, two, one>;
    E::template tile<Backend, H, W>(k, alpha, pa + r * k, b, c + r, ldc);
  }
  // A 16 x W tile at row r from the two 8-row panels at r and r + 8, with
  // the engine's order: each element's sum from +0.0, the depths in order,
  // one fused multiply-add a step, then C := fma(alpha, sum, C). Two
  // accumulators a column (2 W in flight, enough to hide the latency of the
  // fused steps, which one 8-row tile of 6 columns is not).
  template <int W, class Src>
  TK_SG_INLINE static void at16(i64 r, i64 k, T alpha, const T* pa, const Src& b, T* c,
                                i64 ldc) {
    using V = Backend;
    using R = typename V::reg;
    static_assert(V::width == 8, "two 8-row panels, one register of each a column");
    const T* a0 = pa + r * k;
    const T* a1 = a0 + 8 * k;
    R s0[W], s1[W];
    for (int j = 0; j < W; ++j) s0[j] = s1[j] = V::zero();
    for (i64 kk = 0; kk < k; ++kk) {
      const R x0 = V::loadu(a0 + 8 * kk), x1 = V::loadu(a1 + 8 * kk);
      for (int j = 0; j < W; ++j) {
        const R bj = V::broadcast(b.at(j, kk));
        s0[j] = V::fma(x0, bj, s0[j]);
        s1[j] = V::fma(x1, bj, s1[j]);
      }
    }
    const R al = V::set1(alpha);
    for (int j = 0; j < W; ++j) {
      T* cj = c + r + j * ldc;
      V::storeu(cj, V::fma(al, s0[j], V::loadu(cj)));
      V::storeu(cj + 8, V::fma(al, s1[j], V::loadu(cj + 8)));
    }
  }
  // An 8 x W tile at row r (W even) in the order of at<8, W, S>, with B
  // read in pairs of columns: each depth step loads the 8 A values once,
  // x, and its pair-swapped copy xs (lanes 2i and 2i+1 exchanged), and for
  // each column pair (b0, b1) broadcast over the lanes takes p += x * (b0,
  // b1, b0, b1, ...) and q += xs * (b0, b1, ...): lane l of p is row l's
  // sum for column b_(l mod 2), lane l of q row (l xor 1)'s for that
  // column, so every element keeps its own sum(s), as before. One load of
  // B a column pair where a broadcast a column took two: 1 + W/2 loads for
  // W fused steps. S = 2: the steps below k8 = 8 floor(k/8) alternate
  // between the two sums, s0 taking the even ones, and the steps from k8
  // on go to s0; the sum is s0 + s1.
  template <int W, int S, class Src>
  TK_SG_INLINE static void pairs8(i64 r, i64 k, T alpha, const T* pa, const Src& b, T* c,
                                  i64 ldc) {
    using V = Backend;
    using R = typename V::reg;
    static_assert(V::width == 8 && W % 2 == 0, "8 rows a register, columns in pairs");
    constexpr int NP = W / 2;
    const T* a = pa + r * k;
    R p[S][NP], q[S][NP];
    for (int s = 0; s < S; ++s)
      for (int j = 0; j < NP; ++j) p[s][j] = q[s][j] = V::zero();
    auto step = [&](i64 kk, int s) __attribute__((always_inline)) {
      const R x = V::loadu(a + 8 * kk);
      const R xs = V::swap_pairs(x);
      for (int j = 0; j < NP; ++j) {
        const R bj = V::broadcast_pair(b.at(2 * j, kk));
        p[s][j] = V::fma(x, bj, p[s][j]);
        q[s][j] = V::fma(xs, bj, q[s][j]);
      }
    };
    i64 kk = 0;
    if constexpr (S == 2) {
      const i64 k8 = k / 8 * 8;
      for (; kk < k8; kk += 8) {
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) step(kk + t, t & 1);
      }
    }
    for (; kk < k; ++kk) step(kk, 0);
    const R al = V::set1(alpha);
    for (int j = 0; j < NP; ++j) {
      const R pj = S == 2 ? V::add(p[0][j], p[S - 1][j]) : p[0][j];
      const R qj = V::swap_pairs(S == 2 ? V::add(q[0][j], q[S - 1][j]) : q[0][j]);
      // Column 2j: even rows from p, odd rows from q; column 2j + 1 the
      // other way round.
      T* c0 = c + r + 2 * j * ldc;
      T* c1 = c0 + ldc;
      const R x0 = V::fma(al, V::template blend<0xAA>(pj, qj), V::loadu(c0));
      const R x1 = V::fma(al, V::template blend<0x55>(pj, qj), V::loadu(c1));
      V::storeu(c0, x0);
      V::storeu(c1, x1);
    }
  }
  // Rows r .. m-1 of a W-column block in tails of 4, 2 and 1 rows.
  template <int W, class Src>
  TK_SG_INLINE static void tails(i64 r, i64 m, i64 k, T alpha, const T* pa, const Src& b,
                                 T* c, i64 ldc) {
    if (m - r >= 4) at<4, W, 1>(r, k, alpha, pa, b, c, ldc), r += 4;
    if (m - r >= 2) at<2, W, 1>(r, k, alpha, pa, b, c, ldc), r += 2;
    if (m - r >= 1) at<1, W, 1>(r, k, alpha, pa, b, c, ldc);
  }
  // A block of W columns read from NQ pieces; 8-row tiles with S sums, B in
  // column pairs where W is even.
  template <int W, int S, class Src>
  __attribute__((noinline)) static void narrow(i64 m, i64 k, T alpha, const T* pa,
                                               const Src& b, T* c, i64 ldc) {
    i64 r = 0;
    for (; r + 8 <= m; r += 8) {
      if constexpr (W % 2 == 0)
        pairs8<W, S>(r, k, alpha, pa, b, c, ldc);
      else
        at<8, W, S>(r, k, alpha, pa, b, c, ldc);
    }
    tails<W>(r, m, k, alpha, pa, b, c, ldc);
  }
  // Asks for both lines of each of the 6 columns' runs of rows [r0, r0 +
  // rows) of c. Each tile of a zig-zag asks for the C tile that follows it,
  // a whole depth loop ahead: a tile reads C only once its sums are done,
  // and where C came from the shared cache or from memory those loads held
  // up the tile's end (one thread, the serial GEMM loop at n = 1000,
  // interleaved with the kernel before on a busy machine: 1.03-1.07x
  // median, n = 200 1.01-1.03x). No result depends on it.
  TK_SG_INLINE static void c_ahead(const T* c, i64 ldc, i64 r0, int rows) {
    for (int j = 0; j < 6; ++j) {
      simd::prefetch(c + j * ldc + r0);
      simd::prefetch(c + j * ldc + r0 + rows - 1);
    }
  }
  // The 12 columns of three panels at p (4 values of each per depth step);
  // `more`: another 12-column block follows, whose first tiles' C the last
  // tile asks for.
  __attribute__((noinline)) static void block12(i64 m, i64 k, T alpha, const T* pa,
                                                const T* p, T* c, i64 ldc, bool more) {
    const auto all = source<4, 4>({p, p + 4 * k, p + 8 * k});
    // Columns 6-11 start at the third column of the second panel.
    const auto L = source<2, 4>({p, p + 2, p + 4 * k});
    const auto R = source<2, 4>({p + 4 * k + 2, p + 8 * k, p + 8 * k + 2});
    T* cr = c + 6 * ldc;
    auto next_block = [&] __attribute__((always_inline)) {
      if (more) c_ahead(c + 12 * ldc, ldc, 0, 8), c_ahead(c + 18 * ldc, ldc, 0, 16);
    };
    i64 r = 0;
    if (m >= 16) {
      c_ahead(cr, ldc, 0, 16);
      pairs8<6, 2>(0, k, alpha, pa, L, c, ldc);
      for (;;) {
        c_ahead(c, ldc, r + 8, 16);
        at16<6>(r, k, alpha, pa, R, cr, ldc);
        r += 8;
        if (m - r < 16) {
          next_block();
          pairs8<6, 2>(r, k, alpha, pa, L, c, ldc);
          r += 8;
          break;
        }
        c_ahead(cr, ldc, r + 8, 16);
        at16<6>(r, k, alpha, pa, L, c, ldc);
        r += 8;
        if (m - r < 16) {
          next_block();
          pairs8<6, 2>(r, k, alpha, pa, R, cr, ldc);
          r += 8;
          break;
        }
      }
    } else if (m >= 8) {
      pairs8<12, 1>(0, k, alpha, pa, all, c, ldc);
      r = 8;
    }
    tails<12>(r, m, k, alpha, pa, all, c, ldc);
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c,
                    i64 ldc) {
    if (m <= 0 || n <= 0 || k <= 0 || alpha == T(0)) return 0;
    i64 j = 0;
    for (; j + 12 <= n; j += 12)
      block12(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc, j + 24 <= n);
    const T* p = pb + j * k;
    if (n - j >= 8) {
      narrow<8, 1>(m, k, alpha, pa, source<4, 4>({p, p + 4 * k}), c + j * ldc, ldc);
      j += 8;
    } else if (n - j >= 4) {
      narrow<4, 2>(m, k, alpha, pa, source<4, 4>({p}), c + j * ldc, ldc);
      j += 4;
    }
    if (n - j >= 2) {
      narrow<2, 1>(m, k, alpha, pa, source<2, 2>({pb + j * k}), c + j * ldc, ldc);
      j += 2;
    }
    if (n - j >= 1)
      narrow<1, 1>(m, k, alpha, pa, source<1, 1>({pb + j * k}), c + j * ldc, ldc);
    return 0;
  }
};

}  // namespace gemm_engine

template <class Backend>
int sgemm_kernel_8x4(std::int64_t m, std::int64_t n, std::int64_t k, float alpha,
                     const float* pa, const float* pb, float* c, std::int64_t ldc) {
  return gemm_engine::sgemm_8x4<Backend>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

}  // namespace TESMIRA_KNS
#undef TK_SG_INLINE
