// The single-precision TRSM kernels of the AVX2/FMA3 sets (HASWELL, and ZEN
// built again) on 8-row inner panels and 4-column outer panels.
//
// Columns go in groups: left side and RN from the left, 12 (three panels)
// while at least 12 remain, then one group of 8 or of 4, then the 2- and
// 1-wide edge panels; RT from the right, the 1-wide edge on the last column
// and the 2-wide edge before it first, then groups of 12 from the right end
// of the whole panels, then one group of 8 or 4 on the leftmost columns.
// Rows go in the blocks of the inner panels (8, then 4, 2, 1), LN from the
// last block, the others from the first.
//
// A full group (12, 8 or 4 columns) is solved in registers, every element
// by one fixed sequence:
//  - its update: a chain from +0.0 of fused multiply-adds acc = fma(-a, x,
//    acc), one per solved step that couples into it, over the steps in the
//    direction the solve runs (LT and RN ascending, LN and RT descending);
//  - v = C + acc, one rounding (an empty chain still adds +0.0);
//  - the eliminations of the unknowns of its own block (left: the rows
//    solved before it in the block; right: the group's columns solved
//    before it), each v = fma(-x, t, v), in the order they were solved;
//  - x = v * the stored reciprocal of the diagonal, into C and into the
//    packed panel of the unknowns.
// Full 8-row blocks go in pairs (speed only, the sequence above kept): the
// chains both blocks of a pair take over the same steps run as 16-row
// tiles of 6 (or 4) columns, so that each broadcast of a value of B serves
// two blocks; on the left the second block then takes the first's 8
// unknowns after the first is solved, continuing the same chains.
// The edge panels subtract their update through the sgemm_kernel slot of
// the current table and solve in scalar code, each elimination a rounded
// product and a rounded subtraction (tri_solve of trsm_kernel.h).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

#define TK_ST_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace strsm_8x4 {

using i64 = std::int64_t;
using V8 = simd::avx2<float>;
using V4 = simd::fma3_128<float>;
using r8 = V8::reg;
using r4 = V4::reg;

// Four 4-lane rows become their transpose.
TK_ST_INLINE void transpose4(r4& a, r4& b, r4& c, r4& d) {
  const r4 t0 = V4::unpacklo(a, b), t1 = V4::unpacklo(c, d);
  const r4 t2 = V4::unpackhi(a, b), t3 = V4::unpackhi(c, d);
  a = V4::combine(t0, t1);
  b = V4::combine(V4::hi(t0), V4::hi(t1));
  c = V4::combine(t2, t3);
  d = V4::combine(V4::hi(t2), V4::hi(t3));
}

// The update chains of an H-row block against NC columns (NC / 4 panels of
// the outer block, panels k4 floats apart), one vector of backend V a
// column (H rows: the A panel's H values of a step are one load): steps t0
// .. t1 - 1, ascending or (Down) descending. a is the block's A panel at
// step 0 (H floats a step), b the group's first panel at step 0.
// chain_more continues chains already in acc over the steps t0 .. t1 - 1.
template <class V, int H, int NC, bool Down>
TK_ST_INLINE void chain_more(typename V::reg (&acc)[NC], const float* a, const float* b, i64 k4,
                             i64 t0, i64 t1) {
  if (t1 <= t0) return;
  // A pointer for the A panel and one for each B panel, so that every
  // broadcast addresses at a fixed displacement from one of them.
  constexpr int NP = (NC + 3) / 4, dir = Down ? -1 : 1;
  const i64 first = Down ? t1 - 1 : t0;
  const float* ap = a + H * first;
  const float* bp[NP];
#pragma GCC unroll 3
  for (int p = 0; p < NP; ++p) bp[p] = b + p * k4 + 4 * first;
  auto step = [&](int u) __attribute__((always_inline)) {
    const auto av = V::loadu(ap + dir * H * u);
#pragma GCC unroll 12
    for (int j = 0; j < NC; ++j)
      acc[j] = V::fnma(av, V::broadcast(bp[j / 4] + dir * 4 * u + (j % 4)), acc[j]);
  };
  i64 count = t1 - t0;
  for (; count >= 2; count -= 2) {
    if constexpr (H == 8) simd::prefetch(ap + dir * H * 12);
    step(0), step(1);
    ap += dir * 2 * H;
#pragma GCC unroll 3
    for (int p = 0; p < NP; ++p) bp[p] += dir * 8;
  }
  if (count) step(0);
}
template <class V, int H, int NC, bool Down>
TK_ST_INLINE void chain_cols(typename V::reg (&acc)[NC], const float* a, const float* b, i64 k4,
                             i64 t0, i64 t1) {
#pragma GCC unroll 12
  for (int j = 0; j < NC; ++j) acc[j] = V::zero();
  chain_more<V, H, NC, Down>(acc, a, b, k4, t0, t1);
}

