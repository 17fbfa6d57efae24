// The TRSM kernels of the AVX-512 double sets on 16 x 2 tiles
// (kernel/shared/trsm_kernel.h gives the walk and the order): every update
// of a tile is the plain fused chain from +0.0 over the solved depths in
// increasing order and C := fma(-1, sum, C), what the dgemm_kernel slot
// (gemm_engine_16x2.h) gives a 16 x 2 tile; the tile's own system is
// solved with x = r * c rounded and each later row or column updated with
// one fused multiply-add, as tri_solve with real_elem_fma. Only where the
// values are kept and how many chains run at once differ from the walk
// through the slot:
//
// - LT, LN: the column groups do not depend on one another, so up to six
//   of them (12 columns) take each row tile's update in one call of the
//   GEMM kernel's code (its 16 x 12 tile for a full tile) and are then
//   solved together in registers, their steps interleaved, so that the
//   latency of one column's chain of steps hides behind the others' (one
//   16 x 2 tile at a time waited on it at every step).
// - RN: the row tiles do not depend on one another, so each full 16-row
//   tile takes six groups (12 columns) at once: their chains over the
//   depths solved before the first group run together as the GEMM tile's
//   24 sums, then each group in turn is finished (C := fma(-1, sum, C)),
//   solved, and its two solved depths continue the later groups' chains at
//   once, in registers; every chain still runs over its depths in
//   increasing order.
// - RT: a backward chain starts at the depths solved last, so groups
//   cannot share it; the row tiles do not depend on one another, so (with
//   the diagonal at depth 0) the full 16-row tiles go three at a time
//   through all full groups of the call, each group's update (12 chains)
//   then its solve (trsm_rows_16x2::solve). Their A rows over the depths
//   solved so far stay in the first-level cache from one group to the
//   next, where the walk's passes of four tiles a group (trsm_rows_16x2)
//   read all tiles' rows from the second-level cache again for every two
//   columns; and each step's A registers are loaded a step ahead, since
//   loaded in their own step they are read again from memory by each of
//   their two multiply-adds (ten loads for eight operations).
#pragma once
#include <cstdint>
#include <utility>

#include "kernel/shared/gemm_engine_16x2.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class V>
struct dtrsm_16x2 {
  using T = typename V::elem;
  using reg = typename V::reg;
  using mask = typename V::mask;
  using i64 = std::int64_t;
  using E = real_elem_fma<T>;
  using Walk = walk_16x2<V>;
  static constexpr int MR = 16, NR = 2, W = V::width, R = MR / W;
  static_assert(R == 2, "16-row tiles of two vectors");

  // ---- Left side ----------------------------------------------------------

  // Lanes of register r (rows r W .. r W + W - 1) still to be updated after
  // the step of row i: below it (Forward) or above it.
  template <bool Forward> static constexpr unsigned open_lanes(int i, int r) {
    unsigned m = 0;
    for (int l = 0; l < W; ++l) {
      const int row = r * W + l;
      if (Forward ? row > i : row < i) m |= 1u << l;
    }
    return m;
  }

  // The step of row i of a left register solve over NC columns in groups
  // of two, or one column (tb[g]: group g's rows at the diagonal block's
  // depths, PW = 2 or 1 values a depth): x = r_i
  // c_i rounded, written to row i and the group's panel, then c_l :=
  // fma(-x, t_il, c_l) for the rows not yet solved.
  template <bool Forward, int NC, int I>
  __attribute__((always_inline)) static void left_step(const T* ta, T* const* tb,
                                                       reg (&v)[NC][R]) {
    constexpr int RI = I / W, LI = I % W, PW = NC == 1 ? 1 : NR;
    constexpr unsigned full = (1u << W) - 1;
    const reg rb = V::broadcast(ta + I * MR + I);
    reg t[R];
    for (int r = 0; r < R; ++r)
      if (open_lanes<Forward>(I, r) != 0) t[r] = V::loadu(ta + I * MR + r * W);
    for (int j = 0; j < NC; ++j) {
      const reg xb = V::mul(rb, V::set1(V::lane(v[j][RI], LI)));
      tb[j / PW][I * PW + j % PW] = V::first(xb);
      v[j][RI] = V::mask_mov(v[j][RI], mask(1u << LI), xb);
      for (int r = 0; r < R; ++r) {
        const unsigned m = open_lanes<Forward>(I, r);
        if (m == 0) continue;
        const reg u = V::fnma(xb, t[r], v[j][r]);
        v[j][r] = m == full ? u : V::mask_mov(v[j][r], mask(m), u);
      }
    }
  }

