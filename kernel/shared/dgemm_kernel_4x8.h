// The double-precision GEMM micro-kernel of the AVX2/FMA3 targets
// (dgemm_kernel_4x8): C(0..m-1, 0..n-1) += alpha * PA * PB, PA an inner panel
// block of width m (4-row panels, then tails of 2 and 1) and PB an outer
// panel block of width n (8-column panels, then tails of 4, 2 and 1), both
// of depth k, with 256-bit AVX vectors and FMA3.
//
// Columns run in groups of 24 (three outer panels), each in two halves of
// 12 columns that are first copied into one contiguous 12-wide stretch on
// the stack; the rest of n (0 to 23 columns) is read in place, panel by
// panel. Within a column block the row tiles are 4, then 2, then 1 rows.
// The stack copy holds haswell_dgemm_expand_depth depth steps; a deeper call
// (none is made) reads the two panels of each half in place instead, with
// the same order of operations, so the copy can never overrun.
//
// Order of operations, fixed, so results repeat bit for bit:
//  - every element of C has its own sum over the depth in increasing kk,
//    one fused multiply-add a step; 4-row tiles of 12, 8 and 4 columns start
//    from the product of the first step when k >= 8, every other tile from
//    +0.0;
//  - the 4 x 1 tile keeps four partial sums per row: within each group of 8
//    depth steps step t goes to sum t mod 4, the k mod 8 remaining steps to
//    sum 0, and they are combined as (p0 + p1) + (p2 + p3);
//  - each sum is multiplied by alpha (rounded), then added to C (rounded).
// alpha is never tested: alpha 0 still adds 0 * sum.
#pragma once
#include <immintrin.h>

#include <cassert>
#include <cstdint>

#include "kernel/shared/dgemm_kernel_depth.h"

#ifndef TESMIRA_KNS
#error "kernel headers are included by kernel sources only"
#endif

#define TK_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace dgemm_4x8_detail {

using i64 = std::int64_t;

// Where B's values of a column block come from: NV vectors of 4 columns per
// depth step, vector v of step kk at q[v] + kk*S.
template <int S, int NV>
struct b_source {
  const double* q[NV];
};

// Bytes ahead of the A value being read that 4-row tiles prefetch.
inline constexpr int kPrefetchA = 640;

// One depth step of an H x 4NV tile: three (or fewer) vector loads of B,
// one broadcast of A per row, H*NV fused multiply-adds.
template <int H, int NV>
TK_INLINE void step_rows(__m256d (&acc)[H][NV], const double* a,
                         const double* const (&q)[NV], i64 off) {
  __m256d bv[NV];
#pragma GCC unroll 4
  for (int v = 0; v < NV; ++v) bv[v] = _mm256_loadu_pd(q[v] + off);
#pragma GCC unroll 4
  for (int i = 0; i < H; ++i) {
    const __m256d av = _mm256_broadcast_sd(a + i);
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) acc[i][v] = _mm256_fmadd_pd(av, bv[v], acc[i][v]);
  }
}

