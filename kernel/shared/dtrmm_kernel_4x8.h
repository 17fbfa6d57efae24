// The four double-precision TRMM kernels of the AVX2/FMA3 targets (HASWELL
// and ZEN): C := alpha * (packed A * packed B)
// over the depths where a tile's rows (left kernels) or columns (right
// kernels) of the triangle can be non-zero. C is overwritten, never read.
//
//   kernel  triangle     depths of a tile, d its diagonal position
//   LN      A, upper     d ... k-1          (d = diag_offset + i0)
//   LT      A, lower     0 ... d+h-1
//   RN      B, upper     0 ... d+w-1        (d = j0 - diag_offset)
//   RT      B, lower     d ... k-1
//
// Inside the tile's diagonal step each row (column) of the triangle starts
// or ends at its own depth. The sum of an element takes exactly the depths
// where its row (column) of the triangle can be non-zero: the zeros that the
// copies store opposite the diagonal are not multiplied in, so an infinity
// or NaN of the other operand reaches only the elements that the triangle
// really multiplies with it. (For finite data, leaving out a zero product
// never changes a sum.)
//
// Every element sums in increasing depth from +0. Full 4 x 8 tiles run in
// registers with one fused multiply-add per product (on the left three full
// panels at a time as 4 x 12 tiles with B's columns as vectors, the other
// panels three tiles down the panel at a time where their diagonals lie
// inside the depths; on the right three tiles down the panel); every other
// tile rounds each product and each addition. alpha multiplies the
// finished sums.
#pragma once
#include <cstdint>

#include "kernel/shared/copy_area.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace dtrmm_4x8_detail {

using i64 = std::int64_t;
using V = simd::avx2<double>;
using reg = V::reg;

inline i64 clamp(i64 v, i64 k) { return v < 0 ? 0 : (v > k ? k : v); }

// Depths [lo, hi) that each row (lo_r/hi_r, h entries) and each column
// (lo_c/hi_c, w entries) of a tile may use; an element uses the overlap of
// its row's and its column's ranges.
struct tile_ranges {
  i64 lo_r[4], hi_r[4], lo_c[8], hi_c[8];
};

