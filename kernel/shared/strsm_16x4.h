// The TRSM kernels of the AVX-512 single sets on 16 x 4 tiles
// (kernel/shared/trsm_kernel.h gives the walk and the order): every update
// of a tile is the plain fused chain from +0.0 over the solved depths in
// increasing order and C := fma(-1, sum, C), what the sgemm_kernel slot
// (gemm_engine_16x4.h) gives each element whatever tile covers it; the
// tile's own system is solved with x = r * c rounded and each later row or
// column updated with one fused multiply-add, as tri_solve with
// real_elem_fma. Only where the values are kept and how many chains run at
// once differ from the walk through the slot:
//
// - LT: three (or two) adjacent 4-column groups together, their updates in
//   one loop and their solves interleaved, and the 16-row tiles in pairs
//   (a single group likewise): both tiles of a pair take their depths
//   before the first tile's diagonal block in one loop (24 chains for three
//   groups, where one 16 x 4 tile a slot call keeps four and waits on
//   their latency), the first is solved, then the second takes the first's
//   sixteen depths and is solved.
// - Full 16 x 1, 2 and 4 tiles of the left kernels are solved in
//   registers (a column's 16 rows are one vector), with no loads and
//   stores through C between the steps.
// - RN, RT: the update of all full 16-row tiles of a 4-column group in
//   passes of six tiles (24 chains) and the solve of each in registers.
#pragma once
#include <cstdint>
#include <utility>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class V>
struct strsm_16x4 {
  using T = typename V::elem;
  using reg = typename V::reg;
  using mask = typename V::mask;
  using i64 = std::int64_t;
  using E = real_elem_fma<T>;
  static constexpr int MR = 16, NR = 4;
  // How far ahead the update loops ask for the A panels' lines (bytes), as
  // the GEMM kernel does: the triangle's rows come from the second-level
  // cache, since it does not fit the first.
  static constexpr int prefetch_a = 1024;
  static_assert(V::width == MR, "16-row tiles of one vector");

  // ---- Left side ----------------------------------------------------------

  // The register solve of a full 16-row tile of NC columns in panels of W
  // (one panel, or NC / W groups side by side): ta the 16 x 16 diagonal
  // block (row i, depth i' at ta[i' 16 + i], reciprocals on the diagonal),
  // tb[g] group g's rows at those depths (written), v the tile's columns
  // (updated in place). The groups' steps interleave, so that the latency
  // of one group's chain of steps hides behind the others'.
  template <bool Forward, int NC, int W>
  __attribute__((always_inline)) static void solve_left(const T* ta, T* const* tb,
                                                        reg (&v)[NC]) {
    reg r = V::zero();
    [&]<int... S>(std::integer_sequence<int, S...>) __attribute__((always_inline)) {
      (left_step<Forward, NC, W, Forward ? S : MR - 1 - S>(ta, tb, v, r), ...);
    }(std::make_integer_sequence<int, MR>{});
    // Row i of a column kept c_i as its step found it (no later step writes
    // lane i), so x_i = r_i c_i is formed here once for all rows, the same
    // rounded product the step used.
    for (int j = 0; j < NC; ++j) v[j] = V::mul(r, v[j]);
  }

  // Lanes still open after the step of row i: below it (Forward) or above.
  template <bool Forward> static constexpr unsigned open_lanes(int i) {
    unsigned m = 0;
    for (int l = 0; l < MR; ++l)
      if (Forward ? l > i : l < i) m |= 1u << l;
    return m;
  }