// A tile of H rows (4, 2 or 1) by 4*NV columns (12, 8 or 4). `a` is the
// tile's A panel (H values per depth step), `c` the tile's first element.
template <int H, int NV, int S>
TK_INLINE void tile_rows(i64 k, double alpha, const double* a,
                         const b_source<S, NV>& b, double* c, i64 ldc) {
  __m256d acc[H][NV];
  const double* q[NV];
#pragma GCC unroll 4
  for (int v = 0; v < NV; ++v) q[v] = b.q[v];
  if constexpr (H == 4) {
    // The tile's columns of C are read at its end: ask for them now, so
    // that they arrive while the depth loop runs.
#pragma GCC unroll 12
    for (int j = 0; j < 4 * NV; ++j) {
      _mm_prefetch(reinterpret_cast<const char*>(c + j * ldc), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(c + j * ldc + 3), _MM_HINT_T0);
    }
  }
  i64 kk = 0;
  if (H == 4 && k >= 8) {
    // Start from the product of the first depth step.
    __m256d bv[NV];
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) bv[v] = _mm256_loadu_pd(q[v]);
#pragma GCC unroll 4
    for (int i = 0; i < H; ++i) {
      const __m256d av = _mm256_broadcast_sd(a + i);
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) acc[i][v] = _mm256_mul_pd(av, bv[v]);
    }
    kk = 1;
  } else {
#pragma GCC unroll 4
    for (int i = 0; i < H; ++i)
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) acc[i][v] = _mm256_setzero_pd();
  }
  for (; kk + 8 <= k; kk += 8) {
    const double* ak = a + kk * H;
#pragma GCC unroll 8
    for (int t = 0; t < 8; ++t) {
      if (H == 4 && (t & 1) == 0)
        _mm_prefetch(reinterpret_cast<const char*>(ak + t * H) + kPrefetchA,
                     _MM_HINT_T0);
      step_rows<H, NV>(acc, ak + t * H, q, (kk + t) * S);
    }
  }
  for (; kk < k; ++kk) step_rows<H, NV>(acc, a + kk * H, q, kk * S);

  const __m256d va = _mm256_set1_pd(alpha);
  if constexpr (H == 4) {
    // Rows hold 4 columns each: transpose every 4 x 4 block into columns of
    // C, which are contiguous.
#pragma GCC unroll 4
    for (int v = 0; v < NV; ++v) {
      const __m256d r0 = _mm256_mul_pd(acc[0][v], va);
      const __m256d r1 = _mm256_mul_pd(acc[1][v], va);
      const __m256d r2 = _mm256_mul_pd(acc[2][v], va);
      const __m256d r3 = _mm256_mul_pd(acc[3][v], va);
      const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
      const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
      const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
      const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
      const __m256d col[4] = {_mm256_permute2f128_pd(t0, t2, 0x20),
                              _mm256_permute2f128_pd(t1, t3, 0x20),
                              _mm256_permute2f128_pd(t0, t2, 0x31),
                              _mm256_permute2f128_pd(t1, t3, 0x31)};
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
        double* cc = c + (4 * v + t) * ldc;
        _mm256_storeu_pd(cc, _mm256_add_pd(_mm256_loadu_pd(cc), col[t]));
      }
    }
  } else {
    alignas(32) double prod[H][4 * NV];
#pragma GCC unroll 4
    for (int i = 0; i < H; ++i)
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v)
        _mm256_store_pd(&prod[i][4 * v], _mm256_mul_pd(acc[i][v], va));
    for (int j = 0; j < 4 * NV; ++j)
#pragma GCC unroll 2
      for (int i = 0; i < H; ++i) c[i + j * ldc] = c[i + j * ldc] + prod[i][j];
  }
}

// Row tiles of one column block 4*NV columns wide.
template <int NV, int S>
__attribute__((noinline)) void block_rows(i64 m, i64 k, double alpha,
                                          const double* pa,
                                          const b_source<S, NV>& b, double* c,
                                          i64 ldc) {
  i64 i = 0;
  for (; i + 4 <= m; i += 4) tile_rows<4, NV, S>(k, alpha, pa + i * k, b, c + i, ldc);
  if (m & 2) {
    tile_rows<2, NV, S>(k, alpha, pa + i * k, b, c + i, ldc);
    i += 2;
  }
  if (m & 1) tile_rows<1, NV, S>(k, alpha, pa + i * k, b, c + i, ldc);
}