// R tiles of 4 rows (their panels a_stride apart) times the CW columns of
// the 8-column panel from column c0, over the depths [k0, k1), a and b at
// depth 0 of the panels: acc[r][q] is column c0 + q of row tile r, summing
// A's 4-row vector times column c0 + q of B broadcast, so C's columns come
// out as they are stored. Only the triangle's side has ranges of its own
// (rows on the left, columns on the right; the other side's are all of
// 0 .. k), so on the right every row tile shares the column ranges, and a
// boundary depth keeps the old sum where that row (column) is outside its
// range. The right kernels run three row tiles on 4 columns at a time: 12
// independent sums, where 8 leave the multiply-add pipes waiting on each
// sum's previous step.
//
// Fused false gives the rounded-product order of the edge tiles (each
// product rounded, then added), and BW is the width of B's panel (8, or the
// narrower panels of the column tails).
template <bool Left, int R, int CW, bool Fused = true, int BW = 8>
inline void dtrmm_block(const tile_ranges& rg, int c0, i64 k0, i64 k1, double alpha,
                        const double* a, i64 a_stride, const double* b, double* c,
                        i64 ldc) {
  static_assert(!Left || R == 1, "left tiles have row ranges of their own");
  reg acc[R][CW];
  for (int r = 0; r < R; ++r)
    for (int q = 0; q < CW; ++q) acc[r][q] = V::zero();
  // Depths where every element is active, and where any is.
  constexpr int E = Left ? 4 : CW;
  const i64* elo = Left ? rg.lo_r : rg.lo_c + c0;
  const i64* ehi = Left ? rg.hi_r : rg.hi_c + c0;
  i64 full_lo = k0, full_hi = k1, any_lo = k1, any_hi = k0;
  for (int e = 0; e < E; ++e) {
    full_lo = elo[e] > full_lo ? elo[e] : full_lo;
    full_hi = ehi[e] < full_hi ? ehi[e] : full_hi;
    any_lo = elo[e] < any_lo ? elo[e] : any_lo;
    any_hi = ehi[e] > any_hi ? ehi[e] : any_hi;
  }
  k0 = any_lo > k0 ? any_lo : k0;
  k1 = any_hi < k1 ? any_hi : k1;
  if (k1 < k0) k1 = k0;
  if (full_lo < k0) full_lo = k0;
  if (full_hi > k1) full_hi = k1;
  if (full_hi < full_lo) full_lo = full_hi = k1;  // every depth masked
  const double* bc = b + c0;
  // The left kernels' row ranges as lanes.
  alignas(32) double lo[4] = {}, hi[4] = {};
  if (Left && (full_lo > k0 || full_hi < k1))
    for (int e = 0; e < 4; ++e) lo[e] = double(elo[e]), hi[e] = double(ehi[e]);
  auto masked = [&](i64 kk) __attribute__((always_inline)) {
    reg av[R];
    for (int r = 0; r < R; ++r) av[r] = V::loadu(a + r * a_stride + kk * 4);
    if constexpr (Left) {
      // The lanes (rows) that hold depth kk.
      const reg kv = V::set1(double(kk));
      const reg on = V::and_(V::cmp_ge(kv, V::load(lo)), V::cmp_lt(kv, V::load(hi)));
      for (int q = 0; q < CW; ++q) {
        const reg bq = V::broadcast(bc + kk * BW + q);
        acc[0][q] = V::blendv(acc[0][q], simd::madd<V, Fused>(av[0], bq, acc[0][q]), on);
      }
    } else {
      for (int q = 0; q < CW; ++q) {
        if (kk < elo[q] || kk >= ehi[q]) continue;
        const reg bq = V::broadcast(bc + kk * BW + q);
        for (int r = 0; r < R; ++r) acc[r][q] = simd::madd<V, Fused>(av[r], bq, acc[r][q]);
      }
    }
  };
  for (i64 kk = k0; kk < full_lo; ++kk) masked(kk);
#pragma GCC unroll 2
  for (i64 kk = full_lo; kk < full_hi; ++kk) {
    reg av[R];
    for (int r = 0; r < R; ++r) av[r] = V::loadu(a + r * a_stride + kk * 4);
    for (int q = 0; q < CW; ++q) {
      const reg bq = V::broadcast(bc + kk * BW + q);
      for (int r = 0; r < R; ++r) acc[r][q] = simd::madd<V, Fused>(av[r], bq, acc[r][q]);
    }
  }
  for (i64 kk = full_hi; kk < k1; ++kk) masked(kk);

  const reg va = V::set1(alpha);
  for (int r = 0; r < R; ++r)
    for (int q = 0; q < CW; ++q)
      V::storeu(c + 4 * r + (c0 + q) * ldc, V::mul(acc[r][q], va));
}

// The left kernels' 12-sum tile: three 4-row tiles (panels a_stride apart)
// times 4 columns of the 8-column panel from column C0, the tiles' diagonals
// at depths d, d + 4 and d + 8, all inside [0, k). Row t of tile r sums the
// depths from d + 4r + t to the end (LN) or from the start to it (LT), so
// each tile's row ranges differ only over the four depths of its own
// diagonal, where the rows that hold a depth form a fixed lane pattern: a
// blend by that pattern keeps the old sum in the others, with no mask
// registers. Each element's products and their order are those of the
// single-tile block; only the order in which the tiles' steps interleave
// differs, which no sum sees.
//
// A blend takes a register beside its multiply-add's, so a step that blends
// one tile runs alone: at depth d + 4r + j the diagonal's tile first, then
// the other tiles that hold that depth. Each phase reads B through a pointer
// of its own that the compiler cannot merge with another phase's, so B's
// elements are not read once for two phases and held in registers between
// them (which would spill the sums).
template <int M>
__attribute__((always_inline)) inline reg left_group_fma(reg acc, reg av, reg bq) {
  if constexpr (M == 0xF)
    return V::fma(av, bq, acc);
  else
    return V::blend<M>(acc, V::fma(av, bq, acc));
}