  // The register solve of a full 16-row tile of NC columns: ta the 16 x 16
  // diagonal block (row i, depth i' at ta[i' 16 + i], reciprocals on the
  // diagonal), group g's rows at tb0 + g stride (written), C's columns read
  // once and written once.
  template <bool Forward, int NC>
  __attribute__((noinline)) static void left_tile(const T* ta, T* tb0, i64 stride, T* c,
                                                  i64 ldc) {
    reg v[NC][R];
    T* tb[(NC + 1) / NR];
    for (int g = 0; g < (NC + 1) / NR; ++g) tb[g] = tb0 + g * stride;
    for (int j = 0; j < NC; ++j)
      for (int r = 0; r < R; ++r) v[j][r] = V::loadu(c + j * ldc + r * W);
    [&]<int... S>(std::integer_sequence<int, S...>) __attribute__((always_inline)) {
      (left_step<Forward, NC, Forward ? S : MR - 1 - S>(ta, tb, v), ...);
    }(std::make_integer_sequence<int, MR>{});
    for (int j = 0; j < NC; ++j)
      for (int r = 0; r < R; ++r) V::storeu(c + j * ldc + r * W, v[j][r]);
  }

  // The Batch of trsm_kernel_LT / _LN: six groups a call.
  struct left_batch {
    static constexpr int groups = 6;

    // C := C - A B on an h x n tile (n <= 12) whose 2-column panels lie
    // `stride` apart: a full tile of 12 columns in the GEMM kernel's 16 x
    // 12 tile, fewer columns or a row tail in its groups of at most 10
    // columns (its 12-column row tails split their sums, which one group
    // through the slot does not).
    static void run(i64 h, i64 n, i64 depth, const T* a, const T* b, i64 stride, T* c,
                    i64 ldc) {
      if (depth <= 0) return;
      if (h == MR && n == 12) {
        const char* none = reinterpret_cast<const char*>(b);
        Walk::template group<12>(h, depth, T(-1), a, b, stride, c, ldc,
                                 typename Walk::prefetch_cursor{none, none});
      } else if (n > 10) {
        Walk::panels(h, 10, depth, T(-1), a, b, stride, c, ldc);
        Walk::panels(h, n - 10, depth, T(-1), a, b + 5 * stride, stride, c + 10 * ldc, ldc);
      } else {
        Walk::panels(h, n, depth, T(-1), a, b, stride, c, ldc);
      }
    }

