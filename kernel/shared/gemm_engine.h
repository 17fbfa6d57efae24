// The GEMM micro-kernel engine: C(0..m-1, 0..n-1) += alpha * PA * PB over
// packed panels (PA: panels of MR rows, then row tails of MR/2, ..., 1; PB:
// panels of NR columns, then column tails of NR/2, ..., 1; both of depth
// k), written once over a vector backend and a policy:
//
//   struct policy {
//     using V = simd::avx2<double>;       // backend
//     static constexpr int MR = 4, NR = 8;  // packing widths
//     static constexpr int group = 24;    // columns read as one group ...
//     static constexpr int block = 12;    // ... in blocks of this width
//     static constexpr i64 expand_depth = 298;  // B copy cap, 0 = none
//     // optional, speed only: the rows a call needs for its blocks to be
//     // copied (else read in place; 0, the default: any)
//     static constexpr i64 expand_rows = 256;
//     static constexpr bool fused = true;     // fma, or mul then add
//     static constexpr bool fused_update = false;  // C + alpha*acc rounded
//     // whether an h x w tile starts from the product of the first depth
//     // step (else from +0.0)
//     static constexpr bool first_product(int h, int w, i64 k);
//     // the split-sum rule of an h x w tile: S partial sums, step t of each
//     // group of G steps into sum t mod S, the k mod G rest into sum 0,
//     // combined (p0 + p1) + (p2 + p3) (S = 1: no split; S = 8: the even
//     // sums' pairs, then the odd sums', as combine says)
//     static constexpr int splits(int h, int w);
//     static constexpr int split_group = 8;
//     // optional: the group length of an h x w tile (else split_group),
//     // and whether the k mod G rest is fused into the combined sum after
//     // the partial sums are added (else into sum 0 before)
//     static constexpr int split_group_of(int h, int w);
//     static constexpr bool rest_after_combine = false;
//     // optional: whether the four partial sums of an h x w tile are
//     // combined (p0 + p2) + (p1 + p3) (else (p0 + p1) + (p2 + p3))
//     static constexpr bool sums_apart(int h, int w);
//     // optional, speed only: bytes ahead of A that MR-row tiles prefetch
//     // every second depth step, and whether they prefetch their columns
//     // of C before the depth loop
//     static constexpr int prefetch_a = 640;
//     static constexpr bool prefetch_c = true;
//     // optional, speed only: the same as a rule of the depth and leading
//     // dimension, in place of prefetch_c
//     static constexpr bool prefetch_c_at(i64 k, i64 ldc);
//     // optional, speed only: the prefetch of an H x W tile's A values at
//     // depth step kk (p: that step's first A value), called at every step
//     // of the tiles this engine computes; none without it
//     template <int H, int W> static void a_tile_hint(const char* p, i64 kk);
//     // optional: whether a call with k = 0 still updates C with alpha
//     // times +0.0 (else it returns at once)
//     static constexpr bool zero_depth_update = false;
//     // optional, speed only: whether a tile whose height and width are
//     // both multiples of the vector width holds its columns as vectors of
//     // rows (A loaded, B broadcast) rather than its rows as vectors of
//     // columns
//     static constexpr bool columns_first = false;
//     // optional, speed only: 4-row tiles three vectors wide (S = 1) keep
//     // named sums and run the depth in passes of this many steps (0: the
//     // general loop)
//     static constexpr int pass_steps = 0;
//   };
//
// Order of operations: every element of C has its own sum (or partial sums)
// over the depth in increasing kk, one fused multiply-add a step (or a
// rounded product and a rounded sum); alpha multiplies the finished sum
// (rounded), then C is added (rounded), or fma(alpha, sum, C) with
// fused_update. The register layout does not enter the result: a tile whose
// width is a multiple of the vector width holds its rows as vectors of
// columns (B loaded, A broadcast), one whose height is a multiple holds its
// columns as vectors of rows (A loaded, B broadcast; first, where both are
// multiples, with columns_first), any other goes to the half-width backend
// and at last to scalar code.
//
// Columns: groups of `group` columns (group / NR panels) are done in blocks
// of `block` columns, each first copied into one contiguous block-wide
// stretch when k <= expand_depth and m >= expand_rows (else read in place
// from its panels, with the same results); the rest of n panel by panel in
// place. The stretch is on the stack while it fits stack_copy_bytes, else on
// the heap for the length of the call (read in place when the heap has no
// room; copy_area.h), so that a call's own stack stays small whatever the
// policy's cap.
// Rows: MR-row tiles, then the tails.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/copy_area.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_ENGINE_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace gemm_engine {