#define TT_LG_PHASE_B                                                               \
  [b]() __attribute__((always_inline)) {                                            \
    const double* p = b + C0;                                                       \
    asm("" : "+r"(p));                                                              \
    return p;                                                                       \
  }
// Depth KK of tile R by lane pattern M.
#define TT_LG_ONE(R, M, KK, BP)                                                     \
  {                                                                                 \
    const reg av = V::loadu(a + (R) * a_stride + (KK) * 4);                         \
    _Pragma("GCC unroll 4") for (int q = 0; q < 4; ++q)                             \
      acc[R][q] = left_group_fma<M>(acc[R][q], av, V::broadcast(BP + (KK) * 8 + q)); \
  }
// Depth KK of tiles R0 and R1, every row.
#define TT_LG_TWO(R0, R1, KK, BP)                                                   \
  {                                                                                 \
    const reg a0 = V::loadu(a + (R0) * a_stride + (KK) * 4),                        \
              a1 = V::loadu(a + (R1) * a_stride + (KK) * 4);                        \
    _Pragma("GCC unroll 4") for (int q = 0; q < 4; ++q) {                           \
      const reg bq = V::broadcast(BP + (KK) * 8 + q);                               \
      acc[R0][q] = V::fma(a0, bq, acc[R0][q]);                                      \
      acc[R1][q] = V::fma(a1, bq, acc[R1][q]);                                      \
    }                                                                               \
  }
// Every row of the three tiles over the depths [K0, K1).
#define TT_LG_ALL(K0, K1, BP)                                                       \
  _Pragma("GCC unroll 2") for (i64 kk = (K0); kk < (K1); ++kk) {                    \
    const reg a0 = V::loadu(a + kk * 4), a1 = V::loadu(a + a_stride + kk * 4),      \
              a2 = V::loadu(a + 2 * a_stride + kk * 4);                             \
    _Pragma("GCC unroll 4") for (int q = 0; q < 4; ++q) {                           \
      const reg bq = V::broadcast(BP + kk * 8 + q);                                 \
      acc[0][q] = V::fma(a0, bq, acc[0][q]);                                        \
      acc[1][q] = V::fma(a1, bq, acc[1][q]);                                        \
      acc[2][q] = V::fma(a2, bq, acc[2][q]);                                        \
    }                                                                               \
  }
// Tile R's diagonal: at depth d + 4R + j the rows t <= j hold it from the
// diagonal on (LN), the rows t >= j up to it (LT).
#define TT_LG_DIAG(R)                                                               \
  {                                                                                 \
    const double* bp = phase_b();                                                   \
    if constexpr (FromStart) {                                                      \
      TT_LG_ONE(R, 0xF, d + 4 * (R), bp) TT_LG_ONE(R, 0xE, d + 4 * (R) + 1, bp)     \
      TT_LG_ONE(R, 0xC, d + 4 * (R) + 2, bp) TT_LG_ONE(R, 0x8, d + 4 * (R) + 3, bp) \
    } else {                                                                        \
      TT_LG_ONE(R, 0x1, d + 4 * (R), bp) TT_LG_ONE(R, 0x3, d + 4 * (R) + 1, bp)     \
      TT_LG_ONE(R, 0x7, d + 4 * (R) + 2, bp) TT_LG_ONE(R, 0xF, d + 4 * (R) + 3, bp) \
    }                                                                               \
  }

