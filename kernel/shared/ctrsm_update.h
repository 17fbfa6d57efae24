// The GEMM update of the complex left TRSM kernels (kernel/shared/
// trsm_kernel.h, Batch) for several column groups at once: up to G groups
// of NR columns, their panels `stride` reals apart, in one tile of the
// complex GEMM engine per row tile, each element with the operations the
// gemm_kernel slot of the same engine gives one group (alpha -1: the
// engine's sums are independent of the tile an element falls in). One
// group a slot call keeps NR chains of two dependent operations a step in
// flight and waits on their latency; G groups keep G times as many. The
// forward kernels (LT, LC) take the full row tiles of a batch in pairs
// from the update to the solution (forward_tiles), so that each B value
// loaded serves two A registers.
//
// The right TRSM kernels' work on a full group of NR columns (RowBatch):
// the GEMM update of all its full MR-row tiles P tiles a call of the same
// engine, and the solve of each full tile in registers.
#pragma once
#include <cstdint>
#include <utility>

#include "kernel/shared/cgemm_engine.h"

namespace TESMIRA_KNS {

// Complex products in the lane pairs of V with the operations of
// cplx_elem's mul and sub_mul (kernel/shared/elem_ops.h): each product
// rounded, then their difference and sum (addsub); with Fused those of
// cplx_elem_fma's mul, mul_right and sub_mul: a rounded product and a fused
// multiply-add a part (fmaddsub).
template <class V, bool Fused = false>
struct cplx_pairs {
  using T = typename V::elem;
  using R = typename V::reg;
  // p * q in every pair q of the register, p = (pr, pi): (pr qr - pi qi,
  // pr qi + pi qr); fused, pr's products are the fused ones.
  __attribute__((always_inline)) static R times(R q, T pr, T pi) {
    if constexpr (Fused)
      return V::fmaddsub(V::set1(pr), q, V::mul(V::set1(pi), V::swap_pairs(q)));
    else
      return V::addsub(V::mul(V::set1(pr), q), V::mul(V::set1(pi), V::swap_pairs(q)));
  }
  // q * p in every pair q: the same value; fused, q's real part is the
  // fused factor (qr pr - qi pi, qr pi + qi pr).
  __attribute__((always_inline)) static R times_right(R q, T pr, T pi) {
    if constexpr (Fused) {
      const T p[2] = {pr, pi}, ps[2] = {pi, pr};
      return V::fmaddsub(V::dup_even(q), V::broadcast_pair(p),
                         V::mul(V::dup_odd(q), V::broadcast_pair(ps)));
    } else {
      return times(q, pr, pi);
    }
  }
  // x * t for the pairs x of one register and t of another: (xr tr - xi ti,
  // xr ti + xi tr), ts = t's pairs exchanged.
  __attribute__((always_inline)) static R times_pairs(R x, R t, R ts) {
    if constexpr (Fused)
      return V::fmaddsub(V::dup_even(x), t, V::mul(V::dup_odd(x), ts));
    else
      return V::addsub(V::mul(V::dup_even(x), t), V::mul(V::dup_odd(x), ts));
  }
  // The pairs' conjugates (odd lanes negated).
  __attribute__((always_inline)) static R conj(R q) {
    unsigned odd = 0;
    for (int l = 1; l < V::width; l += 2) odd |= 1u << l;
    return V::mask_mov(q, typename V::mask(odd), V::neg(q));
  }
};

// V, MR, Letter, NR, GP, RT: the engine of the set's gemm_kernel slot of
// that letter (fused steps); G the groups a call; FusedSolve: the register
// solves in cplx_elem_fma's operations (else cplx_elem's), the element kind
// of the kernels' walk.
template <class V, int MR, int Letter, int NR, int GP, int RT, int G, bool FusedSolve = false>
struct ctrsm_update {
  using T = typename V::elem;
  using R = typename V::reg;
  using i64 = std::int64_t;
  using Eng = cgemm_engine::engine<V, MR, Letter, NR, true, GP, RT, 0>;
  using Pairs = cplx_pairs<V, FusedSolve>;
  static constexpr int groups = G;
  static constexpr bool conj = Letter == 1;