// The chains of two 8-row blocks over the same steps (A panels a0 and a1,
// 8 floats a step), the same sequence for each element as chain_cols: the
// NC columns in parts of W, each part a 16 x W tile whose broadcasts of B
// serve both blocks (two A loads and W broadcasts for 2 W fused steps,
// where one 8-row block of NC columns needs NC broadcasts for NC). The
// sums go to o0 and o1 (column j's vector at 8 j).
template <int NC, bool Down>
TK_ST_INLINE void chain_pair(float* o0, float* o1, const float* a0, const float* a1,
                             const float* b, i64 k4, i64 t0, i64 t1) {
  constexpr int W = NC == 12 ? 6 : 4, NP = (NC + 3) / 4, dir = Down ? -1 : 1;
  const i64 first = Down ? t1 - 1 : t0;
#pragma GCC unroll 3
  for (int part = 0; part < NC / W; ++part) {
    r8 s0[W], s1[W];
#pragma GCC unroll 6
    for (int j = 0; j < W; ++j) s0[j] = s1[j] = V8::zero();
    if (t1 > t0) {
      const float* p0 = a0 + 8 * first;
      const float* p1 = a1 + 8 * first;
      const float* bp[NP];
#pragma GCC unroll 3
      for (int p = 0; p < NP; ++p) bp[p] = b + p * k4 + 4 * first;
      auto step = [&](int u) __attribute__((always_inline)) {
        const r8 x0 = V8::loadu(p0 + dir * 8 * u), x1 = V8::loadu(p1 + dir * 8 * u);
#pragma GCC unroll 6
        for (int jj = 0; jj < W; ++jj) {
          const int j = part * W + jj;
          const r8 bj = V8::broadcast(bp[j / 4] + dir * 4 * u + (j % 4));
          s0[jj] = V8::fnma(x0, bj, s0[jj]);
          s1[jj] = V8::fnma(x1, bj, s1[jj]);
        }
      };
      i64 count = t1 - t0;
      for (; count >= 2; count -= 2) {
        step(0), step(1);
        p0 += dir * 16, p1 += dir * 16;
#pragma GCC unroll 3
        for (int p = 0; p < NP; ++p) bp[p] += dir * 8;
      }
      if (count) step(0);
    }
#pragma GCC unroll 6
    for (int jj = 0; jj < W; ++jj) {
      V8::storeu(o0 + 8 * (part * W + jj), s0[jj]);
      V8::storeu(o1 + 8 * (part * W + jj), s1[jj]);
    }
  }
}

// The same chains held by rows: row i of the block against panel p in
// acc[i][p] (4 columns a vector).
template <int H, int NP, bool Down>
TK_ST_INLINE void chain_rows(r4 (&acc)[H][NP], const float* a, const float* b, i64 k4, i64 t0,
                             i64 t1) {
#pragma GCC unroll 8
  for (int i = 0; i < H; ++i)
#pragma GCC unroll 3
    for (int p = 0; p < NP; ++p) acc[i][p] = V4::zero();
  auto step = [&](i64 t) __attribute__((always_inline)) {
    r4 bv[NP];
#pragma GCC unroll 3
    for (int p = 0; p < NP; ++p) bv[p] = V4::loadu(b + p * k4 + 4 * t);
#pragma GCC unroll 8
    for (int i = 0; i < H; ++i) {
      const r4 ai = V4::broadcast(a + H * t + i);
#pragma GCC unroll 3
      for (int p = 0; p < NP; ++p) acc[i][p] = V4::fnma(ai, bv[p], acc[i][p]);
    }
  };
  if constexpr (Down)
    for (i64 t = t1 - 1; t >= t0; --t) step(t);
  else
    for (i64 t = t0; t < t1; ++t) step(t);
}