    // A full 16-row tile of `groups` groups of two columns (or one group of
    // one), solved in registers.
    template <bool Forward>
    static bool solve_groups(i64 h, i64 w, i64 groups, const T* ta, T* tb, i64 stride, T* c,
                             i64 ldc) {
      if (h != MR) return false;
      if (w == 1) {
        if (groups != 1) return false;
        left_tile<Forward, 1>(ta, tb, stride, c, ldc);
        return true;
      }
      if (w != NR) return false;
      switch (groups) {
        case 1: left_tile<Forward, 2>(ta, tb, stride, c, ldc); return true;
        case 2: left_tile<Forward, 4>(ta, tb, stride, c, ldc); return true;
        case 3: left_tile<Forward, 6>(ta, tb, stride, c, ldc); return true;
        case 4: left_tile<Forward, 8>(ta, tb, stride, c, ldc); return true;
        case 5: left_tile<Forward, 10>(ta, tb, stride, c, ldc); return true;
        case 6: left_tile<Forward, 12>(ta, tb, stride, c, ldc); return true;
        default: return false;
      }
    }
    template <bool Forward>
    static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
      return solve_groups<Forward>(h, w, 1, ta, tb, 0, c, ldc);
    }
  };

  static int kernel_LT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_LT<E, MR, NR, false, left_batch>(m, n, k, pa, pb, c, ldc, offset);
  }
  static int kernel_LN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_LN<E, MR, NR, false, left_batch>(m, n, k, pa, pb, c, ldc, offset);
  }

  // ---- Right side ---------------------------------------------------------

  // One full 16-row tile of RN over G groups of two columns (a: the tile's
  // A panel at depth 0, where the solution goes at its own depths; b: the
  // first group's panel, the others `bs` apart; d: the first group's
  // depth, d + 2 g group g's).
  template <int G>
  __attribute__((noinline)) static void rn_tile(i64 d, T* a, const T* b, i64 bs, T* c,
                                                i64 ldc) {
    constexpr int NC = NR * G;
    const T* q[G];
    for (int g = 0; g < G; ++g) q[g] = b + g * bs;
    reg acc[NC][R];
    for (int j = 0; j < NC; ++j) acc[j][0] = acc[j][1] = V::zero();
    // The depths before the first group, all columns at once (the GEMM
    // tile's loop; rolled, each sum keeps its register).
#pragma GCC unroll 1
    for (i64 kk = 0; kk < d; ++kk) {
      const reg a0 = V::loadu(a + kk * MR), a1 = V::loadu(a + kk * MR + W);
      for (int j = 0; j < NC; ++j) {
        const reg bj = V::broadcast(q[j / NR] + kk * NR + j % NR);
        acc[j][0] = V::fma(a0, bj, acc[j][0]);
        acc[j][1] = V::fma(a1, bj, acc[j][1]);
      }
    }
    const reg minus = V::set1(T(-1));
    [&]<int... S>(std::integer_sequence<int, S...>) __attribute__((always_inline)) {
      (rn_group<G, S>(d, a, q, c, ldc, acc, minus), ...);
    }(std::make_integer_sequence<int, G>{});
  }

  // Group g of rn_tile: its sums into C (none when it has no solved depth),
  // its 2 x 2 solve, the solution into C and the A panel, and its two
  // depths into the later groups' chains.
  template <int G, int Gi>
  __attribute__((always_inline)) static void rn_group(i64 d, T* a, const T* const (&q)[G], T* c,
                                                      i64 ldc, reg (&acc)[NR * G][R],
                                                      reg minus) {
    const i64 D = d + NR * Gi;
    T* c0 = c + NR * Gi * ldc;
    T* c1 = c0 + ldc;
    reg x0[R], x1[R];
    for (int r = 0; r < R; ++r) {
      x0[r] = V::loadu(c0 + r * W);
      x1[r] = V::loadu(c1 + r * W);
    }
    if (Gi > 0 || D > 0)
      for (int r = 0; r < R; ++r) {
        x0[r] = V::fma(minus, acc[NR * Gi][r], x0[r]);
        x1[r] = V::fma(minus, acc[NR * Gi + 1][r], x1[r]);
      }
    const T* tb = q[Gi] + D * NR;
    const reg r0 = V::broadcast(tb), t01 = V::broadcast(tb + 1),
              r1 = V::broadcast(tb + NR + 1);
    for (int r = 0; r < R; ++r) {
      x0[r] = V::mul(r0, x0[r]);
      x1[r] = V::fnma(x0[r], t01, x1[r]);
      x1[r] = V::mul(r1, x1[r]);
    }
    for (int r = 0; r < R; ++r) {
      V::storeu(a + D * MR + r * W, x0[r]);
      V::storeu(c0 + r * W, x0[r]);
      V::storeu(a + (D + 1) * MR + r * W, x1[r]);
      V::storeu(c1 + r * W, x1[r]);
    }
    for (int j = NR * (Gi + 1); j < NR * G; ++j) {
      const T* bj = q[j / NR] + D * NR + j % NR;
      const reg b0 = V::broadcast(bj), b1 = V::broadcast(bj + NR);
      for (int r = 0; r < R; ++r) acc[j][r] = V::fma(x0[r], b0, acc[j][r]);
      for (int r = 0; r < R; ++r) acc[j][r] = V::fma(x1[r], b1, acc[j][r]);
    }
  }

  template <int G>
  static void rn_tiles(i64 tiles, i64 k, i64 d, T* pa, const T* b, T* c, i64 ldc) {
    for (i64 t = 0; t < tiles; ++t)
      rn_tile<G>(d, pa + t * MR * k, b, NR * k, c + t * MR, ldc);
  }

  using walk_RN = trsm_rows_16x2<V>;
  static int slot_RN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_RN<E, MR, NR, false, no_fused_tile, E, walk_RN>(m, n, k, pa, pb, c, ldc,
                                                                      offset);
  }

  static int kernel_RN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    if (m <= 0 || n <= 0) return 0;
    if (offset > 0) return slot_RN(m, n, k, pa, pb, c, ldc, offset);
    // Blocks of six groups (the last one fewer): their full row tiles
    // here, their row tails (8, 4, 2, 1 after them, as the walk orders
    // them) by the walk; then the single column by the walk.
    const i64 groups = n / NR, tiles = m / MR, done = tiles * MR;
    for (i64 g = 0; g < groups;) {
      const i64 take = groups - g >= 6 ? 6 : groups - g;
      const i64 j0 = g * NR, d = j0 - offset;
      T* b = pb + j0 * k;
      T* cg = c + j0 * ldc;
      switch (take) {
        case 6: rn_tiles<6>(tiles, k, d, pa, b, cg, ldc); break;
        case 5: rn_tiles<5>(tiles, k, d, pa, b, cg, ldc); break;
        case 4: rn_tiles<4>(tiles, k, d, pa, b, cg, ldc); break;
        case 3: rn_tiles<3>(tiles, k, d, pa, b, cg, ldc); break;
        case 2: rn_tiles<2>(tiles, k, d, pa, b, cg, ldc); break;
        default: rn_tiles<1>(tiles, k, d, pa, b, cg, ldc); break;
      }
      if (done < m)
        slot_RN(m - done, take * NR, k, pa + done * k, b, cg + done, ldc, offset - j0);
      g += take;
    }
    if (n % NR != 0)
      slot_RN(m, n % NR, k, pa, pb + groups * NR * k, c + groups * NR * ldc, ldc,
              offset - groups * NR);
    return 0;
  }

  // NT full 16-row tiles of RT (a: the first one's A panel at depth 0, the
  // others 16 k apart) through the `groups` full groups from column 0, the
  // last group first: each group's update over the depths after its
  // diagonal block (the walk's pass: C := fma(-1, sum, C)), then its solve.
  template <int NT>
  __attribute__((noinline)) static void rt_tiles(i64 groups, i64 k, T* a, const T* pb, T* c,
                                                 i64 ldc) {
    for (i64 g = groups - 1; g >= 0; --g) {
      const i64 D = NR * (g + 1);
      const T* b = pb + g * NR * k;
      T* cg = c + g * NR * ldc;
      if (k - D > 0) {
        reg acc[NT][NR][R];
        for (int t = 0; t < NT; ++t)
          for (int j = 0; j < NR; ++j) acc[t][j][0] = acc[t][j][1] = V::zero();
        // Each step's A registers are loaded a step ahead (above).
        reg x[NT][R];
        auto load = [&](i64 kk, reg(&v)[NT][R]) __attribute__((always_inline)) {
          for (int t = 0; t < NT; ++t)
            for (int r = 0; r < R; ++r) v[t][r] = V::loadu(a + t * MR * k + kk * MR + r * W);
        };
        auto step = [&](i64 kk, const reg(&v)[NT][R]) __attribute__((always_inline)) {
          const reg b0 = V::broadcast(b + kk * NR), b1 = V::broadcast(b + kk * NR + 1);
          for (int t = 0; t < NT; ++t) {
            acc[t][0][0] = V::fma(v[t][0], b0, acc[t][0][0]);
            acc[t][0][1] = V::fma(v[t][1], b0, acc[t][0][1]);
            acc[t][1][0] = V::fma(v[t][0], b1, acc[t][1][0]);
            acc[t][1][1] = V::fma(v[t][1], b1, acc[t][1][1]);
          }
        };
        load(D, x);
#pragma GCC unroll 2
        for (i64 kk = D; kk + 1 < k; ++kk) {
          reg y[NT][R];
          load(kk + 1, y);
          step(kk, x);
          for (int t = 0; t < NT; ++t)
            for (int r = 0; r < R; ++r) x[t][r] = y[t][r];
        }
        step(k - 1, x);
        const reg minus = V::set1(T(-1));
        for (int t = 0; t < NT; ++t)
          for (int j = 0; j < NR; ++j)
            for (int r = 0; r < R; ++r) {
              T* cc = cg + t * MR + j * ldc + r * W;
              V::storeu(cc, V::fma(minus, acc[t][j][r], V::loadu(cc)));
            }
      }
      for (int t = 0; t < NT; ++t)
        walk_RN::template solve<false>(a + t * MR * k + (D - NR) * MR, b + (D - NR) * NR,
                                       cg + t * MR, ldc);
    }
  }

  static int slot_RT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_RT<E, MR, NR, false, E, walk_RN>(m, n, k, pa, pb, c, ldc, offset);
  }

  static int kernel_RT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    if (m <= 0 || n <= 0) return 0;
    const i64 groups = n / NR, tiles = m / MR, done = tiles * MR;
    if (offset != 0 || groups == 0 || tiles == 0)
      return slot_RT(m, n, k, pa, pb, c, ldc, offset);
    // The single column at the right end first, on every row, by the
    // walk; then the full row tiles three at a time through all full
    // groups here (the walk takes every row tile of a group before the next
    // group); the row tails last by the walk.
    if (n % NR != 0)
      slot_RT(m, n % NR, k, pa, pb + groups * NR * k, c + groups * NR * ldc, ldc,
              offset - groups * NR);
    i64 t = 0;
    for (; t + 3 <= tiles; t += 3) rt_tiles<3>(groups, k, pa + t * MR * k, pb, c + t * MR, ldc);
    if (tiles - t == 2) rt_tiles<2>(groups, k, pa + t * MR * k, pb, c + t * MR, ldc);
    if (tiles - t == 1) rt_tiles<1>(groups, k, pa + t * MR * k, pb, c + t * MR, ldc);
    if (done < m) slot_RT(m - done, groups * NR, k, pa + done * k, pb, c + done, ldc, offset);
    return 0;
  }
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