  // `count` H-row tiles over W columns (their A panels 2 H depth reals
  // apart), a function of its own that loops over them though the walk
  // passes one: GCC 12 kept the sums of the 256-bit engine's 8 x 6 tile in
  // registers in such a loop, where the tile alone, or the tiles of every
  // height in one function, spilled half of them at every step (noipa: no
  // copy specialised for the count).
  template <int W, int H>
  __attribute__((noipa)) static void tile_of(i64 count, i64 depth, const T* a, const T* b, i64 ks,
                                             T* c, i64 ldc, const typename Eng::coef& cf) {
    for (i64 t = 0; t < count; ++t)
      Eng::template tile_any<V, H, W, NR>(depth, a + 2 * t * H * depth, b, c + 2 * t * H, ldc, cf,
                                          ks);
  }
  // The row tile of h rows (MR, or a tail MR/2 ... 1) over W columns.
  template <int W, int H = MR>
  static void rows(i64 h, i64 depth, const T* a, const T* b, i64 ks, T* c, i64 ldc,
                   const typename Eng::coef& cf) {
    if constexpr (H >= 1) {
      if (h == H)
        tile_of<W, H>(1, depth, a, b, ks, c, ldc, cf);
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

  // tri_solve<E, conj>::left (E cplx_elem<T>, or cplx_elem_fma<T> with
  // FusedSolve) of the full MR x NR tiles of 1 to G
  // groups (tb the first group's right-hand-side rows, the others `stride`
  // reals apart; C's groups NR columns apart) where MR rows fill one
  // register of V, else false (the caller's scalar solve). A column a
  // register for the whole solve and all groups' columns a row step at
  // once: a tile's steps are one chain of dependent operations, the
  // columns of the groups are independent chains that fill the wait. The
  // step of row i forms x = r_i * c_i in every lane pair from the row's
  // pair (as cplx_elem's mul), writes it to row i and to the
  // right-hand-side panel, and subtracts x * t_il from the rows not yet
  // solved under a lane mask (as sub_mul: each product rounded, then
  // addsub, then the subtraction).
  template <bool Forward>
  static bool solve_groups(i64 h, i64 w, i64 groups, const T* ta, T* tb, i64 stride, T* c,
                           i64 ldc) {
    if constexpr (2 * MR != V::width) {
      return false;
    } else {
      if (h != MR || w != NR) return false;
      return solve_count<Forward>(groups, ta, tb, stride, c, ldc);
    }
  }
  template <bool Forward>
  static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
    return solve_groups<Forward>(h, w, 1, ta, tb, 0, c, ldc);
  }

  // The full MR-row tiles of a forward kernel's batch of 1 to G groups
  // from the update to the solution (trsm_kernel.h, forward_tiles), where
  // MR rows fill one register of V, in pairs: both tiles of a pair run
  // their chains over the depths before the first tile's diagonal block in
  // one loop (two A registers a step for the same broadcasts of B, where
  // one tile a call waits on its few chains and loads a B value for every
  // operation pair), the first tile is finished (C updated as the engine
  // updates it) and solved, then the second's chains go on over the first
  // tile's MR solved depths and it is finished and solved; a last single
  // tile alone. Every element's sums still run from +0 over its depths in
  // increasing order with the engine's operations, then the engine's update
  // of C: what the slot gives one group.
  static bool forward_tiles(i64 tiles, i64 w, i64 groups, i64 k, i64 d, const T* pa, T* b, T* c,
                            i64 ldc) {
    if constexpr (2 * MR != V::width || Eng::exchanged) {
      return false;
    } else {
      if (w != NR || tiles <= 0) return false;
      return forward_count(tiles, groups, k, d, pa, b, c, ldc);
    }
  }

 private:
  template <int Q = G>
  static bool forward_count(i64 tiles, i64 groups, i64 k, i64 d, const T* pa, T* b, T* c,
                            i64 ldc) {
    if constexpr (Q >= 1) {
      if (groups != Q) return forward_count<Q - 1>(tiles, groups, k, d, pa, b, c, ldc);
      forward_pairs<Q>(tiles, k, d, pa, b, c, ldc);
      return true;
    } else {
      return false;
    }
  }

  // acc[j][u] over the depths [from, to) of panel a[u] and the W = Q NR
  // columns of the groups at b (panels k steps apart): the engine's step.
  template <int W, int NP>
  __attribute__((always_inline)) static void accumulate(R (&acc)[W][NP], const T* const (&a)[NP],
                                                        const T* b, i64 k, i64 from, i64 to) {
#pragma GCC unroll 2
    for (i64 kk = from; kk < to; ++kk) {
      R av[NP];
      for (int u = 0; u < NP; ++u) {
        const T* ak = a[u] + 2 * kk * MR;
        simd::prefetch(reinterpret_cast<const char*>(ak) + 512);
        av[u] = V::loadu(ak);
      }
      for (int j = 0; j < W; ++j) {
        const R br = Eng::template bval<V, W, NR>(b, k, j, kk, 0);
        for (int u = 0; u < NP; ++u) acc[j][u] = Eng::template op<V>(av[u], br, acc[j][u]);
      }
      for (int u = 0; u < NP; ++u) av[u] = V::swap_pairs(av[u]);
      for (int j = 0; j < W; ++j) {
        const R bi = Eng::template bval<V, W, NR>(b, k, j, kk, 1);
        for (int u = 0; u < NP; ++u) acc[j][u] = Eng::template op<V>(av[u], bi, acc[j][u]);
      }
    }
  }

  // C of one tile from its sums (none when it had no solved depth), then
  // its solve with the diagonal block at depth d.
  template <int Q, int NP>
  __attribute__((always_inline)) static void finish(const R (&acc)[Q * NR][NP], int u, i64 d,
                                                    const T* a, T* b, i64 k, T* c, i64 ldc) {
    if (d > 0) {
      const auto cf = Eng::coef_of(T(-1), T(0));
      const R far = Eng::template pattern<V>(cf.ar), fai = Eng::template pattern<V>(cf.ai);
      for (int j = 0; j < Q * NR; ++j)
        Eng::template update<V>(c + 2 * j * ldc, acc[j][u], far, fai);
    }
    solve_tiles<true, Q>(a + 2 * d * MR, b + 2 * d * NR, 2 * NR * k, c, ldc,
                         std::make_integer_sequence<int, MR>{});
  }

  template <int Q>
  __attribute__((noinline)) static void forward_pairs(i64 tiles, i64 k, i64 d0, const T* pa, T* b,
                                                      T* c, i64 ldc) {
    constexpr int W = Q * NR;
    i64 t = 0;
    for (; t + 2 <= tiles; t += 2) {
      const i64 d = d0 + t * MR;
      const T* const a[2] = {pa + 2 * t * MR * k, pa + 2 * (t + 1) * MR * k};
      T* const ct = c + 2 * t * MR;
      R acc[W][2];
      for (int j = 0; j < W; ++j) acc[j][0] = acc[j][1] = V::zero();
      accumulate<W, 2>(acc, a, b, k, 0, d);
      finish<Q, 2>(acc, 0, d, a[0], b, k, ct, ldc);
      R acc1[W][1];
      for (int j = 0; j < W; ++j) acc1[j][0] = acc[j][1];
      const T* const second[1] = {a[1]};
      accumulate<W, 1>(acc1, second, b, k, d, d + MR);
      finish<Q, 1>(acc1, 0, d + MR, a[1], b, k, ct + 2 * MR, ldc);
    }
    if (t < tiles) {
      const i64 d = d0 + t * MR;
      const T* const a[1] = {pa + 2 * t * MR * k};
      R acc[W][1];
      for (int j = 0; j < W; ++j) acc[j][0] = V::zero();
      accumulate<W, 1>(acc, a, b, k, 0, d);
      finish<Q, 1>(acc, 0, d, a[0], b, k, c + 2 * t * MR, ldc);
    }
  }

  template <bool Forward, int Q = G>
  static bool solve_count(i64 groups, const T* ta, T* tb, i64 stride, T* c, i64 ldc) {
    if constexpr (Q >= 1) {
      if (groups != Q) return solve_count<Forward, Q - 1>(groups, ta, tb, stride, c, ldc);
      solve_tiles<Forward, Q>(ta, tb, stride, c, ldc, std::make_integer_sequence<int, MR>{});
      return true;
    } else {
      return false;
    }
  }

  template <bool Forward, int Q, int... S>
  __attribute__((noinline)) static void solve_tiles(const T* ta, T* tb, i64 stride, T* c,
                                                    i64 ldc, std::integer_sequence<int, S...>) {
    R x[Q * NR];
    for (int q = 0; q < Q * NR; ++q) x[q] = V::loadu(c + 2 * q * ldc);
    (step<Forward, Forward ? S : MR - 1 - S, Q>(ta, tb, stride, x), ...);
    for (int q = 0; q < Q * NR; ++q) V::storeu(c + 2 * q * ldc, x[q]);
  }

  // Lanes of the rows still to be updated after the step of row i: below
  // it (Forward) or above it.
  template <bool Forward>
  static constexpr unsigned open_lanes(int i) {
    unsigned m = 0;
    for (int l = 0; l < MR; ++l)
      if (Forward ? l > i : l < i) m |= 3u << (2 * l);
    return m;
  }

  template <bool Forward, int I, int Q>
  __attribute__((always_inline)) static void step(const T* ta, T* tb, i64 stride,
                                                  R (&x)[Q * NR]) {
    constexpr unsigned open = open_lanes<Forward>(I), own = 3u << (2 * I);
    const T* r = ta + 2 * (I * MR + I);
    const T pr = r[0], pi = conj ? -r[1] : r[1];
    R t = V::zero(), ts = V::zero();
    if constexpr (open != 0) {
      t = V::loadu(ta + 2 * I * MR);
      if constexpr (conj) t = Pairs::conj(t);
      ts = V::swap_pairs(t);
    }
    for (int q = 0; q < Q * NR; ++q) {
      const R b = V::template dup_pair<I>(x[q]);
      const R xs = Pairs::times(b, pr, pi);
      V::store_first(tb + (q / NR) * stride + 2 * (I * NR + q % NR), xs, 2);
      if constexpr (open != 0) {
        const R p = Pairs::times_pairs(xs, t, ts);
        x[q] = V::mask_mov(x[q], typename V::mask(open), V::sub(x[q], p));
      }
      x[q] = V::mask_mov(x[q], typename V::mask(own), xs);
    }
  }
};

// V, MR, Letter, NR, GP, RT as above (Letter 0 for RN and RT, 2 for their
// conjugating forms RR and RC); P the row tiles an update pass takes;
// FusedSolve as for ctrsm_update. One
// MR x NR tile a slot call keeps NR sums in flight for each register of a
// tile column, each a chain of two dependent operations a step; a pass
// keeps P times as many. MR rows fill NV registers of V.
template <class V, int MR, int Letter, int NR, int GP, int RT, int P, bool FusedSolve = false>
struct ctrsm_rows {
  using T = typename V::elem;
  using R = typename V::reg;
  using i64 = std::int64_t;
  using Eng = cgemm_engine::engine<V, MR, Letter, NR, true, GP, RT, 0>;
  static constexpr bool enabled = true;
  static constexpr bool conj = Letter == 2;
  static constexpr int W = V::width, NV = 2 * MR / W;
  static_assert(Letter == 0 || Letter == 2, "the right kernels subtract through n or r");
  static_assert(NV >= 1 && 2 * MR % W == 0, "a tile column is whole registers");