// ---- Left side --------------------------------------------------------------

// The substitution of an H-row block held by rows (NP panels): ad is the
// block's A panel at its first diagonal step (coefficient of unknown s for
// row l at ad[H s + l], reciprocals on the diagonal), xb the group's first
// panel at the same step (panels k4 apart), where the solution goes.
template <int H, int NP, bool Forward>
TK_ST_INLINE void solve_rows(r4 (&v)[H][NP], const float* ad, float* xb, i64 k4) {
#pragma GCC unroll 8
  for (int s = 0; s < H; ++s) {
    const int i = Forward ? s : H - 1 - s;
    const r4 r = V4::broadcast(ad + H * i + i);
#pragma GCC unroll 3
    for (int p = 0; p < NP; ++p) {
      v[i][p] = V4::mul(v[i][p], r);
      V4::storeu(xb + p * k4 + 4 * i, v[i][p]);
    }
#pragma GCC unroll 8
    for (int l = Forward ? i + 1 : 0; l < (Forward ? H : i); ++l) {
      const r4 t = V4::broadcast(ad + H * i + l);
#pragma GCC unroll 3
      for (int p = 0; p < NP; ++p) v[l][p] = V4::fnma(v[i][p], t, v[l][p]);
    }
  }
}

// The substitution of an 8-row block held by rows, two panels a row in
// w[i] (lanes 0-3 the first panel, 4-7 the second) where the group has
// them and the last panel of a 12-column group in v[i], all panels' steps
// interleaved so that their chains of dependent operations overlap.
template <bool Forward, int N8, int N4>
TK_ST_INLINE void solve_rows8(r8 (&w)[8][N8 ? N8 : 1], r4 (&v)[8][N4 ? N4 : 1], const float* ad,
                              float* xb, i64 k4) {
#pragma GCC unroll 8
  for (int s = 0; s < 8; ++s) {
    const int i = Forward ? s : 7 - s;
    const r8 r = V8::broadcast(ad + 8 * i + i);
    if constexpr (N8 > 0) {
      w[i][0] = V8::mul(w[i][0], r);
      V4::storeu(xb + 4 * i, V8::lo(w[i][0]));
      V4::storeu(xb + k4 + 4 * i, V8::hi(w[i][0]));
    }
    if constexpr (N4 > 0) {
      v[i][0] = V4::mul(v[i][0], V8::lo(r));
      V4::storeu(xb + 2 * N8 * k4 + 4 * i, v[i][0]);
    }
#pragma GCC unroll 8
    for (int l = Forward ? i + 1 : 0; l < (Forward ? 8 : i); ++l) {
      const r8 t = V8::broadcast(ad + 8 * i + l);
      if constexpr (N8 > 0) w[l][0] = V8::fnma(w[i][0], t, w[l][0]);
      if constexpr (N4 > 0) v[l][0] = V4::fnma(v[i][0], V8::lo(t), v[l][0]);
    }
  }
}

