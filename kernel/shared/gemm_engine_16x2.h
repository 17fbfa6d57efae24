// The order of operations of the 16 x 2 double GEMM micro-kernel of the
// AVX-512 targets as a policy of the GEMM engine, for any backend: 16-row and
// 2-column panels, 12-column groups (six panels) read in place as one block,
// one fused multiply-add a step from +0.0, C := fma(alpha, sum, C). Split
// sums in the 12-column blocks only: 4-row tiles two partial sums over pairs
// of steps, 2- and 1-row tiles four over groups of four, combined
// (s0 + s1) + (s2 + s3), the k mod G rest fused into the combined sum.
#pragma once
#include <cstdint>
#include <utility>

#include "kernel/shared/gemm_engine.h"
#include "kernel/shared/trmm_right_16x2.h"

namespace TESMIRA_KNS {
namespace gemm_engine {

template <class Backend>
struct policy_16x2 {
  using V = Backend;
  static constexpr int MR = 16, NR = 2, group = 12, block = 12;
  static constexpr i64 expand_depth = 0;
  static constexpr bool fused = true, fused_update = true;
  static constexpr bool first_product(int, int, i64) { return false; }
  static constexpr int splits(int h, int w) {
    return w != block ? 1 : h == 4 ? 2 : h <= 2 ? 4 : 1;
  }
  static constexpr int split_group = 4;
  static constexpr int split_group_of(int h, int w) { return splits(h, w) == 2 ? 2 : 4; }
  static constexpr bool rest_after_combine = true;
  static constexpr int prefetch_a = 512;
};

// The GEMM kernel's column walk: 12-column groups while 12 or more columns
// remain, then one group of the remaining whole panels (10, 8, 6, 4 or 2
// columns), then the single column. Every group is read in place from its
// panels and walks all row tiles of A; its 16-row tiles are the wide tiles
// below, its row tails (8, 4, 2, 1) and the single column the engine's. The
// wide tiles give the results of the engine's tiles bit for bit: a plain
// fused chain from +0.0 per element (no 16-row tile splits its sums) and
// C := fma(alpha, sum, C); only the loop form and the prefetches are theirs.
template <class Backend>
struct walk_16x2 {
  using P = policy_16x2<Backend>;
  using E = engine<P>;
  using V = Backend;
  using T = typename V::elem;
  using R = typename V::reg;
  static_assert(P::MR == 2 * V::width && P::NR == 2, "16-row tiles of two vectors");

  // Speed only: the next group's packed B goes to the second-level cache one
  // line every four depth steps of every 16-row tile of the current group,
  // so that a whole group's panels (12 columns at a depth of 384: 576 lines)
  // are there after the 12 tiles of a 192-row block; C's lines of a tile
  // are asked for ahead of the end of its depth loop. A, read in order, is
  // left to the processor's own prefetching (asking for it as well measured
  // no faster).
  struct prefetch_cursor {
    const char* at;
    const char* end;
    __attribute__((always_inline)) void next() {
      if (at < end) {
        __builtin_prefetch(at, 0, 2);
        at += 64;
      }
    }
  };

  // Speed only: the C lines of a tile that follows (RT 16-row tiles by W
  // columns at `at`, `ldc` elements a column; c_lead says how far on) go
  // to the second-level cache two lines a pass of the current tile's depth
  // loop (more at a short depth), so that a C from memory is on its way a
  // whole tile ahead or more (at a depth of 128 the last W
  // passes, where the tile's own lines are asked for, are too short a time
  // for memory's latency). Each column's lines are those its RT x 16
  // elements touch, wherever the column starts.
  struct c_cursor {
    const char* col = nullptr;  // the column whose lines are being asked for
    const char* line = nullptr;
    const char* col_end = nullptr;
    i64 ld_bytes = 0;
    int cols_left = 0;
    int span = 0;  // bytes of one column's part
    c_cursor() = default;
    c_cursor(const T* at, i64 ldc, int rt, int w)
        : col(reinterpret_cast<const char*>(at)), ld_bytes(ldc * i64(sizeof(T))),
          cols_left(at != nullptr ? w : 0), span(rt * 16 * int(sizeof(T))) {
      if (cols_left > 0) start_column();
    }
    __attribute__((always_inline)) void start_column() {
      line = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(col) &
                                           ~std::uintptr_t(63));
      col_end = col + span;
    }
    __attribute__((always_inline)) void next() {
      if (cols_left <= 0) return;
      __builtin_prefetch(line, 0, 2);
      line += 64;
      if (line >= col_end) {
        col += ld_bytes;
        if (--cols_left > 0) start_column();
      }
    }
  };