  // C tile t (rows MR t ...) -= A tile t * B over `depth` steps, for `tiles`
  // tiles whose A panels lie `stride` reals apart; B one NR-column panel
  // read at its first `depth` steps.
  static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    if (tiles <= 0 || depth <= 0) return;
    const auto cf = Eng::coef_of(T(-1), T(0));
    const i64 t = tiles / P * P;
    pass<P>(tiles / P, depth, a, stride, b, c, ldc, cf);
    rest(tiles - t, depth, a + t * stride, stride, b, c + 2 * t * MR, ldc, cf);
  }

  // tri_solve<E, conj>::right of one full tile, a column in NV registers:
  // each x = c * r and each c - x * t as E's mul_right (or mul) and sub_mul
  // (cplx_pairs' operations).
  // tb: the NR x NR diagonal block (column i, depth i' at tb[i' NR + i]); ta:
  // the tile's rows in the A panel at the block's depths (row j, depth i' at
  // ta[i' MR + j]), where the solution is written as well.
  template <bool Forward>
  static void solve(T* ta, const T* tb, T* c, i64 ldc) {
    R x[NR][NV];
    for (int j = 0; j < NR; ++j)
      for (int v = 0; v < NV; ++v) x[j][v] = V::loadu(c + 2 * j * ldc + v * W);
    for (int s = 0; s < NR; ++s) {
      const int i = Forward ? s : NR - 1 - s;
      for (int v = 0; v < NV; ++v) {
        x[i][v] = times(x[i][v], tb + 2 * (i * NR + i));
        V::storeu(ta + 2 * i * MR + v * W, x[i][v]);
        V::storeu(c + 2 * i * ldc + v * W, x[i][v]);
      }
      for (int l = Forward ? i + 1 : 0; l < (Forward ? NR : i); ++l)
        for (int v = 0; v < NV; ++v)
          x[l][v] = V::sub(x[l][v], times(x[i][v], tb + 2 * (i * NR + l)));
    }
  }