// An 8-row block of a full group: the chains by columns (8 rows a vector),
// then turned into rows (a transpose per panel) for the substitution and
// back.
// left_finish8 takes the chains in acc from C on.
template <int NC, bool LN>
TK_ST_INLINE void left_finish8(r8 (&acc)[NC], i64 k, i64 base, const float* a, float* b, float* c,
                               i64 ldc) {
  constexpr int NP = NC / 4, N8 = NP / 2, N4 = NP % 2;
  const i64 k4 = 4 * k;
#pragma GCC unroll 12
  for (int j = 0; j < NC; ++j) acc[j] = V8::add(V8::loadu(c + j * ldc), acc[j]);
  // Panel p's 4 columns as 8 rows of 4 lanes.
  auto rows_of = [&](int p, r4 (&x)[8]) __attribute__((always_inline)) {
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      x[q] = V8::lo(acc[4 * p + q]);
      x[4 + q] = V8::hi(acc[4 * p + q]);
    }
    transpose4(x[0], x[1], x[2], x[3]);
    transpose4(x[4], x[5], x[6], x[7]);
  };
  auto store_cols = [&](int p, r4 (&x)[8]) __attribute__((always_inline)) {
    transpose4(x[0], x[1], x[2], x[3]);
    transpose4(x[4], x[5], x[6], x[7]);
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
      V8::storeu(c + (4 * p + q) * ldc, V8::combine(x[q], x[4 + q]));
  };
  r8 w[8][N8 ? N8 : 1];
  r4 v[8][N4 ? N4 : 1];
  if constexpr (N8 > 0) {
    r4 x0[8], x1[8];
    rows_of(0, x0);
    rows_of(1, x1);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) w[i][0] = V8::combine(x0[i], x1[i]);
  }
  if constexpr (N4 > 0) {
    r4 x[8];
    rows_of(2 * N8, x);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) v[i][0] = x[i];
  }
  solve_rows8<!LN, N8, N4>(w, v, a + 8 * base, b + 4 * base, k4);
  if constexpr (N8 > 0) {
    r4 x0[8], x1[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) x0[i] = V8::lo(w[i][0]), x1[i] = V8::hi(w[i][0]);
    store_cols(0, x0);
    store_cols(1, x1);
  }
  if constexpr (N4 > 0) {
    r4 x[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) x[i] = v[i][0];
    store_cols(2 * N8, x);
  }
}
template <int NC, bool LN>
TK_ST_INLINE void left_block8(i64 k, i64 base, const float* a, float* b, float* c, i64 ldc) {
  r8 acc[NC];
  if constexpr (LN)
    chain_cols<V8, 8, NC, true>(acc, a, b, 4 * k, base + 8, k);
  else
    chain_cols<V8, 8, NC, false>(acc, a, b, 4 * k, 0, base);
  left_finish8<NC, LN>(acc, k, base, a, b, c, ldc);
}
// Two adjacent 8-row blocks, the one solved first at row r0 (lower rows
// for LT, higher for LN) and the other at r1: their chains over the steps
// both take (the first block's whole chain) as 16-row tiles, the first
// solved, then the second's chain over the first's 8 unknowns, in the
// direction of the solve, and the second solved.
template <int NC, bool LN>
TK_ST_INLINE void left_pair8(i64 k, i64 doff, i64 r0, i64 r1, const float* pa, float* b,
                             float* c, i64 ldc) {
  const i64 k4 = 4 * k, base0 = doff + r0, base1 = doff + r1;
  const float* a0 = pa + r0 * k;
  const float* a1 = pa + r1 * k;
  alignas(32) float h0[8 * NC], h1[8 * NC];
  if constexpr (LN)
    chain_pair<NC, true>(h0, h1, a0, a1, b, k4, base0 + 8, k);
  else
    chain_pair<NC, false>(h0, h1, a0, a1, b, k4, 0, base0);
  {
    r8 acc[NC];
#pragma GCC unroll 12
    for (int j = 0; j < NC; ++j) acc[j] = V8::loadu(h0 + 8 * j);
    left_finish8<NC, LN>(acc, k, base0, a0, b, c + r0, ldc);
  }
  r8 acc[NC];
#pragma GCC unroll 12
  for (int j = 0; j < NC; ++j) acc[j] = V8::loadu(h1 + 8 * j);
  chain_more<V8, 8, NC, LN>(acc, a1, b, k4, base0, base0 + 8);
  left_finish8<NC, LN>(acc, k, base1, a1, b, c + r1, ldc);
}