// The 2-column tail panel (B: 2 values per depth step).
inline __attribute__((noinline)) void block_w2(i64 m, i64 k, double alpha,
                                               const double* pa, const double* b,
                                               double* c, i64 ldc) {
  i64 i = 0;
  for (; i + 4 <= m; i += 4) {
    const double* a = pa + i * k;
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    for (i64 kk = 0; kk < k; ++kk) {
      const __m256d av = _mm256_loadu_pd(a + 4 * kk);
      acc0 = _mm256_fmadd_pd(av, _mm256_broadcast_sd(b + 2 * kk), acc0);
      acc1 = _mm256_fmadd_pd(av, _mm256_broadcast_sd(b + 2 * kk + 1), acc1);
    }
    const __m256d va = _mm256_set1_pd(alpha);
    double* c0 = c + i;
    double* c1 = c + i + ldc;
    _mm256_storeu_pd(c0, _mm256_add_pd(_mm256_loadu_pd(c0), _mm256_mul_pd(acc0, va)));
    _mm256_storeu_pd(c1, _mm256_add_pd(_mm256_loadu_pd(c1), _mm256_mul_pd(acc1, va)));
  }
  if (m & 2) {
    const double* a = pa + i * k;
    __m128d acc0 = _mm_setzero_pd(), acc1 = _mm_setzero_pd();
    for (i64 kk = 0; kk < k; ++kk) {
      const __m128d av = _mm_loadu_pd(a + 2 * kk);
      acc0 = _mm_fmadd_pd(av, _mm_loaddup_pd(b + 2 * kk), acc0);
      acc1 = _mm_fmadd_pd(av, _mm_loaddup_pd(b + 2 * kk + 1), acc1);
    }
    const __m128d va = _mm_set1_pd(alpha);
    double* c0 = c + i;
    double* c1 = c + i + ldc;
    _mm_storeu_pd(c0, _mm_add_pd(_mm_loadu_pd(c0), _mm_mul_pd(acc0, va)));
    _mm_storeu_pd(c1, _mm_add_pd(_mm_loadu_pd(c1), _mm_mul_pd(acc1, va)));
    i += 2;
  }
  if (m & 1) {
    const double* a = pa + i * k;
    __m128d acc = _mm_setzero_pd();  // (column 0, column 1)
    for (i64 kk = 0; kk < k; ++kk)
      acc = _mm_fmadd_pd(_mm_loaddup_pd(a + kk), _mm_loadu_pd(b + 2 * kk), acc);
    alignas(16) double prod[2];
    _mm_store_pd(prod, _mm_mul_pd(acc, _mm_set1_pd(alpha)));
    c[i] = c[i] + prod[0];
    c[i + ldc] = c[i + ldc] + prod[1];
  }
}

// The 1-column tail panel (B: 1 value per depth step).
inline __attribute__((noinline)) void block_w1(i64 m, i64 k, double alpha,
                                               const double* pa, const double* b,
                                               double* c, i64 ldc) {
  i64 i = 0;
  for (; i + 4 <= m; i += 4) {
    const double* a = pa + i * k;
    // Four partial sums: step t of each group of 8 goes to sum t mod 4, the
    // remaining k mod 8 steps to sum 0.
    __m256d p[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(),
                    _mm256_setzero_pd()};
    i64 kk = 0;
    for (; kk + 8 <= k; kk += 8) {
#pragma GCC unroll 8
      for (int t = 0; t < 8; ++t)
        p[t & 3] = _mm256_fmadd_pd(_mm256_loadu_pd(a + 4 * (kk + t)),
                                   _mm256_broadcast_sd(b + kk + t), p[t & 3]);
    }
    for (; kk < k; ++kk)
      p[0] = _mm256_fmadd_pd(_mm256_loadu_pd(a + 4 * kk), _mm256_broadcast_sd(b + kk),
                             p[0]);
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(p[0], p[1]), _mm256_add_pd(p[2], p[3]));
    double* c0 = c + i;
    _mm256_storeu_pd(c0, _mm256_add_pd(_mm256_loadu_pd(c0),
                                       _mm256_mul_pd(sum, _mm256_set1_pd(alpha))));
  }
  if (m & 2) {
    const double* a = pa + i * k;
    __m128d acc = _mm_setzero_pd();
    for (i64 kk = 0; kk < k; ++kk)
      acc = _mm_fmadd_pd(_mm_loadu_pd(a + 2 * kk), _mm_loaddup_pd(b + kk), acc);
    double* c0 = c + i;
    _mm_storeu_pd(c0, _mm_add_pd(_mm_loadu_pd(c0), _mm_mul_pd(acc, _mm_set1_pd(alpha))));
    i += 2;
  }
  if (m & 1) {
    const double* a = pa + i * k;
    double s = 0.0;
    for (i64 kk = 0; kk < k; ++kk) s = __builtin_fma(a[kk], b[kk], s);
    const double prod = alpha * s;
    c[i] = c[i] + prod;
  }
}