  // RT 16-row tiles stacked (RT 16 rows) by W = 2q columns from q panels,
  // row tile r's A panel 16 k elements after the one before. The depth runs
  // in passes of four steps written out (one step a loop pass costs a taken
  // branch every W multiply-adds: 0.91 of the speed of four a pass at W =
  // 12), first the passes that ask for nothing but the next group's B line,
  // then the last W passes, which ask for C's columns as well, then the k
  // mod 4 rest. The 24 sums of W = 12 (or W = 6 over two tiles) fit the
  // registers (with A's vectors and the broadcast values) only with the
  // whole function as one allocation region: SKYLAKEX_OPTIMIZE_dgemm_kernel
  // (kernel/SKYLAKEX/units.h). Over: C := alpha * sum, C not read (the left TRMM
  // tiles). Each element's sum is the same chain whatever RT is. A pair of
  // tiles over windows that differ (the left TRMM's): the first tile alone
  // takes the `lead` steps before the k common ones, the second alone the
  // `tail` steps after them, each in its own depth order; tile_step is then
  // the distance of the two tiles' A at the same depth.
  template <int W, int RT = 1, bool Over = false>
  __attribute__((always_inline)) static void tile16(i64 k, T alpha, const T* a,
                                                    const b_source<T, W / 2, 2, 2>& b, T* c,
                                                    i64 ldc, prefetch_cursor& next_b,
                                                    i64 lead = 0, i64 tail = 0,
                                                    i64 tile_step = -1,
                                                    const T* c_next = nullptr) {
    constexpr int NA = 2 * RT;
    if (tile_step < 0) tile_step = 16 * k;
    R acc[W][NA];
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) acc[j][u] = V::zero();
    // One step: A at ap (and a tile step on), B at element o of every panel.
    // (One tile's step is written with its two A vectors by name: as the
    // loop over them, GCC 12 kept one of W = 12's values on the stack.)
    auto step = [&](const T* ap, i64 o) __attribute__((always_inline)) {
      if constexpr (RT == 1) {
        const R a0 = V::loadu(ap), a1 = V::loadu(ap + 8);
        for (int j = 0; j < W; ++j) {
          const R bj = V::broadcast(b.q[j / 2] + o + j % 2);
          acc[j][0] = V::fma(a0, bj, acc[j][0]);
          acc[j][1] = V::fma(a1, bj, acc[j][1]);
        }
      } else {
        R av[NA];
        for (int r = 0; r < RT; ++r) {
          av[2 * r] = V::loadu(ap + r * tile_step);
          av[2 * r + 1] = V::loadu(ap + r * tile_step + 8);
        }
        for (int j = 0; j < W; ++j) {
          const R bj = V::broadcast(b.q[j / 2] + o + j % 2);
          for (int u = 0; u < NA; ++u) acc[j][u] = V::fma(av[u], bj, acc[j][u]);
        }
      }
    };
    auto pass = [&](const T* ap, i64 o) __attribute__((always_inline)) {
      step(ap, o);
      step(ap + 16, o + 2);
      step(ap + 32, o + 4);
      step(ap + 48, o + 6);
    };
    auto ask_c = [&](T* cc) __attribute__((always_inline)) {
      for (int r = 0; r < RT; ++r) {
        __builtin_prefetch(cc + 16 * r, 1, 3);
        __builtin_prefetch(cc + 16 * r + 15, 1, 3);
      }
    };
    // One step of tile r alone.
    auto step_one = [&](int r, const T* ap, i64 o) __attribute__((always_inline)) {
      const R a0 = V::loadu(ap + r * tile_step), a1 = V::loadu(ap + r * tile_step + 8);
      for (int j = 0; j < W; ++j) {
        const R bj = V::broadcast(b.q[j / 2] + o + j % 2);
        acc[j][2 * r] = V::fma(a0, bj, acc[j][2 * r]);
        acc[j][2 * r + 1] = V::fma(a1, bj, acc[j][2 * r + 1]);
      }
    };
    if constexpr (RT == 2)
      for (i64 s = -lead; s < 0; ++s) step_one(0, a + 16 * s, 2 * s);
    // C's lines in the last W passes (or at once for a short depth), one
    // column a pass.
    const i64 passes = k / 4, c_from = passes > W ? passes - W : 0;
    const T* ap = a;
    i64 o = 0;
    c_cursor next_c(c_next, ldc, RT, W);
    // Two lines a pass while the passes before the last W have room for
    // all of them (W columns of 2 RT or 2 RT + 1 lines), more at a short
    // depth.
    constexpr int c_lines = W * (2 * RT + 1);
    const int per_pass =
        2 * c_from >= c_lines ? 2 : int((c_lines + c_from - 1) / (c_from > 0 ? c_from : 1));
    for (i64 g = 0; g < c_from; ++g, ap += 64, o += 8) {
      next_b.next();
      for (int x = 0; x < per_pass; ++x) next_c.next();
      pass(ap, o);
    }
    T* cc = c;
    for (i64 g = c_from; g < passes; ++g, ap += 64, o += 8, cc += ldc) {
      next_b.next();
      ask_c(cc);
      pass(ap, o);
    }
    if (passes <= W)
      for (int j = int(passes); j < W; ++j) ask_c(c + j * ldc);
    for (i64 kk = passes * 4; kk < k; ++kk, ap += 16, o += 2) step(ap, o);
    if constexpr (RT == 2)
      for (i64 s = 0; s < tail; ++s, ap += 16, o += 2) step_one(1, ap, o);
    const R va = V::set1(alpha);
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) {
        T* cj = c + j * ldc + 8 * u;
        if constexpr (Over)
          V::storeu(cj, V::mul(va, acc[j][u]));
        else
          V::storeu(cj, V::fma(va, acc[j][u], V::loadu(cj)));
      }
  }

  // Rows from a pair of 16-row tiles to the pair whose C it asks for: the
  // next pair from a depth of 96, else 192 / k pairs on (at most four), so
  // that the lines are asked for some 192 depth steps of a pair (about
  // 2,000 cycles) before they are read; a pair of 64 steps or fewer ends
  // before the next pair's lines come from memory (one thread, 3000 x 3000
  // x 64: 67 -> 87 GFLOPS; 2000 x 2000 x 32: 54 -> 69, same run). The last
  // pairs of a part ask for the pairs as far into the part after it.
  static i64 c_lead(i64 k) {
    const i64 ahead = 192 / k;
    return 32 * (ahead < 1 ? 1 : ahead > 4 ? 4 : ahead);
  }

  // One group of W columns over all rows, its panels `stride` elements
  // apart (2k in a packed block).
  // The C of the first pairs of 16-row tiles after a group (`after`: the
  // next group's first column, or none) is asked for by its last tiles.
  template <int W>
  __attribute__((noinline)) static void group(i64 m, i64 k, T alpha, const T* pa, const T* pb,
                                              i64 stride, T* c, i64 ldc,
                                              prefetch_cursor next_b, const T* after = nullptr) {
    b_source<T, W / 2, 2, 2> b{};
    for (int v = 0; v < W / 2; ++v) b.q[v] = pb + v * stride;
    i64 i = 0;
    // Up to six columns, two 16-row tiles at once (24 sums at W = 6: a 16 x
    // 6 tile alone loads two A vectors and six B values for 12 products and
    // ran at 0.79 of the 16 x 12 tile's speed).
    const i64 lead = c_lead(k);
    if constexpr (W <= 6) {
      const i64 pairs = m / 32 * 32;
      for (; i + 32 <= m; i += 32)
        tile16<W, 2>(k, alpha, pa + i * k, b, c + i, ldc, next_b, 0, 0, -1,
                     i + 32 + lead <= pairs ? c + i + lead
                     : after != nullptr && i + lead - pairs < pairs ? after + (i + lead - pairs)
                                                                    : nullptr);
    }
    // Wider groups take their pairs of 16-row tiles in parts of six
    // columns and a last part of four (12: 6 + 6, 10: 6 + 4, 8: 4 + 4).
    if constexpr (W > 6) {
      const i64 pairs = m / 32 * 32;
      // A part's last pair asks for the first pair of the part after it.
      auto part = [&]<int H>(int from, const T* then) __attribute__((always_inline)) {
        b_source<T, H / 2, 2, 2> bh{};
        for (int v = 0; v < H / 2; ++v) bh.q[v] = b.q[from / 2 + v];
        T* cp = c + from * ldc;
        for (i64 r = 0; r < pairs; r += 32)
          tile16<H, 2>(k, alpha, pa + r * k, bh, cp + r, ldc, next_b, 0, 0, -1,
                       r + lead < pairs ? cp + r + lead
                       : then != nullptr && r + lead - pairs < pairs ? then + (r + lead - pairs)
                                                                     : nullptr);
      };
      const T* then = pairs < m ? nullptr : after;
      if constexpr (W == 8) {
        part.template operator()<4>(0, c + 4 * ldc);
        part.template operator()<4>(4, then);
      } else {
        part.template operator()<6>(0, c + 6 * ldc);
        part.template operator()<W - 6>(6, then);
      }
      i = pairs;
    }
    for (; i + 16 <= m; i += 16) tile16<W>(k, alpha, pa + i * k, b, c + i, ldc, next_b);
    if (i < m) E::template rows<W, 8>(m - i, k, alpha, pa + i * k, b, c + i, ldc);
  }

  // The rows of a W-column block of a left TRMM (A the triangle, row r
  // meeting the diagonal at step r + d): each 16-row tile from r takes the
  // window [r + d, K) when Upper, else [0, r + 16 + d), clamped to [0, K),
  // through the wide tile, C := alpha * sum; the row tails are the
  // engine's. The engine's own 16-row tiles over the same windows give the
  // same sums (no 16-row tile splits its sums); its loop runs one step a
  // pass.
  template <bool Upper, int W>
  __attribute__((noinline)) static void trmm_rows(i64 m, i64 K, i64 d, T alpha, const T* pa,
                                                  const b_source<T, W / 2, 2, 2>& b, T* c,
                                                  i64 ldc) {
    prefetch_cursor none{nullptr, nullptr};
    auto window = [&](i64 r, i64& lo, i64& hi) {
      lo = Upper ? r + d : 0, hi = Upper ? K : r + 16 + d;
      E::clamp(K, lo, hi);
    };
    // Pairs of 16-row tiles over six columns (a 12-column block in two
    // halves), as in group: tile r over [lo0, hi0), tile r + 16 over [lo1,
    // hi1), lo0 <= lo1 <= hi0 <= hi1 (the second's window starts or ends 16
    // steps later), the steps they share together.
    const i64 pairs = W % 6 == 0 || W < 6 ? m / 32 * 32 : 0;
    for (i64 r = 0; r < pairs; r += 32) {
      i64 lo0, hi0, lo1, hi1;
      window(r, lo0, hi0);
      window(r + 16, lo1, hi1);
      if (lo1 < lo0 || lo1 > hi0 || hi1 < hi0) {
        for (i64 t = r; t < r + 32; t += 16) {
          i64 lo, hi;
          window(t, lo, hi);
          tile16<W, 1, true>(hi - lo, alpha, pa + t * K + lo * 16, E::shifted(b, lo), c + t,
                             ldc, none);
        }
        continue;
      }
      const T* ar = pa + r * K + lo1 * 16;
      constexpr int H = W < 6 ? W : 6;
      for (int h = 0; h < W / H; ++h) {
        b_source<T, H / 2, 2, 2> bh{};
        for (int v = 0; v < H / 2; ++v) bh.q[v] = b.q[H / 2 * h + v] + lo1 * 2;
        tile16<H, 2, true>(hi0 - lo1, alpha, ar, bh, c + r + H * h * ldc, ldc, none, lo1 - lo0,
                           hi1 - hi0, 16 * K);
      }
    }
    i64 i = pairs;
    for (; i + 16 <= m; i += 16) {
      i64 lo, hi;
      window(i, lo, hi);
      tile16<W, 1, true>(hi - lo, alpha, pa + i * K + lo * 16, E::shifted(b, lo), c + i, ldc,
                         none);
    }
    if (i < m) E::template rows_left<Upper, W, 8>(m, K, d, alpha, pa, b, c, ldc, i);
  }

  // The columns after the 12-column groups (fewer than 12): one group of
  // their whole panels, then the single column.
  static void rest(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, i64 stride, T* c,
                   i64 ldc, prefetch_cursor next_b) {
    switch (n / 2) {
      case 5: group<10>(m, k, alpha, pa, pb, stride, c, ldc, next_b); break;
      case 4: group<8>(m, k, alpha, pa, pb, stride, c, ldc, next_b); break;
      case 3: group<6>(m, k, alpha, pa, pb, stride, c, ldc, next_b); break;
      case 2: group<4>(m, k, alpha, pa, pb, stride, c, ldc, next_b); break;
      case 1: group<2>(m, k, alpha, pa, pb, stride, c, ldc, next_b); break;
      default: break;
    }
    if (n & 1) E::template panel<1>(m, k, alpha, pa, pb + n / 2 * stride, c + (n - 1) * ldc, ldc);
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (m <= 0 || n <= 0 || k <= 0) return 0;
    const char* const b_end = reinterpret_cast<const char*>(pb + n * k);
    auto cursor = [&](i64 j) {
      return prefetch_cursor{reinterpret_cast<const char*>(pb + j * k), b_end};
    };
    i64 j = 0;
    for (; j + 12 <= n; j += 12)
      group<12>(m, k, alpha, pa, pb + j * k, 2 * k, c + j * ldc, ldc, cursor(j + 12),
                j + 14 <= n ? c + (j + 12) * ldc : nullptr);
    rest(m, n - j, k, alpha, pa, pb + j * k, 2 * k, c + j * ldc, ldc, cursor(n));
    return 0;
  }

  // C(0..m-1, 0..n-1) += alpha * PA * PB for n < 12 columns whose 2-column
  // panels (and last single column) lie `stride` elements apart rather than
  // 2k: the columns of several panels of a wider packed block, each panel
  // read at the same k steps from the given start. The results are those of
  // one kernel call per panel, as no group below 12 columns splits its sums.
  static void panels(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, i64 stride, T* c,
                     i64 ldc) {
    if (m <= 0 || n <= 0 || k <= 0) return;
    const char* none = reinterpret_cast<const char*>(pb);
    rest(m, n, k, alpha, pa, pb, stride, c, ldc, prefetch_cursor{none, none});
  }
};