// A block of 4, 2 or 1 rows of a full group, held by rows throughout.
template <int H, int NC, bool LN>
TK_ST_INLINE void left_block_rows(i64 k, i64 base, const float* a, float* b, float* c,
                                  i64 ldc) {
  constexpr int NP = NC / 4;
  const i64 k4 = 4 * k;
  r4 v[H][NP];
  if constexpr (LN)
    chain_rows<H, NP, true>(v, a, b, k4, base + H, k);
  else
    chain_rows<H, NP, false>(v, a, b, k4, 0, base);
#pragma GCC unroll 3
  for (int p = 0; p < NP; ++p) {
    float* cp = c + 4 * p * ldc;
    if constexpr (H == 4) {
      r4 t[4];
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) t[q] = V4::loadu(cp + q * ldc);
      transpose4(t[0], t[1], t[2], t[3]);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) v[i][p] = V4::add(t[i], v[i][p]);
    } else {
#pragma GCC unroll 2
      for (int i = 0; i < H; ++i) v[i][p] = V4::add(V4::loads(cp + i, ldc), v[i][p]);
    }
  }
  solve_rows<H, NP, !LN>(v, a + H * base, b + 4 * base, k4);
#pragma GCC unroll 3
  for (int p = 0; p < NP; ++p) {
    float* cp = c + 4 * p * ldc;
    if constexpr (H == 4) {
      r4 t[4] = {v[0][p], v[1][p], v[2][p], v[3][p]};
      transpose4(t[0], t[1], t[2], t[3]);
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) V4::storeu(cp + q * ldc, t[q]);
    } else {
#pragma GCC unroll 2
      for (int i = 0; i < H; ++i) V4::stores(cp + i, ldc, v[i][p]);
    }
  }
}

// One block of h rows at row r of a full group.
template <int NC, bool LN>
TK_ST_INLINE void single_block(i64 r, i64 h, i64 k, i64 doff, const float* pa, float* b,
                               float* c, i64 ldc) {
  const float* a = pa + r * k;
  const i64 base = doff + r;
  float* ct = c + r;
  switch (h) {
    case 8: left_block8<NC, LN>(k, base, a, b, ct, ldc); break;
    case 4: left_block_rows<4, NC, LN>(k, base, a, b, ct, ldc); break;
    case 2: left_block_rows<2, NC, LN>(k, base, a, b, ct, ldc); break;
    default: left_block_rows<1, NC, LN>(k, base, a, b, ct, ldc); break;
  }
}

template <int NC, bool LN>
__attribute__((noinline)) void left_group(i64 m, i64 k, i64 doff, const float* pa, float* b,
                                          float* c, i64 ldc) {
  // The 8-row blocks in pairs in the order of the solve, a last odd block
  // and the tails alone.
  const i64 m8 = m & ~i64(7);
  i64 pairs = m8 / 16;
  if constexpr (LN) {
    const i64 tail = m - m8;
    tiles_backward<8>(tail, [&](i64 q, i64 h) {
      single_block<NC, LN>(m8 + q, h, k, doff, pa, b, c, ldc);
    });
    i64 r = m8 - 8;
    for (; pairs > 0; --pairs, r -= 16) left_pair8<NC, LN>(k, doff, r, r - 8, pa, b, c, ldc);
    if (r >= 0) single_block<NC, LN>(r, 8, k, doff, pa, b, c, ldc);
  } else {
    i64 r = 0;
    for (; pairs > 0; --pairs, r += 16) left_pair8<NC, LN>(k, doff, r, r + 8, pa, b, c, ldc);
    tiles_forward<8>(m - r, [&](i64 q, i64 h) {
      single_block<NC, LN>(r + q, h, k, doff, pa, b, c, ldc);
    });
  }
}

// An edge panel of w = 2 or 1 columns: each row block's update through the
// slot, then the scalar substitution.
template <bool LN>
void left_edge(i64 m, i64 w, i64 k, i64 doff, float* pa, float* b, float* c, i64 ldc) {
  using E = real_elem<float>;
  auto block = [&](i64 r, i64 h) {
    float* a = pa + r * k;
    const i64 base = doff + r;
    float* ct = c + r;
    if constexpr (LN) {
      const i64 count = k - base - h;
      if (count > 0) tri_gemm_sub<E, true, false>::run(h, w, count, a + h * (base + h),
                                                       b + w * (base + h), ct, ldc);
    } else {
      if (base > 0) tri_gemm_sub<E, true, false>::run(h, w, base, a, b, ct, ldc);
    }
    tri_solve<E, false>::template left<!LN>(h, w, a + h * base, b + w * base, ct, ldc);
  };
  if constexpr (LN)
    tiles_backward<8>(m, block);
  else
    tiles_forward<8>(m, block);
}