 private:
  // q * p in every pair q, p = (p[0], p[1]) or its conjugate: c times the
  // reciprocal, and x times the coupling.
  __attribute__((always_inline)) static R times(R q, const T* p) {
    return cplx_pairs<V, FusedSolve>::times_right(q, p[0], conj ? -p[1] : p[1]);
  }

  // `count` passes of Q tiles each, in one loop: GCC 12 kept the sums of
  // a pass alone partly on the stack (as ctrsm_update's tile_of).
  template <int Q>
  __attribute__((noipa)) static void pass(i64 count, i64 depth, const T* a, i64 stride,
                                          const T* b, T* c, i64 ldc,
                                          const typename Eng::coef& cf) {
    for (i64 p = 0; p < count; ++p)
      Eng::template tile<V, MR, NR, NR, Q>(depth, a + p * Q * stride, b, c + 2 * p * Q * MR, ldc,
                                           cf, 0, {}, stride);
  }
  template <int Q = P - 1>
  static void rest(i64 q, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc,
                   const typename Eng::coef& cf) {
    if constexpr (Q >= 1) {
      if (q == Q)
        pass<Q>(1, depth, a, stride, b, c, ldc, cf);
      else
        rest<Q - 1>(q, depth, a, stride, b, c, ldc, cf);
    }
  }
};

}  // namespace TESMIRA_KNS