// The right TRSM kernels' work on a column group of two (kernel/shared/
// trsm_kernel.h, RowBatch): the GEMM update of every full 16-row tile of the
// group at once, four tiles a pass (16 accumulators, where one 16 x 2 tile a
// slot call keeps four and waits on their latency), each element the plain
// fused chain from +0.0 and C := fma(-1, sum, C) that the slot's 16-row
// tiles give; and the solve of a full 16 x 2 tile in registers, each
// column's x = r * c a rounded product and the later column's update one
// fused multiply-add, as tri_solve::right with real_elem_fma.
template <class Backend>
struct trsm_rows_16x2 {
  using T = typename Backend::elem;
  using reg = typename Backend::reg;
  static constexpr bool enabled = true;
  static constexpr int MR = 16, NR = 2, W = Backend::width;
  static_assert(MR == 2 * W, "16-row tiles of two vectors");

  // C tile t (rows 16 t..) -= A tile t * B over `depth` steps, for `tiles`
  // tiles whose A panels lie `stride` elements apart; B one 2-column panel.
  static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    if (depth <= 0) return;
    i64 t = 0;
    for (; t + 4 <= tiles; t += 4) pass<4>(depth, a + t * stride, stride, b, c + t * MR, ldc);
    switch (tiles - t) {
      case 3: pass<3>(depth, a + t * stride, stride, b, c + t * MR, ldc); break;
      case 2: pass<2>(depth, a + t * stride, stride, b, c + t * MR, ldc); break;
      case 1: pass<1>(depth, a + t * stride, stride, b, c + t * MR, ldc); break;
      default: break;
    }
  }

  // tb: the 2 x 2 diagonal block (column i, depth i' at tb[i' 2 + i]); ta:
  // the tile's rows in the A panel at the block's depths (row j, depth i'
  // at ta[i' 16 + j]), where the solution is written as well.
  template <bool Forward> static void solve(T* ta, const T* tb, T* c, i64 ldc) {
    constexpr int first = Forward ? 0 : 1, second = 1 - first;
    reg x0[2], x1[2];
    for (int r = 0; r < 2; ++r) {
      x0[r] = Backend::loadu(c + first * ldc + r * W);
      x1[r] = Backend::loadu(c + second * ldc + r * W);
    }
    const reg r0 = Backend::broadcast(tb + first * NR + first);
    const reg t01 = Backend::broadcast(tb + first * NR + second);
    const reg r1 = Backend::broadcast(tb + second * NR + second);
    for (int r = 0; r < 2; ++r) {
      x0[r] = Backend::mul(r0, x0[r]);
      x1[r] = Backend::fnma(x0[r], t01, x1[r]);
      x1[r] = Backend::mul(r1, x1[r]);
    }
    for (int r = 0; r < 2; ++r) {
      Backend::storeu(ta + first * MR + r * W, x0[r]);
      Backend::storeu(c + first * ldc + r * W, x0[r]);
      Backend::storeu(ta + second * MR + r * W, x1[r]);
      Backend::storeu(c + second * ldc + r * W, x1[r]);
    }
  }

 private:
  template <int RT>
  __attribute__((noinline)) static void pass(i64 depth, const T* a, i64 stride, const T* b, T* c,
                                             i64 ldc) {
    reg acc[RT][NR][2];
    for (int t = 0; t < RT; ++t)
      for (int j = 0; j < NR; ++j) acc[t][j][0] = acc[t][j][1] = Backend::zero();
    for (i64 kk = 0; kk < depth; ++kk) {
      const reg b0 = Backend::broadcast(b + kk * NR), b1 = Backend::broadcast(b + kk * NR + 1);
      for (int t = 0; t < RT; ++t) {
        const T* at = a + t * stride + kk * MR;
        // Each tile's A lines eight steps ahead: the four tiles' panels come
        // from the second-level cache for every two columns (1.08-1.15x for
        // the RT kernel's updates, against 1.12 at 16 steps).
        __builtin_prefetch(at + 8 * MR, 0, 3);
        __builtin_prefetch(at + 8 * MR + W, 0, 3);
        const reg a0 = Backend::loadu(at), a1 = Backend::loadu(at + W);
        acc[t][0][0] = Backend::fma(a0, b0, acc[t][0][0]);
        acc[t][0][1] = Backend::fma(a1, b0, acc[t][0][1]);
        acc[t][1][0] = Backend::fma(a0, b1, acc[t][1][0]);
        acc[t][1][1] = Backend::fma(a1, b1, acc[t][1][1]);
      }
    }
    const reg minus = Backend::set1(T(-1));
    for (int t = 0; t < RT; ++t)
      for (int j = 0; j < NR; ++j) {
        T* cc = c + t * MR + j * ldc;
        Backend::storeu(cc, Backend::fma(minus, acc[t][j][0], Backend::loadu(cc)));
        Backend::storeu(cc + W, Backend::fma(minus, acc[t][j][1], Backend::loadu(cc + W)));
      }
  }
};