template <bool LN>
int kernel_left(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  if (m <= 0 || n <= 0) return 0;
  i64 j = 0;
  for (; n - j >= 12; j += 12) left_group<12, LN>(m, k, doff, pa, pb + j * k, c + j * ldc, ldc);
  if (n - j >= 8) {
    left_group<8, LN>(m, k, doff, pa, pb + j * k, c + j * ldc, ldc);
    j += 8;
  } else if (n - j >= 4) {
    left_group<4, LN>(m, k, doff, pa, pb + j * k, c + j * ldc, ldc);
    j += 4;
  }
  if (n - j >= 2) {
    left_edge<LN>(m, 2, k, doff, pa, pb + j * k, c + j * ldc, ldc);
    j += 2;
  }
  if (n - j >= 1) left_edge<LN>(m, 1, k, doff, pa, pb + j * k, c + j * ldc, ldc);
  return 0;
}

// ---- Right side -------------------------------------------------------------

// An H-row block of a full group [j0, j0 + NC), held by columns (H rows a
// vector of V): d = q(j0), the step of the group's first unknown; a the
// block's panel of the unknowns at step 0, b the group's first panel of the
// triangle at step 0.
// right_finish takes the chains in t from C on.
template <class V, int H, int NC, bool RT>
TK_ST_INLINE void right_finish(typename V::reg (&t)[NC], i64 k, i64 d, float* a, const float* b,
                               float* c, i64 ldc) {
  const i64 k4 = 4 * k;
#pragma GCC unroll 12
  for (int j = 0; j < NC; ++j) t[j] = V::add(V::loadu(c + j * ldc), t[j]);
  // T(d + s, j') of the group at tri(s, j').
  auto tri = [&](int s, int jj) { return b + (jj / 4) * k4 + 4 * (d + s) + (jj % 4); };
#pragma GCC unroll 12
  for (int s = 0; s < NC; ++s) {
    const int j = RT ? NC - 1 - s : s;
    t[j] = V::mul(t[j], V::broadcast(tri(j, j)));
    V::storeu(c + j * ldc, t[j]);
    V::storeu(a + H * (d + j), t[j]);
#pragma GCC unroll 12
    for (int l = RT ? 0 : j + 1; l < (RT ? j : NC); ++l)
      t[l] = V::fnma(t[j], V::broadcast(tri(j, l)), t[l]);
  }
}
template <class V, int H, int NC, bool RT>
TK_ST_INLINE void right_block(i64 k, i64 d, float* a, const float* b, float* c, i64 ldc) {
  typename V::reg t[NC];
  if constexpr (RT)
    chain_cols<V, H, NC, true>(t, a, b, 4 * k, d + NC, k);
  else
    chain_cols<V, H, NC, false>(t, a, b, 4 * k, 0, d);
  right_finish<V, H, NC, RT>(t, k, d, a, b, c, ldc);
}
// Two 8-row blocks at rows r and r + 8, whose chains take the same steps:
// both as 16-row tiles, then each solved.
template <int NC, bool RT>
TK_ST_INLINE void right_pair8(i64 k, i64 d, float* a, const float* b, float* c, i64 ldc) {
  const i64 k4 = 4 * k;
  alignas(32) float h0[8 * NC], h1[8 * NC];
  if constexpr (RT)
    chain_pair<NC, true>(h0, h1, a, a + 8 * k, b, k4, d + NC, k);
  else
    chain_pair<NC, false>(h0, h1, a, a + 8 * k, b, k4, 0, d);
  {
    r8 t[NC];
#pragma GCC unroll 12
    for (int j = 0; j < NC; ++j) t[j] = V8::loadu(h0 + 8 * j);
    right_finish<V8, 8, NC, RT>(t, k, d, a, b, c, ldc);
  }
  r8 t[NC];
#pragma GCC unroll 12
  for (int j = 0; j < NC; ++j) t[j] = V8::loadu(h1 + 8 * j);
  right_finish<V8, 8, NC, RT>(t, k, d, a + 8 * k, b, c + 8, ldc);
}