// Copies a 12-column stretch, read from three 4-column pieces of 8-wide
// panels, into one 12-wide panel at `buf`.
TK_INLINE void expand_b(i64 k, const b_source<8, 3>& src, double* buf) {
  const double* q0 = src.q[0];
  const double* q1 = src.q[1];
  const double* q2 = src.q[2];
  for (i64 kk = 0; kk < k; ++kk) {
    _mm256_store_pd(buf, _mm256_loadu_pd(q0));
    _mm256_store_pd(buf + 4, _mm256_loadu_pd(q1));
    _mm256_store_pd(buf + 8, _mm256_loadu_pd(q2));
    q0 += 8, q1 += 8, q2 += 8, buf += 12;
  }
}

}  // namespace dgemm_4x8_detail

inline int dgemm_kernel_4x8(std::int64_t m, std::int64_t n, std::int64_t k,
                            double alpha, const double* pa, const double* pb,
                            double* c, std::int64_t ldc) {
  using namespace dgemm_4x8_detail;
  if (m <= 0 || n <= 0 || k <= 0) return 0;
  // No caller passes a deeper block; one that did would be computed in place.
  assert(k <= ::tesmira::haswell_dgemm_expand_depth);
  alignas(4096) double expand[::tesmira::haswell_dgemm_expand_depth * 12];
  const bool use_expand = k <= ::tesmira::haswell_dgemm_expand_depth;

  i64 j = 0;
  for (; j + 24 <= n; j += 24) {
    const double* p0 = pb + j * k;
    const double* p1 = p0 + 8 * k;
    const double* p2 = p1 + 8 * k;
    // Columns j .. j+11: all of panel p0, the first 4 columns of p1; then
    // columns j+12 .. j+23: the last 4 columns of p1, all of p2.
    const b_source<8, 3> halves[2] = {{{p0, p0 + 4, p1}}, {{p1 + 4, p2, p2 + 4}}};
    for (int h = 0; h < 2; ++h) {
      double* ch = c + (j + 12 * h) * ldc;
      if (use_expand) {
        expand_b(k, halves[h], expand);
        const b_source<12, 3> b{{expand, expand + 4, expand + 8}};
        block_rows<3, 12>(m, k, alpha, pa, b, ch, ldc);
      } else {
        block_rows<3, 8>(m, k, alpha, pa, halves[h], ch, ldc);
      }
    }
  }
  // The rest, in place: full 8-column panels, then the 4-, 2-, 1-column tails.
  i64 r = n - j;
  for (; r >= 8; r -= 8, j += 8) {
    const double* p = pb + j * k;
    const b_source<8, 2> b{{p, p + 4}};
    block_rows<2, 8>(m, k, alpha, pa, b, c + j * ldc, ldc);
  }
  if (r & 4) {
    const b_source<4, 1> b{{pb + j * k}};
    block_rows<1, 4>(m, k, alpha, pa, b, c + j * ldc, ldc);
    j += 4;
  }
  if (r & 2) {
    block_w2(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
    j += 2;
  }
  if (r & 1) block_w1(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc);
  return 0;
}

}  // namespace TESMIRA_KNS

#undef TK_INLINE