  // The step of row i: x = r_i c_i written to the groups' panels and
  // c_l := fma(-x, t_il, c_l) for the rows still open; r_i goes to lane i
  // of r, the caller's vector of the diagonal's reciprocals.
  template <bool Forward, int NC, int W, int I>
  __attribute__((always_inline)) static void left_step(const T* ta, T* const* tb,
                                                       reg (&v)[NC], reg& r) {
    constexpr unsigned open = open_lanes<Forward>(I);
    const reg rb = V::broadcast(ta + I * MR + I);
    r = V::mask_mov(r, mask(1u << I), rb);
    reg t{};
    if constexpr (open != 0) t = V::loadu(ta + I * MR);
    for (int j = 0; j < NC; ++j) {
      const reg xb = V::mul(rb, V::set1(V::lane(v[j], I)));
      tb[j / W][I * W + j % W] = V::first(xb);
      if constexpr (open != 0) v[j] = V::mask_mov(v[j], mask(open), V::fnma(xb, t, v[j]));
    }
  }

  template <bool Forward, int NC>
  static void solve_left_tile(const T* ta, T* tb, T* c, i64 ldc) {
    reg v[NC];
    for (int j = 0; j < NC; ++j) v[j] = V::loadu(c + j * ldc);
    T* const panels[1] = {tb};
    solve_left<Forward, NC, NC>(ta, panels, v);
    for (int j = 0; j < NC; ++j) V::storeu(c + j * ldc, v[j]);
  }