template <int NC, bool RT>
__attribute__((noinline)) void right_group(i64 m, i64 k, i64 d, float* pa, const float* b,
                                           float* c, i64 ldc) {
  using N2 = simd::narrow<V4, 2>;
  using N1 = simd::narrow<V4, 1>;
  // The 8-row blocks in pairs, then a last odd block and the tails.
  i64 r0 = 0;
  for (; r0 + 16 <= m; r0 += 16) right_pair8<NC, RT>(k, d, pa + r0 * k, b, c + r0, ldc);
  tiles_forward<8>(m - r0, [&](i64 q, i64 h) {
    const i64 r = r0 + q;
    float* a = pa + r * k;
    float* ct = c + r;
    switch (h) {
      case 8: right_block<V8, 8, NC, RT>(k, d, a, b, ct, ldc); break;
      case 4: right_block<V4, 4, NC, RT>(k, d, a, b, ct, ldc); break;
      case 2: right_block<N2, 2, NC, RT>(k, d, a, b, ct, ldc); break;
      default: right_block<N1, 1, NC, RT>(k, d, a, b, ct, ldc); break;
    }
  });
}

// An edge group of w = 2 or 1 columns at step d = q(j0).
template <bool RT>
void right_edge(i64 m, i64 w, i64 k, i64 d, float* pa, const float* b, float* c, i64 ldc) {
  using E = real_elem<float>;
  tiles_forward<8>(m, [&](i64 r, i64 h) {
    float* a = pa + r * k;
    float* ct = c + r;
    if constexpr (RT) {
      if (k - d - w > 0)
        tri_gemm_sub<E, false, false>::run(h, w, k - d - w, a + h * (d + w), b + w * (d + w), ct,
                                           ldc);
    } else {
      if (d > 0) tri_gemm_sub<E, false, false>::run(h, w, d, a, b, ct, ldc);
    }
    tri_solve<E, false>::template right<!RT>(h, w, a + h * d, b + w * d, ct, ldc);
  });
}

template <bool RT>
int kernel_right(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  if (m <= 0 || n <= 0) return 0;
  auto group = [&](i64 j0, i64 w) {
    const float* b = pb + j0 * k;
    float* cg = c + j0 * ldc;
    const i64 d = j0 - doff;
    switch (w) {
      case 12: right_group<12, RT>(m, k, d, pa, b, cg, ldc); break;
      case 8: right_group<8, RT>(m, k, d, pa, b, cg, ldc); break;
      case 4: right_group<4, RT>(m, k, d, pa, b, cg, ldc); break;
      default: right_edge<RT>(m, w, k, d, pa, b, cg, ldc); break;
    }
  };
  if constexpr (!RT) {
    i64 j = 0;
    for (; n - j >= 12; j += 12) group(j, 12);
    if (n - j >= 8) {
      group(j, 8);
      j += 8;
    } else if (n - j >= 4) {
      group(j, 4);
      j += 4;
    }
    if (n - j >= 2) {
      group(j, 2);
      j += 2;
    }
    if (n - j >= 1) group(j, 1);
  } else {
    const i64 whole = n & ~i64(3);
    if (n & 1) group(n - 1, 1);
    if (n & 2) group(whole, 2);
    i64 j = whole;
    for (; j >= 12; j -= 12) group(j - 12, 12);
    if (j > 0) group(0, j);
  }
  return 0;
}

inline int kernel_LN(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  return kernel_left<true>(m, n, k, pa, pb, c, ldc, doff);
}
inline int kernel_LT(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  return kernel_left<false>(m, n, k, pa, pb, c, ldc, doff);
}
inline int kernel_RN(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  return kernel_right<false>(m, n, k, pa, pb, c, ldc, doff);
}
inline int kernel_RT(i64 m, i64 n, i64 k, float* pa, float* pb, float* c, i64 ldc, i64 doff) {
  return kernel_right<true>(m, n, k, pa, pb, c, ldc, doff);
}

}  // namespace strsm_8x4
}  // namespace TESMIRA_KNS

#undef TK_ST_INLINE