// The LN group's depths up to d + 12, the three diagonals and the earlier
// tiles through them, into `out`. Out of line: the sums then enter the
// main loop from memory, and the compiler allocates that loop's registers
// on its own (run inline, the head's higher register needs spilled the sums
// through the loop).
template <int C0>
__attribute__((noinline)) void dtrmm_left_group_head(i64 d, const double* a, i64 a_stride,
                                                     const double* b, reg (&out)[3][4]) {
  constexpr bool FromStart = false;
  reg acc[3][4];
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 4; ++q) acc[r][q] = V::zero();
  auto phase_b = TT_LG_PHASE_B;
  TT_LG_DIAG(0)
  TT_LG_DIAG(1)
  {
    const double* bp = phase_b();
    TT_LG_ONE(0, 0xF, d + 4, bp) TT_LG_ONE(0, 0xF, d + 5, bp)
    TT_LG_ONE(0, 0xF, d + 6, bp) TT_LG_ONE(0, 0xF, d + 7, bp)
  }
  TT_LG_DIAG(2)
  {
    const double* bp = phase_b();
    TT_LG_TWO(0, 1, d + 8, bp) TT_LG_TWO(0, 1, d + 9, bp)
    TT_LG_TWO(0, 1, d + 10, bp) TT_LG_TWO(0, 1, d + 11, bp)
  }
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 4; ++q) out[r][q] = acc[r][q];
}

template <bool FromStart, int C0>
inline void dtrmm_left_group(i64 d, i64 k, double alpha, const double* a, i64 a_stride,
                             const double* b, double* c, i64 ldc) {
  reg acc[3][4];
  auto phase_b = TT_LG_PHASE_B;
  if constexpr (FromStart) {
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 4; ++q) acc[r][q] = V::zero();
    // The tiles end at their diagonals: all three up to tile 0's, then
    // each diagonal with the later tiles stepping through it.
    {
      const double* bp = phase_b();
      TT_LG_ALL(0, d, bp)
    }
    TT_LG_DIAG(0)
    {
      const double* bp = phase_b();
      TT_LG_TWO(1, 2, d, bp) TT_LG_TWO(1, 2, d + 1, bp)
      TT_LG_TWO(1, 2, d + 2, bp) TT_LG_TWO(1, 2, d + 3, bp)
    }
    TT_LG_DIAG(1)
    {
      const double* bp = phase_b();
      TT_LG_ONE(2, 0xF, d + 4, bp) TT_LG_ONE(2, 0xF, d + 5, bp)
      TT_LG_ONE(2, 0xF, d + 6, bp) TT_LG_ONE(2, 0xF, d + 7, bp)
    }
    TT_LG_DIAG(2)
  } else {
    // The tiles start at their diagonals: the head, then all three to the
    // end.
    reg head[3][4];
    dtrmm_left_group_head<C0>(d, a, a_stride, b, head);
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 4; ++q) acc[r][q] = head[r][q];
    const double* bp = phase_b();
    TT_LG_ALL(d + 12, k, bp)
  }
  const reg va = V::set1(alpha);
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 4; ++q) V::storeu(c + 4 * r + (C0 + q) * ldc, V::mul(acc[r][q], va));
}
#undef TT_LG_PHASE_B
#undef TT_LG_ONE
#undef TT_LG_TWO
#undef TT_LG_ALL
#undef TT_LG_DIAG