using i64 = std::int64_t;


// B of one column block: the columns [v*Piece, (v+1)*Piece) at q[v], step S
// per depth step; column j of depth step kk at q[j / Piece][kk*S + j % Piece].
// The step is a constant of the type, so the depth loop indexes B with a
// fixed scale instead of a multiplication by a value in memory.
template <class T, int NQ, int Piece, int S> struct b_source {
  static constexpr i64 s = S;
  const T* q[NQ];
  TK_ENGINE_INLINE const T* at(int j, i64 kk) const {
    return q[j / Piece] + kk * s + j % Piece;
  }
};

template <class P>
struct engine {
  using V = typename P::V;
  using T = typename V::elem;

  static constexpr int prefetch_a() {
    if constexpr (requires { P::prefetch_a; })
      return P::prefetch_a;
    else
      return 0;
  }
  static constexpr int group_of(int h, int w) {
    if constexpr (requires { P::split_group_of(1, 1); })
      return P::split_group_of(h, w);
    else
      return P::split_group;
  }
  static constexpr bool rest_after_combine() {
    if constexpr (requires { P::rest_after_combine; })
      return P::rest_after_combine;
    else
      return false;
  }
  static constexpr i64 expand_rows() {
    if constexpr (requires { P::expand_rows; })
      return P::expand_rows;
    else
      return 0;
  }
  static constexpr bool zero_depth_update() {
    if constexpr (requires { P::zero_depth_update; })
      return P::zero_depth_update;
    else
      return false;
  }
  static constexpr bool columns_first() {
    if constexpr (requires { P::columns_first; })
      return P::columns_first;
    else
      return false;
  }
  static constexpr int pass_steps() {
    if constexpr (requires { P::pass_steps; })
      return P::pass_steps;
    else
      return 0;
  }
  // Whether the MR-row tiles ask for their columns of C before the depth
  // loop at this depth and leading dimension: the policy's rule
  // P::prefetch_c_at(k, ldc), else its constant P::prefetch_c; none
  // without either.
  static constexpr bool prefetch_c(i64 k, i64 ldc) {
    if constexpr (requires { P::prefetch_c_at(i64(0), i64(0)); })
      return P::prefetch_c_at(k, ldc);
    else if constexpr (requires { P::prefetch_c; })
      return P::prefetch_c;
    else
      return false;
  }

  // An H x W tile's request for its columns of C, where prefetch_c says so.
  template <int H, int W>
  static void ask_for_c(i64 k, const T* c, i64 ldc) {
    if constexpr (H == P::MR)
      if (prefetch_c(k, ldc))
        for (int j = 0; j < W; ++j) {
          simd::prefetch(c + j * ldc);
          simd::prefetch(c + j * ldc + H - 1);
        }
  }

  static constexpr bool sums_apart(int h, int w) {
    if constexpr (requires { P::sums_apart(1, 1); })
      return P::sums_apart(h, w);
    else
      return false;
  }

  // The policy's A prefetch of an H x W tile at step kk (nothing without
  // P::a_tile_hint).
  // (The call sites test a_tile_hints first, so that a policy without it
  // gives the code it gave before the hook.)
  template <int H, int W>
  static constexpr bool a_tile_hints() {
    return requires { P::template a_tile_hint<H, W>(static_cast<const char*>(nullptr), i64(0)); };
  }
  template <int H, int W>
  TK_ENGINE_INLINE static void tile_a_hint(const T* a, i64 kk) {
    P::template a_tile_hint<H, W>(reinterpret_cast<const char*>(a + kk * H), kk);
  }