template <class Backend>
int gemm_16x2(i64 m, i64 n, i64 k, typename Backend::elem alpha,
              const typename Backend::elem* pa, const typename Backend::elem* pb,
              typename Backend::elem* c, i64 ldc) {
  return walk_16x2<Backend>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

// The TRMM micro-kernels: the same tiles over triangular windows of the
// depth, C overwritten with alpha times the product (Left: A is the
// triangle; Upper: it is upper in the packed frame). Left: the windows
// follow the rows, so the columns go as in the GEMM kernel: 12-column
// blocks, then one block of the whole panels left (each of its tiles a
// plain chain over its window, as the panels alone would give), then the
// single column. Right: the engine's walk, each panel its own window.
template <class Backend, bool Left, bool Upper>
int trmm_16x2(i64 m, i64 n, i64 k, typename Backend::elem alpha,
              typename Backend::elem* pa, typename Backend::elem* pb,
              typename Backend::elem* c, i64 ldc, i64 diag_offset) {
  using E = engine<policy_16x2<Backend>>;
  using T = typename Backend::elem;
  if constexpr (!Left) {
    // The 16-row tiles of the column pairs several pairs at once, then the
    // engine's row tails of the pairs and the single last column.
    if (m <= 0 || n <= 0) return 0;
    const i64 m16 = m / 16 * 16, n2 = n & ~i64(1);
    if (m16 > 0 && n2 > 0)
      trmm_right_16x2<Backend>::template run<Upper>(m16, n2, k, diag_offset, alpha, pa, pb, c,
                                                    ldc);
    E::template trmm<Left, Upper>(m, n2, k, alpha, pa, pb, c, ldc, diag_offset, m16);
    if (n2 < n)
      E::template trmm<Left, Upper>(m, 1, k, alpha, pa, pb + n2 * k, c + n2 * ldc, ldc,
                                    diag_offset - n2);
    return 0;
  } else {
    if (m <= 0 || n <= 0) return 0;
    auto block = [&]<int W>(i64 j) {
      b_source<T, W / 2, 2, 2> b{};
      for (int v = 0; v < W / 2; ++v) b.q[v] = pb + (j + 2 * v) * k;
      walk_16x2<Backend>::template trmm_rows<Upper, W>(m, k, diag_offset, alpha, pa, b,
                                                        c + j * ldc, ldc);
    };
    i64 j = 0;
    for (; j + 12 <= n; j += 12) block.template operator()<12>(j);
    switch ((n - j) / 2) {
      case 5: block.template operator()<10>(j); break;
      case 4: block.template operator()<8>(j); break;
      case 3: block.template operator()<6>(j); break;
      case 2: block.template operator()<4>(j); break;
      case 1: block.template operator()<2>(j); break;
      default: break;
    }
    j = n & ~i64(1);
    if (j < n)
      E::template rows_left<Upper, 1>(m, k, diag_offset, alpha, pa,
                                      b_source<T, 1, 1, 1>{{pb + j * k}}, c + j * ldc, ldc);
    return 0;
  }
}

}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