// The left kernels' wide tile: a full 4-row tile times 12 columns, each
// row as three vectors of 4 columns (B loaded, A's element broadcast), so
// a row outside its depth range simply takes no step there: no lane masks,
// and the diagonal's steps are independent sums like the others. Row t
// sums the depths [lo_t, hi_t) in increasing order from +0, one fused
// multiply-add a product: the elements, their products and their order are
// those of the 4 x 8 block, where A's rows are the lanes. a: the tile's A
// panel; q0, q1, q2: its three 4-column vectors of B at depth 0, BS apart
// from depth to depth. A's panel (4 values a depth) streams from the outer
// cache, so it is asked for 640 bytes ahead every second step.
//
// Fixed is the tile whose diagonal d lies inside the depths (0 <= d,
// d + 4 <= k): row t then starts at d + t (LN) or ends after it (LT), and
// the three depths where only some rows step are written out. Any other
// tile takes each row's clamped range through per-row tests. Out of line,
// so that the compiler gives the loop's registers to the 12 sums and B's
// three vectors (inline in the panel walk it spilled sums and loaded B
// again as an operand of each multiply-add).
template <bool FromStart, bool Fixed, int BS>
__attribute__((noinline)) void dtrmm_wide_tile(i64 d, i64 k, double alpha, const double* a,
                                               const double* q0, const double* q1,
                                               const double* q2, double* c, i64 ldc) {
  reg c00 = V::zero(), c01 = V::zero(), c02 = V::zero();
  reg c10 = V::zero(), c11 = V::zero(), c12 = V::zero();
  reg c20 = V::zero(), c21 = V::zero(), c22 = V::zero();
  reg c30 = V::zero(), c31 = V::zero(), c32 = V::zero();
  // Rows [R0, R1) at depth kk (all rows when R0 = 0, R1 = 4); with
  // Tested, only the rows whose ranges hold kk.
  auto at = [&]<int R0, int R1, bool Tested = false>(i64 kk, const i64* lo = nullptr,
                                                     const i64* hi = nullptr)
      __attribute__((always_inline)) {
    const reg b0 = V::loadu(q0 + kk * BS), b1 = V::loadu(q1 + kk * BS),
              b2 = V::loadu(q2 + kk * BS);
    auto row = [&](int t, reg& s0, reg& s1, reg& s2) __attribute__((always_inline)) {
      if (t < R0 || t >= R1) return;
      if (Tested && (kk < lo[t] || kk >= hi[t])) return;
      const reg x = V::broadcast(a + kk * 4 + t);
      s0 = V::fma(x, b0, s0);
      s1 = V::fma(x, b1, s1);
      s2 = V::fma(x, b2, s2);
    };
    row(0, c00, c01, c02);
    row(1, c10, c11, c12);
    row(2, c20, c21, c22);
    row(3, c30, c31, c32);
  };
  // Every row over [k0, k1).
  auto all = [&](i64 k0, i64 k1) __attribute__((always_inline)) {
    i64 kk = k0;
    for (; kk + 4 <= k1; kk += 4) {
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
        if ((t & 1) == 0) simd::prefetch(reinterpret_cast<const char*>(a + (kk + t) * 4) + 640);
        at.template operator()<0, 4>(kk + t);
      }
    }
    for (; kk < k1; ++kk) at.template operator()<0, 4>(kk);
  };
  if constexpr (Fixed && FromStart) {
    all(0, d + 1);
    at.template operator()<1, 4>(d + 1);
    at.template operator()<2, 4>(d + 2);
    at.template operator()<3, 4>(d + 3);
  } else if constexpr (Fixed) {
    at.template operator()<0, 1>(d);
    at.template operator()<0, 2>(d + 1);
    at.template operator()<0, 3>(d + 2);
    all(d + 3, k);
  } else {
    i64 lo[4], hi[4];
    for (int t = 0; t < 4; ++t) {
      lo[t] = FromStart ? 0 : clamp(d + t, k);
      hi[t] = FromStart ? clamp(d + t + 1, k) : k;
    }
    // The rows' ranges are nested: every row holds [lo[3], hi[0]).
    const i64 k0 = lo[0], k1 = hi[3], full_lo = lo[3], full_hi = hi[0] < lo[3] ? lo[3] : hi[0];
    for (i64 kk = k0; kk < full_lo; ++kk) at.template operator()<0, 4, true>(kk, lo, hi);
    all(full_lo, full_hi);
    for (i64 kk = full_hi; kk < k1; ++kk) at.template operator()<0, 4, true>(kk, lo, hi);
  }
  // Rows to columns: each 4 x 4 block transposed, alpha times the sums.
  const reg va = V::set1(alpha);
  auto out = [&](int v, reg r0, reg r1, reg r2, reg r3) __attribute__((always_inline)) {
    reg col[4] = {V::mul(r0, va), V::mul(r1, va), V::mul(r2, va), V::mul(r3, va)};
    V::transpose(col);
    for (int t = 0; t < 4; ++t) V::storeu(c + (4 * v + t) * ldc, col[t]);
  };
  out(0, c00, c10, c20, c30);
  out(1, c01, c11, c21, c31);
  out(2, c02, c12, c22, c32);
}