  // The Batch of trsm_kernel_LT / _LN: one group a GEMM call (the slot),
  // full 16-row tiles of 4, 2 or 1 columns solved in registers.
  struct left_solves : slot_only {
    template <bool Forward>
    static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
      if (h != MR) return false;
      switch (w) {
        case 4: solve_left_tile<Forward, 4>(ta, tb, c, ldc); return true;
        case 2: solve_left_tile<Forward, 2>(ta, tb, c, ldc); return true;
        case 1: solve_left_tile<Forward, 1>(ta, tb, c, ldc); return true;
        default: return false;
      }
    }
  };

  // acc[u][j] += A_u(kk) B(kk, j) for the depths [from, to), A_u the 16-row
  // panels a[u], B one 4-column panel.
  template <int NT>
  __attribute__((always_inline)) static void accumulate(reg (&acc)[NT][NR],
                                                        const T* const (&a)[NT], const T* b,
                                                        i64 from, i64 to) {
#pragma GCC unroll 2
    for (i64 kk = from; kk < to; ++kk) {
      reg av[NT];
      for (int u = 0; u < NT; ++u) {
        simd::prefetch(reinterpret_cast<const char*>(a[u] + kk * MR) + prefetch_a);
        av[u] = V::loadu(a[u] + kk * MR);
      }
      for (int j = 0; j < NR; ++j) {
        const reg bj = V::broadcast(b + kk * NR + j);
        for (int u = 0; u < NT; ++u) acc[u][j] = V::fma(av[u], bj, acc[u][j]);
      }
    }
  }

  // C := fma(-1, sum, C) of a 16-row tile of G groups when it had solved
  // depths, then its forward solve with the diagonal block at ta and the
  // groups' rows at tb[g].
  template <int G>
  __attribute__((always_inline)) static void finish_forward(const reg (&acc)[G * NR],
                                                            bool update, const T* ta,
                                                            T* const (&tb)[G], T* c, i64 ldc) {
    const reg minus = V::set1(T(-1));
    reg v[G * NR];
    for (int j = 0; j < G * NR; ++j) {
      v[j] = V::loadu(c + j * ldc);
      if (update) v[j] = V::fma(minus, acc[j], v[j]);
    }
    solve_left<true, G * NR, NR>(ta, tb, v);
    for (int j = 0; j < G * NR; ++j) V::storeu(c + j * ldc, v[j]);
  }

  // acc[u][j] += A_u(kk) B_g(kk, j) for the depths [from, to) over G
  // adjacent groups (b: the first group's panel, the others k 4 values
  // apart), A_u the 16-row panels a[u].
  template <int NT, int G>
  __attribute__((always_inline)) static void accumulate_groups(reg (&acc)[NT][G * NR],
                                                               const T* const (&a)[NT],
                                                               const T* b, i64 k, i64 from,
                                                               i64 to) {
#pragma GCC unroll 2
    for (i64 kk = from; kk < to; ++kk) {
      reg av[NT];
      for (int u = 0; u < NT; ++u) {
        simd::prefetch(reinterpret_cast<const char*>(a[u] + kk * MR) + prefetch_a);
        av[u] = V::loadu(a[u] + kk * MR);
      }
      for (int g = 0; g < G; ++g)
        for (int j = 0; j < NR; ++j) {
          const reg bj = V::broadcast(b + g * NR * k + kk * NR + j);
          for (int u = 0; u < NT; ++u) acc[u][g * NR + j] = V::fma(av[u], bj, acc[u][g * NR + j]);
        }
    }
  }

  // The `tiles` full 16-row tiles of G = 1, 2 or 3 adjacent 4-column groups
  // of LT, the first at depth d0 >= 0 (pa, c at its first row; b the first
  // group's panel, the others k 4 values apart), in pairs: both tiles of
  // a pair take their depths before the first tile's diagonal block in one
  // loop (8 G chains), the first is solved (the groups' solves
  // interleaved), then the second takes the first's sixteen depths and is
  // solved; a last single tile alone.
  template <int G>
  __attribute__((noinline)) static void forward_groups(i64 tiles, i64 k, i64 d0, const T* pa,
                                                       T* b, T* c, i64 ldc) {
    auto at = [&](i64 d) {
      struct rows_at {
        T* p[G];
      } r;
      for (int g = 0; g < G; ++g) r.p[g] = b + g * NR * k + d * NR;
      return r;
    };
    i64 t = 0;
    for (; t + 2 <= tiles; t += 2) {
      const i64 d = d0 + t * MR;
      const T* const a[2] = {pa + t * MR * k, pa + (t + 1) * MR * k};
      reg acc[2][G * NR];
      for (int u = 0; u < 2; ++u)
        for (int j = 0; j < G * NR; ++j) acc[u][j] = V::zero();
      accumulate_groups<2, G>(acc, a, b, k, 0, d);
      finish_forward<G>(acc[0], d > 0, a[0] + d * MR, at(d).p, c + t * MR, ldc);
      const T* const second[1] = {a[1]};
      reg acc1[1][G * NR];
      for (int j = 0; j < G * NR; ++j) acc1[0][j] = acc[1][j];
      accumulate_groups<1, G>(acc1, second, b, k, d, d + MR);
      finish_forward<G>(acc1[0], true, a[1] + (d + MR) * MR, at(d + MR).p, c + (t + 1) * MR,
                        ldc);
    }
    if (t < tiles) {
      const i64 d = d0 + t * MR;
      const T* const a[1] = {pa + t * MR * k};
      reg acc[1][G * NR];
      for (int j = 0; j < G * NR; ++j) acc[0][j] = V::zero();
      accumulate_groups<1, G>(acc, a, b, k, 0, d);
      finish_forward<G>(acc[0], d > 0, a[0] + d * MR, at(d).p, c + t * MR, ldc);
    }
  }

  // The walk of trsm_kernel_LT on the slot and the register solves.
  static int walk_LT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_LT<E, MR, NR, false, left_solves>(m, n, k, pa, pb, c, ldc, offset);
  }

  static int kernel_LT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    if (m <= 0 || n <= 0) return 0;
    if (offset < 0) return walk_LT(m, n, k, pa, pb, c, ldc, offset);
    // The column groups do not depend on one another: each full group's
    // 16-row tiles here, its row tails (8, 4, 2, 1 after them, as the walk
    // orders them) and the 2- and 1-column groups by the walk.
    const i64 groups = n / NR, tiles = m / MR, done = tiles * MR;
    for (i64 g = 0; g < groups;) {
      const i64 take = groups - g >= 3 ? 3 : groups - g;
      T* b = pb + g * NR * k;
      T* cg = c + g * NR * ldc;
      if (take == 3)
        forward_groups<3>(tiles, k, offset, pa, b, cg, ldc);
      else if (take == 2)
        forward_groups<2>(tiles, k, offset, pa, b, cg, ldc);
      else
        forward_groups<1>(tiles, k, offset, pa, b, cg, ldc);
      if (done < m)
        walk_LT(m - done, take * NR, k, pa + done * k, b, cg + done, ldc, offset + done);
      g += take;
    }
    if (n % NR != 0)
      walk_LT(m, n % NR, k, pa, pb + groups * NR * k, c + groups * NR * ldc, ldc, offset);
    return 0;
  }

  static int kernel_LN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_LN<E, MR, NR, false, left_solves>(m, n, k, pa, pb, c, ldc, offset);
  }

  // ---- Right side: the RowBatch of trsm_kernel_RN / _RT -------------------

  struct rows {
    static constexpr bool enabled = true;

    // C tile t (rows 16 t ..) -= A tile t * B over `depth` steps for
    // `tiles` tiles whose A panels lie `stride` apart; B one 4-column panel.
    static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
      if (depth <= 0) return;
      i64 t = 0;
      for (; t + 6 <= tiles; t += 6) pass<6>(depth, a + t * stride, stride, b, c + t * MR, ldc);
      last<5>(tiles - t, depth, a + t * stride, stride, b, c + t * MR, ldc);
    }

    // tb: the 4 x 4 diagonal block (column i, depth i' at tb[i' 4 + i]); ta:
    // the tile's rows at the block's depths (row j, depth i' at
    // ta[i' 16 + j]), where the solution is written as well.
    template <bool Forward> static void solve(T* ta, const T* tb, T* c, i64 ldc) {
      reg v[NR];
      for (int j = 0; j < NR; ++j) v[j] = V::loadu(c + j * ldc);
      for (int s = 0; s < NR; ++s) {
        const int i = Forward ? s : NR - 1 - s;
        v[i] = V::mul(V::broadcast(tb + i * NR + i), v[i]);
        for (int l = Forward ? i + 1 : 0; l < (Forward ? NR : i); ++l)
          v[l] = V::fnma(v[i], V::broadcast(tb + i * NR + l), v[l]);
      }
      for (int j = 0; j < NR; ++j) {
        V::storeu(ta + j * MR, v[j]);
        V::storeu(c + j * ldc, v[j]);
      }
    }

   private:
    // The last pass, of `left` < 6 tiles.
    template <int RT>
    static void last(i64 left, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
      if constexpr (RT > 0) {
        if (left == RT)
          pass<RT>(depth, a, stride, b, c, ldc);
        else
          last<RT - 1>(left, depth, a, stride, b, c, ldc);
      }
    }

    template <int RT>
    __attribute__((noinline)) static void pass(i64 depth, const T* a, i64 stride, const T* b,
                                               T* c, i64 ldc) {
      const T* ap[RT];
      for (int t = 0; t < RT; ++t) ap[t] = a + t * stride;
      reg acc[RT][NR];
      for (int t = 0; t < RT; ++t)
        for (int j = 0; j < NR; ++j) acc[t][j] = V::zero();
      accumulate<RT>(acc, ap, b, 0, depth);
      const reg minus = V::set1(T(-1));
      for (int t = 0; t < RT; ++t)
        for (int j = 0; j < NR; ++j) {
          T* cc = c + t * MR + j * ldc;
          V::storeu(cc, V::fma(minus, acc[t][j], V::loadu(cc)));
        }
    }
  };

  static int kernel_RN(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_RN<E, MR, NR, false, no_fused_tile, E, rows>(m, n, k, pa, pb, c, ldc,
                                                                    offset);
  }
  static int kernel_RT(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 offset) {
    return trsm_kernel_RT<E, MR, NR, false, E, rows>(m, n, k, pa, pb, c, ldc, offset);
  }
};

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