  TK_ENGINE_INLINE static T update1(T c, T sum, T alpha) {
    if constexpr (P::fused_update)
      return simd::fma_scalar(alpha, sum, c);
    else
      return c + alpha * sum;
  }
  // ((p0 + p2) + (p4 + p6)) + ((p1 + p3) + (p5 + p7)), (p0 + p1) + (p2 +
  // p3) (Apart: (p0 + p2) + (p1 + p3)), p0 + p1, or p0.
  template <bool Apart = false, class R, class Add>
  TK_ENGINE_INLINE static R combine(const R* p, int S, Add add) {
    if (S == 8)
      return add(add(add(p[0], p[2]), add(p[4], p[6])), add(add(p[1], p[3]), add(p[5], p[7])));
    if (S == 4 && Apart) return add(add(p[0], p[2]), add(p[1], p[3]));
    if (S == 4) return add(add(p[0], p[1]), add(p[2], p[3]));
    if (S == 2) return add(p[0], p[1]);
    return p[0];
  }
  // The split steps of a tile of depth k whose steps all split: the whole
  // groups of G from step 0.
  template <int S, i64 G>
  TK_ENGINE_INLINE static i64 split_steps(i64 k) {
    return S > 1 ? k / G * G : 0;
  }

  // An H x W tile on backend B. a: the tile's A panel (H values a depth
  // step); b: its B; c: its first element. S partial sums over groups of G:
  // the steps [pre, pre + split) (split a multiple of G) go to sum
  // (kk - pre) mod G mod S, the others to sum 0. Over: C := alpha * sum,
  // C not read (else C is updated).
  template <class B, int H, int W, int S, i64 G, bool Over, int NQ, int Piece, int Step>
  TK_ENGINE_INLINE static void tile_split(i64 k, i64 pre, i64 split, T alpha, const T* a,
                                    const b_source<T, NQ, Piece, Step>& b, T* c, i64 ldc) {
    constexpr int L = B::width;
    // With the rest fused after the combination, the steps before kmid go
    // to the partial sums (and sum 0), which are then added into sum 0
    // (SF = 1 sum left); the rest continue that sum.
    constexpr bool late = rest_after_combine() && S > 1;
    constexpr bool apart = sums_apart(H, W);
    constexpr int SF = late ? 1 : S;
    const i64 kend = pre + split;
    const i64 kmid = late ? kend : k;
    auto part = [pre, kend](i64 kk) __attribute__((always_inline)) -> int {
      if constexpr (S == 1)
        return 0;
      else
        return kk >= pre && kk < kend ? int((kk - pre) % G % S) : 0;
    };
    using R = typename B::reg;
    if constexpr (W % L == 0 && Piece % L == 0 && !(columns_first() && H % L == 0)) {
      // Rows as vectors of columns.
      constexpr int NV = W / L;
      R acc[S][H][NV];
      auto bvec = [&](int v, i64 kk) { return B::loadu(b.at(v * L, kk)); };
      ask_for_c<H, W>(k, c, ldc);
      i64 kk = 0;
      for (int p = 0; p < S; ++p)
        for (int i = 0; i < H; ++i)
          for (int v = 0; v < NV; ++v) acc[p][i][v] = B::zero();
      if (P::first_product(H, W, k)) {
        for (int v = 0; v < NV; ++v) {
          const R bv = bvec(v, 0);
          for (int i = 0; i < H; ++i) acc[0][i][v] = B::mul(B::broadcast(a + i), bv);
        }
        kk = 1;
      }
      auto step = [&](i64 kk) __attribute__((always_inline)) {
        if constexpr (a_tile_hints<H, W>()) tile_a_hint<H, W>(a, kk);
        const int p = part(kk);
        R bv[NV];
        for (int v = 0; v < NV; ++v) bv[v] = bvec(v, kk);
        for (int i = 0; i < H; ++i) {
          const R av = B::broadcast(a + kk * H + i);
          for (int v = 0; v < NV; ++v)
            acc[p][i][v] = simd::madd<B, P::fused>(av, bv[v], acc[p][i][v]);
        }
      };
      if constexpr (H == P::MR && H == 4 && NV == 3 && S == 1 && !a_tile_hints<H, W>() &&
                    pass_steps() > 0) {
        // Twelve named sums and the three B vectors of a step: GCC then keeps
        // every sum in a register and loads each B vector once, where the
        // arrays above, unrolled by 8, leave it copying sums between
        // registers and loading B again as FMA operands. Same steps, same
        // order, the same A prefetches in the passes.
        R c00 = acc[0][0][0], c01 = acc[0][0][1], c02 = acc[0][0][2];
        R c10 = acc[0][1][0], c11 = acc[0][1][1], c12 = acc[0][1][2];
        R c20 = acc[0][2][0], c21 = acc[0][2][1], c22 = acc[0][2][2];
        R c30 = acc[0][3][0], c31 = acc[0][3][1], c32 = acc[0][3][2];
        const T* ap = a + kk * H;
        const T* q0 = b.at(0, kk);
        const T* q1 = b.at(L, kk);
        const T* q2 = b.at(2 * L, kk);
        constexpr i64 bs = Step;
        auto one = [&](int t) __attribute__((always_inline)) {
          const R b0 = B::loadu(q0 + t * bs), b1 = B::loadu(q1 + t * bs),
                  b2 = B::loadu(q2 + t * bs);
          auto row = [&](int i, R& s0, R& s1, R& s2) __attribute__((always_inline)) {
            const R x = B::broadcast(ap + t * 4 + i);
            s0 = simd::madd<B, P::fused>(x, b0, s0);
            s1 = simd::madd<B, P::fused>(x, b1, s1);
            s2 = simd::madd<B, P::fused>(x, b2, s2);
          };
          row(0, c00, c01, c02);
          row(1, c10, c11, c12);
          row(2, c20, c21, c22);
          row(3, c30, c31, c32);
        };
        constexpr int U = pass_steps();
        for (; kk + U <= kmid; kk += U) {
#pragma GCC unroll 16
          for (int t = 0; t < U; ++t) {
            if constexpr (prefetch_a() > 0)
              if ((t & 1) == 0)
                simd::prefetch(reinterpret_cast<const char*>(ap + t * 4) + prefetch_a());
            one(t);
          }
          ap += U * 4, q0 += U * bs, q1 += U * bs, q2 += U * bs;
        }
        for (; kk < kmid; ++kk) {
          one(0);
          ap += 4, q0 += bs, q1 += bs, q2 += bs;
        }
        acc[0][0][0] = c00, acc[0][0][1] = c01, acc[0][0][2] = c02;
        acc[0][1][0] = c10, acc[0][1][1] = c11, acc[0][1][2] = c12;
        acc[0][2][0] = c20, acc[0][2][1] = c21, acc[0][2][2] = c22;
        acc[0][3][0] = c30, acc[0][3][1] = c31, acc[0][3][2] = c32;
      }
      for (; kk + 8 <= kmid; kk += 8) {
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) {
          if constexpr (H == P::MR && prefetch_a() > 0)
            if ((t & 1) == 0)
              simd::prefetch(reinterpret_cast<const char*>(a + (kk + t) * H) + prefetch_a());
          step(kk + t);
        }
      }
      for (; kk < kmid; ++kk) step(kk);
      if constexpr (late) {
        for (int i = 0; i < H; ++i)
          for (int v = 0; v < NV; ++v) {
            R parts[S];
            for (int p = 0; p < S; ++p) parts[p] = acc[p][i][v];
            acc[0][i][v] = combine<apart>(parts, S, [](R x, R y) { return B::add(x, y); });
          }
        for (; kk < k; ++kk) step(kk);
      }
      const R va = B::set1(alpha);
      R sum[H][NV];
      for (int i = 0; i < H; ++i)
        for (int v = 0; v < NV; ++v) {
          R parts[S];
          for (int p = 0; p < S; ++p) parts[p] = acc[p][i][v];
          sum[i][v] = combine<apart>(parts, SF, [](R x, R y) { return B::add(x, y); });
        }
      if constexpr (H == L && !P::fused_update) {
        // Each H x H block transposed into columns of C, which are contiguous.
        // Every column of C is read before any is written: with ldc a
        // multiple of 512 the columns share their low 12 address bits, and
        // a load behind a store to another column then waits for that store
        // as if it overlapped.
        R out[NV][L];
        for (int v = 0; v < NV; ++v) {
          R col[L];
          for (int i = 0; i < H; ++i) col[i] = B::mul(sum[i][v], va);
          B::transpose(col);
          for (int t = 0; t < L; ++t) {
            if constexpr (Over)
              out[v][t] = col[t];
            else
              out[v][t] = B::add(B::loadu(c + (v * L + t) * ldc), col[t]);
          }
        }
        for (int v = 0; v < NV; ++v)
          for (int t = 0; t < L; ++t) B::storeu(c + (v * L + t) * ldc, out[v][t]);
      } else {
        for (int i = 0; i < H; ++i)
          for (int v = 0; v < NV; ++v) {
            const auto s = B::spill(sum[i][v]);
            for (int t = 0; t < L; ++t) {
              T* cc = c + i + (v * L + t) * ldc;
              if constexpr (Over)
                *cc = alpha * s.t[t];
              else
                *cc = update1(*cc, s.t[t], alpha);
            }
          }
      }
    } else if constexpr (H % L == 0) {
      // Columns as vectors of rows.
      constexpr int NA = H / L;
      R acc[S][W][NA];
      if constexpr (columns_first()) ask_for_c<H, W>(k, c, ldc);
      for (int p = 0; p < S; ++p)
        for (int j = 0; j < W; ++j)
          for (int u = 0; u < NA; ++u) acc[p][j][u] = B::zero();
      i64 kk = 0;
      if (P::first_product(H, W, k)) {
        for (int u = 0; u < NA; ++u)
          for (int j = 0; j < W; ++j)
            acc[0][j][u] = B::mul(B::loadu(a + u * L), B::broadcast(b.at(j, 0)));
        kk = 1;
      }
      // Each B value is broadcast once and used at once, so that only the
      // accumulators and the A vectors stay in registers.
      auto step = [&](i64 kk, int p) __attribute__((always_inline)) {
        if constexpr (a_tile_hints<H, W>()) tile_a_hint<H, W>(a, kk);
        R av[NA];
        for (int u = 0; u < NA; ++u) av[u] = B::loadu(a + kk * H + u * L);
        for (int j = 0; j < W; ++j) {
          const R bj = B::broadcast(b.at(j, kk));
          for (int u = 0; u < NA; ++u)
            acc[p][j][u] = simd::madd<B, P::fused>(av[u], bj, acc[p][j][u]);
        }
      };
      // Split sums: whole groups unrolled, so that each step's partial sum
      // is a constant and the sums stay in registers; the steps past the
      // last whole group go to sum 0 (after the partial sums are combined
      // into it, with the rest fused after combining).
      const i64 kg = S > 1 ? kend : 0;
      for (; kk < kg && kk < pre; ++kk) step(kk, 0);
      for (; kk < kg && (kk - pre) % G != 0; ++kk) step(kk, part(kk));
      for (; kk + G <= kg; kk += G) {
#pragma GCC unroll 16
        for (int t = 0; t < G; ++t) step(kk + t, t % S);
      }
      if constexpr (late) {
        for (int j = 0; j < W; ++j)
          for (int u = 0; u < NA; ++u) {
            R parts[S];
            for (int p = 0; p < S; ++p) parts[p] = acc[p][j][u];
            acc[0][j][u] = combine<apart>(parts, S, [](R x, R y) { return B::add(x, y); });
          }
      }
      // With columns_first, groups of four steps (each MR-row tile
      // prefetching A one line a step).
      auto step_pf = [&](i64 kk) __attribute__((always_inline)) {
        if constexpr (columns_first() && H == P::MR && prefetch_a() > 0)
          simd::prefetch(reinterpret_cast<const char*>(a + kk * H) + prefetch_a());
        step(kk, 0);
      };
      if constexpr (columns_first())
        for (; kk + 2 <= k; kk += 2) {
          step_pf(kk);
          step_pf(kk + 1);
        }
      for (; kk < k; ++kk) step_pf(kk);
      const R va = B::set1(alpha);
      for (int j = 0; j < W; ++j)
        for (int u = 0; u < NA; ++u) {
          R parts[S];
          for (int p = 0; p < S; ++p) parts[p] = acc[p][j][u];
          const R sum = combine<apart>(parts, SF, [](R x, R y) { return B::add(x, y); });
          T* cc = c + j * ldc + u * L;
          if constexpr (Over)
            B::storeu(cc, B::mul(va, sum));
          else if constexpr (P::fused_update)
            B::storeu(cc, B::fma(va, sum, B::loadu(cc)));
          else
            B::storeu(cc, B::add(B::loadu(cc), B::mul(sum, va)));
        }
    } else if constexpr (!std::is_void_v<typename B::half>) {
      tile_split<typename B::half, H, W, S, G, Over>(k, pre, split, alpha, a, b, c, ldc);
    } else {
      // Scalar: each element its own sum.
      for (int j = 0; j < W; ++j)
        for (int i = 0; i < H; ++i) {
          T parts[S > 0 ? S : 1];
          for (int p = 0; p < S; ++p) parts[p] = T(0);
          i64 kk = 0;
          if (P::first_product(H, W, k)) {
            parts[0] = a[i] * *b.at(j, 0);
            kk = 1;
          }
          for (; kk < kmid; ++kk) {
            if constexpr (a_tile_hints<H, W>())
              if (i == 0 && j == 0) tile_a_hint<H, W>(a, kk);
            T& acc = parts[part(kk)];
            acc = simd::madd_scalar<P::fused>(a[kk * H + i], *b.at(j, kk), acc);
          }
          if constexpr (late) {
            parts[0] = combine<apart>(parts, S, [](T x, T y) { return x + y; });
            for (; kk < k; ++kk)
              parts[0] = simd::madd_scalar<P::fused>(a[kk * H + i], *b.at(j, kk), parts[0]);
          }
          const T sum = combine<apart>(parts, SF, [](T x, T y) { return x + y; });
          if constexpr (Over)
            c[i + j * ldc] = alpha * sum;
          else
            c[i + j * ldc] = update1(c[i + j * ldc], sum, alpha);
        }
    }
  }

  // An H x W GEMM tile with the policy's split sums over its whole depth.
  template <class B, int H, int W, int NQ, int Piece, int Step>
  TK_ENGINE_INLINE static void tile(i64 k, T alpha, const T* a,
                                    const b_source<T, NQ, Piece, Step>& b, T* c, i64 ldc) {
    constexpr int S = P::splits(H, W);
    constexpr i64 G = group_of(H, W);
    tile_split<B, H, W, S, G, false>(k, 0, split_steps<S, G>(k), alpha, a, b, c, ldc);
  }

  // The row tiles of one column block W wide: MR rows, then the tails.
  template <int W, int H = P::MR, int NQ, int Piece, int Step>
  __attribute__((noinline)) static void rows(i64 m, i64 k, T alpha, const T* pa, const b_source<T, NQ, Piece, Step>& b,
                   T* c, i64 ldc) {
    i64 i = 0;
    if constexpr (H == P::MR) {
      for (; i + H <= m; i += H) tile<V, H, W>(k, alpha, pa + i * k, b, c + i, ldc);
    } else if (m & H) {
      tile<V, H, W>(k, alpha, pa + i * k, b, c + i, ldc);
      i += H;
    }
    if constexpr (H > 1) rows<W, H / 2>(m - i, k, alpha, pa + i * k, b, c + i, ldc);
  }

  // One panel of width W (NR, or a tail), read in place.
  template <int W>
  static void panel(i64 m, i64 k, T alpha, const T* pa, const T* p, T* c, i64 ldc) {
    const b_source<T, 1, W, W> b{{p}};
    rows<W>(m, k, alpha, pa, b, c, ldc);
  }
  // The column tails of widths NR/2, ..., 1 by the bits of r.
  template <int W = P::NR / 2>
  static void tails(i64 r, i64 m, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if constexpr (W >= 1) {
      if (r & W) {
        panel<W>(m, k, alpha, pa, pb, c, ldc);
        pb += W * k;
        c += W * ldc;
      }
      tails<W / 2>(r, m, k, alpha, pa, pb, c, ldc);
    }
  }

  static constexpr int gcd(int x, int y) { return y == 0 ? x : gcd(y, x % y); }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    constexpr int E = P::block, G = P::group, NR = P::NR;
    // A block read in place is made of pieces that no panel edge splits.
    constexpr int Piece = gcd(E, NR), NQ = E / Piece;
    static_assert(G % NR == 0 && G % E == 0);
    if (m <= 0 || n <= 0 || (k <= 0 && !zero_depth_update())) return 0;
    constexpr i64 stack_count = stack_copy_elements<T>(P::expand_depth * E);
    alignas(64) T on_stack[stack_count];
    // A call of fewer than expand_rows rows reads its blocks in place: the
    // copy of a block is then shared by few row tiles.
    const bool copy_blocks = k <= P::expand_depth && m >= expand_rows() && n >= G;
    const copy_area<T> area(on_stack, stack_count, copy_blocks ? k * E : 0);
    T* const expand = area.data();
    const bool use_expand = copy_blocks && expand != nullptr;
    i64 j = 0;
    for (; j + G <= n; j += G) {
      for (int h = 0; h < G / E; ++h) {
        // Column col of the group lies in panel col / NR at column col % NR.
        b_source<T, NQ, Piece, NR> src{};
        for (int v = 0; v < NQ; ++v) {
          const int col = h * E + v * Piece;
          src.q[v] = pb + (j + col / NR * NR) * k + col % NR;
        }
        T* ch = c + (j + h * E) * ldc;
        if (use_expand) {
          for (i64 kk = 0; kk < k; ++kk)
            for (int col = 0; col < E; ++col) expand[kk * E + col] = *src.at(col, kk);
          const b_source<T, 1, E, E> b{{expand}};
          rows<E>(m, k, alpha, pa, b, ch, ldc);
        } else {
          rows<E>(m, k, alpha, pa, src, ch, ldc);
        }
      }
    }
    for (; n - j >= NR; j += NR) panel<NR>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
    tails(n - j, m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
    return 0;
  }

  // TRMM: C := alpha * the sum over each tile's window of steps, C not read.
  // Left (A is the triangle, row r meets the diagonal at step r + d): a tile
  // of rows [i, i + h) takes [i + d, K) when Upper, else [0, i + h + d);
  // split sums as in the GEMM kernel over the window. Right (B is the
  // triangle, column j meets it at step j - d): the panel of w columns (NR,
  // or a tail) from j takes [0, j + w - d) when Upper, else [j - d, K). In a
  // block of `block` columns the split tiles take the steps all its panels
  // share as split sums and the
  // others (the staircase) one at a time into sum 0: Upper after the split
  // sums are combined, else before them. Windows are clamped to [0, K); an
  // empty one stores alpha * 0.
  static void clamp(i64 K, i64& lo, i64& hi) {
    if (lo < 0) lo = 0;
    if (hi > K) hi = K;
    if (hi < lo) hi = lo;
  }
  template <int NQ, int Piece, int Step>
  static b_source<T, NQ, Piece, Step> shifted(b_source<T, NQ, Piece, Step> b, i64 lo) {
    for (int v = 0; v < NQ; ++v) b.q[v] += lo * Step;
    return b;
  }

  template <bool Upper, int W, int H = P::MR, int NQ, int Piece, int Step>
  __attribute__((noinline)) static void rows_left(i64 m, i64 K, i64 d, T alpha, const T* pa,
                                                  const b_source<T, NQ, Piece, Step>& b, T* c,
                                                  i64 ldc, i64 i = 0) {
    constexpr int S = P::splits(H, W);
    constexpr i64 G = group_of(H, W);
    auto one = [&](i64 r) {
      i64 lo = Upper ? r + d : 0, hi = Upper ? K : r + H + d;
      clamp(K, lo, hi);
      const i64 len = hi - lo;
      tile_split<V, H, W, S, G, true>(len, 0, split_steps<S, G>(len), alpha, pa + r * K + lo * H,
                                shifted(b, lo), c + r, ldc);
    };
    if constexpr (H == P::MR) {
      for (; i + H <= m; i += H) one(i);
    } else if ((m - i) & H) {
      one(i);
      i += H;
    }
    if constexpr (H > 1) rows_left<Upper, W, H / 2>(m, K, d, alpha, pa, b, c, ldc, i);
  }

  // The row tiles of one column pair (or the last column) of a right TRMM:
  // window [lo, lo + len); in a block, the split tiles take the steps
  // [lo + pre, lo + pre + common) as split sums.
  template <bool Block, int W, int H = P::MR>
  __attribute__((noinline)) static void rows_right(i64 m, i64 K, T alpha, const T* pa,
                                                   const T* pb, T* c, i64 ldc, i64 lo, i64 len,
                                                   i64 pre, i64 common, i64 i = 0) {
    constexpr int S = Block ? P::splits(H, P::block) : 1;
    constexpr i64 G = group_of(H, P::block);
    const i64 split = S > 1 ? common / G * G : 0;
    const b_source<T, 1, W, W> b{{pb + lo * W}};
    auto one = [&](i64 r) {
      tile_split<V, H, W, S, G, true>(len, pre, split, alpha, pa + r * K + lo * H, b, c + r, ldc);
    };
    if constexpr (H == P::MR) {
      for (; i + H <= m; i += H) one(i);
    } else if ((m - i) & H) {
      one(i);
      i += H;
    }
    if constexpr (H > 1)
      rows_right<Block, W, H / 2>(m, K, alpha, pa, pb, c, ldc, lo, len, pre, common, i);
  }

  // f(integral_constant<int, w>) for the tail widths w = NR/2, ..., 1.
  template <int W = P::NR / 2, class F> TK_ENGINE_INLINE static void each_tail(F&& f) {
    if constexpr (W >= 1) {
      f(std::integral_constant<int, W>{});
      each_tail<W / 2>(f);
    }
  }

  // Rows from i0 only (the rows above computed elsewhere) when i0 > 0.
  template <bool Left, bool Upper>
  static int trmm(i64 m, i64 n, i64 K, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                  i64 d, i64 i0 = 0) {
    constexpr int E = P::block, NR = P::NR;
    static_assert(P::expand_depth == 0 && P::group == E && E % NR == 0,
                  "the TRMM windows are built for panels read in place, one block a group");
    if (m <= 0 || n <= 0) return 0;
    i64 j = 0;
    if constexpr (Left) {
      for (; j + E <= n; j += E) {
        b_source<T, E / NR, NR, NR> src{};
        for (int v = 0; v < E / NR; ++v) src.q[v] = pb + (j + v * NR) * K;
        rows_left<Upper, E>(m, K, d, alpha, pa, src, c + j * ldc, ldc, i0);
      }
      for (; j + NR <= n; j += NR)
        rows_left<Upper, NR>(m, K, d, alpha, pa, b_source<T, 1, NR, NR>{{pb + j * K}},
                             c + j * ldc, ldc, i0);
      // The column tails NR/2, ..., 1, each its own panel.
      each_tail([&](auto width) {
        constexpr int w = decltype(width)::value;
        if ((n - j) & w) {
          rows_left<Upper, w>(m, K, d, alpha, pa, b_source<T, 1, w, w>{{pb + j * K}},
                              c + j * ldc, ldc, i0);
          j += w;
        }
      });
    } else {
      // The window of the pair (or last column) from column jj, w wide, in
      // a block from column jb (common part and staircase), or alone.
      auto pair = [&](auto block, auto width, i64 jb, i64 jj) {
        constexpr bool B = decltype(block)::value;
        constexpr int w = decltype(width)::value;
        i64 lo = Upper ? 0 : jj - d, hi = Upper ? jj + w - d : K;
        clamp(K, lo, hi);
        const i64 len = hi - lo;
        // Upper: the block's common steps are [0, jb + NR - d), at the start
        // of every window; else [jb + E - NR - d, K), at its end.
        i64 pre = 0, common = len;
        if constexpr (B) {
          if constexpr (Upper) {
            common = jb + NR - d - lo;
          } else {
            pre = jb + E - NR - d - lo;
            pre = pre < 0 ? 0 : pre > len ? len : pre;
            common = len - pre;
          }
          common = common < 0 ? 0 : common > len - pre ? len - pre : common;
        }
        rows_right<B, w>(m, K, alpha, pa, pb + jj * K, c + jj * ldc, ldc, lo, len, pre,
                         common, i0);
      };
      using yes = std::true_type;
      using no = std::false_type;
      for (; j + E <= n; j += E)
        for (i64 jj = j; jj < j + E; jj += NR) pair(yes{}, std::integral_constant<int, NR>{}, j, jj);
      for (; j + NR <= n; j += NR) pair(no{}, std::integral_constant<int, NR>{}, j, j);
      each_tail([&](auto width) {
        if ((n - j) & decltype(width)::value) {
          pair(no{}, width, j, j);
          j += decltype(width)::value;
        }
      });
    }
    return 0;
  }
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS

#undef TK_ENGINE_INLINE