// Depths up to which the wide tiles read a copy of their 12 columns, held
// together a depth (in a copy_area: the heap beyond a few depths, so the
// call's stack stays small); deeper blocks, or a heap without room, read B
// in place.
inline constexpr i64 wide_copy_depth = 320;

// The full 4-row tiles of the left kernels on 24 columns (three full
// panels of B from pb): two blocks of 12 columns, each run down every tile
// of the m rows. A block's columns span two panels; copied together a
// depth they fit the first-level cache beside A's streaming tile, as one
// panel does there.
template <bool FromStart>
void dtrmm_left_wide(i64 m, i64 k, double alpha, const double* pa, const double* pb, double* c,
                     i64 ldc, i64 diag_offset) {
  constexpr i64 stack_count = stack_copy_elements<double>(12 * wide_copy_depth);
  alignas(64) double on_stack[stack_count];
  const copy_area<double> area(on_stack, stack_count, k <= wide_copy_depth ? 12 * k : 0);
  double* const copy = area.data();
  const bool copied = k <= wide_copy_depth && copy != nullptr;
  const i64 tiles = m / 4;
  for (int h = 0; h < 2; ++h) {
    // Column col of the group lies in panel col / 8 at column col % 8.
    const double* q[3];
    for (int v = 0; v < 3; ++v) {
      const int col = 12 * h + 4 * v;
      q[v] = pb + (col / 8) * 8 * k + col % 8;
    }
    if (copied)
      for (i64 kk = 0; kk < k; ++kk)
        for (int v = 0; v < 3; ++v) V::store(copy + kk * 12 + 4 * v, V::loadu(q[v] + kk * 8));
    double* ch = c + 12 * h * ldc;
    i64 d = diag_offset;
    for (i64 i = 0; i < tiles; ++i, d += 4) {
      const double* at = pa + 4 * i * k;
      double* ct = ch + 4 * i;
      const bool fixed = d >= 0 && d + 4 <= k;
      if (copied && fixed)
        dtrmm_wide_tile<FromStart, true, 12>(d, k, alpha, at, copy, copy + 4, copy + 8, ct, ldc);
      else if (copied)
        dtrmm_wide_tile<FromStart, false, 12>(d, k, alpha, at, copy, copy + 4, copy + 8, ct, ldc);
      else if (fixed)
        dtrmm_wide_tile<FromStart, true, 8>(d, k, alpha, at, q[0], q[1], q[2], ct, ldc);
      else
        dtrmm_wide_tile<FromStart, false, 8>(d, k, alpha, at, q[0], q[1], q[2], ct, ldc);
    }
  }
}

// Any other tile: H rows, W columns, products and sums rounded apart.
template <int H, int W>
void dtrmm_tile_scalar(const tile_ranges& rg, double alpha, const double* a,
                       const double* b, double* c, i64 ldc) {
  for (int q = 0; q < W; ++q)
    for (int r = 0; r < H; ++r) {
      const i64 lo = rg.lo_r[r] > rg.lo_c[q] ? rg.lo_r[r] : rg.lo_c[q];
      const i64 hi = rg.hi_r[r] < rg.hi_c[q] ? rg.hi_r[r] : rg.hi_c[q];
      double s = 0.0;
      for (i64 kk = lo; kk < hi; ++kk) s = s + a[kk * H + r] * b[kk * W + q];
      c[r + q * ldc] = alpha * s;
    }
}

// The same order on an H-row tile (H < 4) of 4 or 8 columns, the columns
// as lanes: row r's sums take B's 4-column vectors times A's element
// broadcast, each lane kept where its column is outside its range, over
// the depths of the row's own range.
template <int H, int W>
void dtrmm_tile_short(const tile_ranges& rg, double alpha, const double* a,
                      const double* b, double* c, i64 ldc) {
  constexpr int G = W / 4;
  alignas(32) double lo[W], hi[W];
  for (int q = 0; q < W; ++q) lo[q] = double(rg.lo_c[q]), hi[q] = double(rg.hi_c[q]);
  const reg va = V::set1(alpha);
  for (int r = 0; r < H; ++r) {
    reg acc[G];
    for (int g = 0; g < G; ++g) acc[g] = V::zero();
    // The row's depths, cut to those of any column; masked unless every
    // column holds all of them.
    i64 k0 = rg.lo_r[r], k1 = rg.hi_r[r], clo = k1, chi = k0;
    bool full = true;
    for (int q = 0; q < W; ++q) {
      full = full && rg.lo_c[q] <= k0 && rg.hi_c[q] >= k1;
      clo = rg.lo_c[q] < clo ? rg.lo_c[q] : clo;
      chi = rg.hi_c[q] > chi ? rg.hi_c[q] : chi;
    }
    if (!full) {
      k0 = clo > k0 ? clo : k0;
      k1 = chi < k1 ? chi : k1;
    }
    for (i64 kk = k0; kk < k1; ++kk) {
      const reg av = V::broadcast(a + kk * H + r);
      if (full) {
        for (int g = 0; g < G; ++g)
          acc[g] = simd::madd<V, false>(V::loadu(b + kk * W + 4 * g), av, acc[g]);
      } else {
        const reg kv = V::set1(double(kk));
        for (int g = 0; g < G; ++g) {
          const reg on = V::and_(V::cmp_ge(kv, V::load(lo + 4 * g)),
                                 V::cmp_lt(kv, V::load(hi + 4 * g)));
          acc[g] = V::blendv(
              acc[g], simd::madd<V, false>(V::loadu(b + kk * W + 4 * g), av, acc[g]), on);
        }
      }
    }
    alignas(32) double out[W];
    for (int g = 0; g < G; ++g) V::store(out + 4 * g, V::mul(acc[g], va));
    for (int q = 0; q < W; ++q) c[r + q * ldc] = out[q];
  }
}

// A tile of H rows and w < 8 columns (H = 4), or of fewer than 4 rows: the
// rounded-product order, 4-row tiles and 4- or 8-column ones in vectors.
template <bool Left, int H>
void dtrmm_tile_rows(i64 w, const tile_ranges& rg, double alpha,
                     const double* a, const double* b, double* c, i64 ldc) {
  if constexpr (H == 4) {
    const i64 k = Left ? rg.hi_c[0] : rg.hi_r[0];
    switch (w) {
      case 4: dtrmm_block<Left, 1, 4, false, 4>(rg, 0, 0, k, alpha, a, 0, b, c, ldc); break;
      case 2: dtrmm_block<Left, 1, 2, false, 2>(rg, 0, 0, k, alpha, a, 0, b, c, ldc); break;
      default: dtrmm_block<Left, 1, 1, false, 1>(rg, 0, 0, k, alpha, a, 0, b, c, ldc); break;
    }
  } else {
    switch (w) {
      case 8: dtrmm_tile_short<H, 8>(rg, alpha, a, b, c, ldc); break;
      case 4: dtrmm_tile_short<H, 4>(rg, alpha, a, b, c, ldc); break;
      case 2: dtrmm_tile_scalar<H, 2>(rg, alpha, a, b, c, ldc); break;
      default: dtrmm_tile_scalar<H, 1>(rg, alpha, a, b, c, ldc); break;
    }
  }
}

template <bool Left, bool Trans>
int dtrmm_kernel(i64 m, i64 n, i64 k, double alpha, double* pa, double* pb,
                 double* c, i64 ldc, i64 diag_offset) {
  if (m <= 0 || n <= 0) return 0;
  // LT and RN run from the start to each row's (column's) diagonal, LN and
  // RT from the diagonal to the end.
  constexpr bool from_start = (Left == Trans);
  i64 d = -diag_offset;
  i64 j0 = 0;
  // Panels whose full row tiles the left kernels' wide tiles have done.
  int wide_done = 0;
  for (i64 w = 8; w >= 1; w /= 2) {
    // 8-wide panels while 8 columns remain, then the tails by the bits of n.
    const i64 panels = (w == 8) ? n / 8 : ((n & w) ? 1 : 0);
    for (i64 pj = 0; pj < panels; ++pj, j0 += w) {
      // On the left, three full panels at a time go through the wide tiles
      // (their full row tiles), the row tails below them panel by panel.
      if (Left && w == 8 && wide_done == 0 && pj + 3 <= panels && m >= 4) {
        dtrmm_left_wide<from_start>(m, k, alpha, pa, pb + j0 * k, c + j0 * ldc, ldc,
                                    diag_offset);
        wide_done = 3;
      }
      const bool skip_full = wide_done > 0;
      if (wide_done > 0) --wide_done;
      i64 i0 = skip_full ? m / 4 * 4 : 0;
      if (Left) d = diag_offset + i0;
      for (i64 h = 4; h >= 1; h /= 2) {
        const i64 rows = (h == 4) ? (skip_full ? 0 : m / 4) : ((m & h) ? 1 : 0);
        for (i64 pi = 0; pi < rows; ++pi, i0 += h) {
          // Three row tiles at once: on the right always (the ranges are
          // the columns', the same for every row), on the left where the
          // three tiles' diagonals lie inside the depths.
          const bool group = h == 4 && w == 8 && pi + 3 <= rows &&
                             (!Left || (d >= 0 && d + 12 <= k));
          tile_ranges rg;
          // Row (left) or column (right) t of the tile meets the diagonal at
          // depth d + t. A diagonal outside the block (no caller places one
          // there) reads nothing outside the panels.
          for (int t = 0; t < 4; ++t) {
            rg.lo_r[t] = (Left && !from_start) ? clamp(d + t, k) : 0;
            rg.hi_r[t] = (Left && from_start) ? clamp(d + t + 1, k) : k;
          }
          for (int t = 0; t < 8; ++t) {
            rg.lo_c[t] = (!Left && !from_start) ? clamp(d + t, k) : 0;
            rg.hi_c[t] = (!Left && from_start) ? clamp(d + t + 1, k) : k;
          }
          const double* at = pa + i0 * k;
          const double* bt = pb + j0 * k;
          double* ct = c + i0 + j0 * ldc;
          if (h == 4 && w == 8) {
            const i64 width = Left ? h : w;
            const i64 k0 = from_start ? 0 : clamp(d, k);
            i64 k1 = from_start ? clamp(d + width, k) : k;
            k1 = k1 < k0 ? k0 : k1;
            if (group && Left) {
              dtrmm_left_group<from_start, 0>(d, k, alpha, at, 4 * k, bt, ct, ldc);
              dtrmm_left_group<from_start, 4>(d, k, alpha, at, 4 * k, bt, ct, ldc);
              pi += 2;
              i0 += 8;
              d += 8;
            } else if (group) {
              dtrmm_block<false, 3, 4>(rg, 0, k0, k1, alpha, at, 4 * k, bt, ct, ldc);
              dtrmm_block<false, 3, 4>(rg, 4, k0, k1, alpha, at, 4 * k, bt, ct, ldc);
              pi += 2;
              i0 += 8;
            } else {
              dtrmm_block<Left, 1, 8>(rg, 0, k0, k1, alpha, at, 4 * k, bt, ct, ldc);
            }
          } else if (h == 4) {
            dtrmm_tile_rows<Left, 4>(w, rg, alpha, at, bt, ct, ldc);
          } else if (h == 2) {
            dtrmm_tile_rows<Left, 2>(w, rg, alpha, at, bt, ct, ldc);
          } else {
            dtrmm_tile_rows<Left, 1>(w, rg, alpha, at, bt, ct, ldc);
          }
          if (Left) d += h;
        }
      }
      if (!Left) d += w;
    }
  }
  return 0;
}

}  // namespace dtrmm_4x8_detail

// dtrmm_kernel<Left, Trans>: the LN (true, false), LT (true, true), RN
// (false, false) and RT (false, true) kernels.
using dtrmm_4x8_detail::dtrmm_kernel;

}  // namespace TESMIRA_KNS
