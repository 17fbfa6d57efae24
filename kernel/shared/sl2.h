// Single-precision Level-2 kernels: the matrix-vector
// products gemv_n and gemv_t, and the symmetric products symv_U and symv_L.
// gemv_n and gemv_t walk rows in blocks of up to 4096 (a multiple of 4 rows
// each) and have their own orders of operations, given at each helper; the
// last m mod 4 rows are done apart. symv_U and symv_L are the shared
// symmetric templates on 8-row (upper) and 4-row (lower) vectors, their lane
// sums taken in pairs.
//
// Work buffer (no alignment needed):
//   gemv_n: min(m - m mod 4, 4096) floats when incy != 1 (partial results of
//           the current block), else none.
//   gemv_t: min(m, 4096) floats for a contiguous copy of the block's x when
//           incx != 1, then min(n - n mod 4, 4096) column sums.
//   symv:   none.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemv_4.h"
#include "kernel/shared/simd/simd.h"
#include "kernel/shared/symv_4.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace sl2 {

using i64 = std::int64_t;

// The 256-bit float backend with FMA3 (Fused) or without: the kernels below
// are written once for both; each comment gives the fused form, and without
// FMA every fused step is a rounded product and then a rounded sum.
template <bool Fused>
using f8_of = std::conditional_t<Fused, simd::avx2<float>, simd::avx<float>>;
template <bool Fused> inline __m128 madd4(__m128 a, __m128 b, __m128 c) {
  return simd::madd<typename f8_of<Fused>::half>(a, b, c);
}
template <bool Fused> inline __m256 madd8(__m256 a, __m256 b, __m256 c) {
  return simd::madd<f8_of<Fused>>(a, b, c);
}

inline constexpr i64 block_rows = 4096;

// (l0 + l1) + (l2 + l3) of a 4-lane register.
inline float pair_sum4(__m128 v) {
  alignas(16) float l[4];
  _mm_store_ps(l, v);
  return (l[0] + l[1]) + (l[2] + l[3]);
}

// An 8-lane register as u_l = l_(l+4) + l_l, then (u0 + u1) + (u2 + u3).
inline float pair_sum8(__m256 v) {
  return pair_sum4(_mm_add_ps(_mm256_extractf128_ps(v, 1), _mm256_castps256_ps128(v)));
}

// The lane sums of the symmetric kernels.
struct pair_sum {
  template <class V> static float sum(typename V::reg v) {
    if constexpr (V::width == 8)
      return pair_sum8(v);
    else
      return pair_sum4(v);
  }
};

// ---- no transpose ----------------------------------------------------------

// W = 8 or 4 columns c[0..W-1] with values xv[0..W-1], nb rows (a multiple
// of 4) added into t. Rows in this order:
//   a 4-row head if nb mod 8 >= 4, then an 8-row head if nb mod 16 >= 8:
//     E = fma(c_k, x_k, E) over the even columns, O the same over the odd
//     ones, both from +0; t = ((O + E)*alpha) + t, each step rounded;
//   16-row blocks: S = fma(c_k, x_k, S) for k = 0..W-1 from +0;
//     t = fma(S, alpha, t).
template <int W, bool Fused = true>
inline void n_kernel_cols(i64 nb, const float* const* c, const float* xv, float* t,
                          float alpha) {
  __m256 xb[W];
  for (int k = 0; k < W; ++k) xb[k] = _mm256_set1_ps(xv[k]);
  const __m256 al = _mm256_set1_ps(alpha);
  i64 i = 0;
  if (nb & 4) {
    __m128 e = _mm_setzero_ps(), o = e;
    for (int k = 0; k < W; k += 2) {
      e = madd4<Fused>(_mm_loadu_ps(c[k] + i), _mm256_castps256_ps128(xb[k]), e);
      o = madd4<Fused>(_mm_loadu_ps(c[k + 1] + i), _mm256_castps256_ps128(xb[k + 1]), o);
    }
    const __m128 s = _mm_mul_ps(_mm_add_ps(o, e), _mm256_castps256_ps128(al));
    _mm_storeu_ps(t + i, _mm_add_ps(s, _mm_loadu_ps(t + i)));
    i += 4;
  }
  if (nb & 8) {
    __m256 e = _mm256_setzero_ps(), o = e;
    for (int k = 0; k < W; k += 2) {
      e = madd8<Fused>(_mm256_loadu_ps(c[k] + i), xb[k], e);
      o = madd8<Fused>(_mm256_loadu_ps(c[k + 1] + i), xb[k + 1], o);
    }
    const __m256 s = _mm256_mul_ps(_mm256_add_ps(o, e), al);
    _mm256_storeu_ps(t + i, _mm256_add_ps(s, _mm256_loadu_ps(t + i)));
    i += 8;
  }
  for (; i < nb; i += 16) {
    __m256 s0 = _mm256_setzero_ps(), s1 = s0;
    for (int k = 0; k < W; ++k) {
      s0 = madd8<Fused>(_mm256_loadu_ps(c[k] + i), xb[k], s0);
      s1 = madd8<Fused>(_mm256_loadu_ps(c[k] + i + 8), xb[k], s1);
    }
    _mm256_storeu_ps(t + i, madd8<Fused>(s0, al, _mm256_loadu_ps(t + i)));
    _mm256_storeu_ps(t + i + 8, madd8<Fused>(s1, al, _mm256_loadu_ps(t + i + 8)));
  }
}

// Two columns: x'_k = alpha*x_k, then per row t = (t + c0*x'_0) + c1*x'_1,
// every product and sum rounded.
inline void n_kernel_4x2(i64 nb, const float* c0, const float* c1, const float* xv,
                         float* t, float alpha) {
  const __m128 x0 = _mm_set1_ps(alpha * xv[0]), x1 = _mm_set1_ps(alpha * xv[1]);
  for (i64 i = 0; i < nb; i += 4) {
    __m128 y = _mm_add_ps(_mm_loadu_ps(t + i), _mm_mul_ps(_mm_loadu_ps(c0 + i), x0));
    y = _mm_add_ps(y, _mm_mul_ps(_mm_loadu_ps(c1 + i), x1));
    _mm_storeu_ps(t + i, y);
  }
}

// The 8- and 4-column groups of the sweep below (n_kernel_cols); another
// set passes its own (Cols::template cols<W>(nb, c, xv, t, alpha)).
template <bool Fused> struct n_cols {
  template <int W>
  static void cols(i64 nb, const float* const* c, const float* xv, float* t, float alpha) {
    n_kernel_cols<W, Fused>(nb, c, xv, t, alpha);
  }
};

// The column sweep of one row block: groups of 8 columns, then one of 4, a
// pair and a single column (x contiguous); strided x is gathered four
// values at a time into a local array, the last n mod 4 columns one by one.
template <bool Fused = true, class Cols = n_cols<Fused>> struct n_sweep {
  using f8 = f8_of<Fused>;
  static constexpr i64 block_rows = sl2::block_rows;
  static void sweep(i64 nb, const float* ap, i64 lda, const float* x, i64 incx, i64 n,
                    float* t, float alpha) {
    i64 j = 0;
    if (incx == 1) {
      for (; n - j >= 8; j += 8, ap += 8 * lda) {
        const float* c[8];
        for (int k = 0; k < 8; ++k) c[k] = ap + k * lda;
        Cols::template cols<8>(nb, c, x + j, t, alpha);
      }
      if (n - j >= 4) {
        const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
        Cols::template cols<4>(nb, c, x + j, t, alpha);
        j += 4;
        ap += 4 * lda;
      }
      if (n & 2) {
        n_kernel_4x2(nb, ap, ap + lda, x + j, t, alpha);
        j += 2;
        ap += 2 * lda;
      }
      if (n & 1) gemv::n_kernel_4x1<f8>(nb, ap, x[j], t, alpha);
      return;
    }
    for (; n - j >= 4; j += 4, ap += 4 * lda) {
      const float xv[4] = {x[j * incx], x[(j + 1) * incx], x[(j + 2) * incx],
                           x[(j + 3) * incx]};
      const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
      Cols::template cols<4>(nb, c, xv, t, alpha);
    }
    for (; j < n; ++j, ap += lda) gemv::n_kernel_4x1<f8>(nb, ap, x[j * incx], t, alpha);
  }
};

template <bool Fused = true, class Cols = n_cols<Fused>>
inline int gemv_n(i64 m, i64 n, i64, float alpha, const float* a, i64 lda,
                  const float* x, i64 incx, float* y, i64 incy, float* buffer) {
  return gemv::gemv_n_frame<n_sweep<Fused, Cols>>(m, n, alpha, a, lda, x, incx, y, incy,
                                                  buffer);
}

// ---- transposed ------------------------------------------------------------

// N column sums over nb rows (a multiple of 4), written to out[0..N-1]: an
// 8-lane accumulator per column from +0 takes a 4-row head (nb mod 8 >= 4)
// into lanes 0-3, an 8-row head (nb mod 16 >= 8), then blocks of 16 rows as
// two groups of 8, by acc = fma(x_i, c(i), acc); each sum is pair_sum8.
// Every column's sum is its own, so N columns at once give the bits of N/4
// four-column calls. Prefetch: x and the columns 384 bytes ahead.
template <int N, bool Prefetch>
inline void t_kernel_cols(i64 nb, const float* const* c, const float* x, float* out) {
  __m256 s[N];
  i64 i = 0;
  for (int k = 0; k < N; ++k) s[k] = _mm256_setzero_ps();
  if (nb & 4) {
    const __m128 xv = _mm_loadu_ps(x);
    for (int k = 0; k < N; ++k)
      s[k] = _mm256_zextps128_ps256(_mm_fmadd_ps(xv, _mm_loadu_ps(c[k]), _mm_setzero_ps()));
    i = 4;
  }
  if (nb & 8) {
    const __m256 xv = _mm256_loadu_ps(x + i);
    for (int k = 0; k < N; ++k) s[k] = _mm256_fmadd_ps(xv, _mm256_loadu_ps(c[k] + i), s[k]);
    i += 8;
  }
  for (; i < nb; i += 16) {
    if constexpr (Prefetch) {
      _mm_prefetch(reinterpret_cast<const char*>(x + i) + 384, _MM_HINT_T0);
      for (int k = 0; k < N; ++k)
        _mm_prefetch(reinterpret_cast<const char*>(c[k] + i) + 384, _MM_HINT_T0);
    }
    const __m256 xa = _mm256_loadu_ps(x + i), xb = _mm256_loadu_ps(x + i + 8);
    for (int k = 0; k < N; ++k) {
      s[k] = _mm256_fmadd_ps(xa, _mm256_loadu_ps(c[k] + i), s[k]);
      s[k] = _mm256_fmadd_ps(xb, _mm256_loadu_ps(c[k] + i + 8), s[k]);
    }
  }
  for (int k = 0; k < N; ++k) out[k] = pair_sum8(s[k]);
}

// The four-column helper, with prefetch.
template <int = 0>
inline void t_kernel_4x4(i64 nb, const float* const* c, const float* x, float* out) {
  t_kernel_cols<4, true>(nb, c, x, out);
}

// Four column sums over nb rows (a multiple of 4) without fused operations,
// each column in two 8-lane accumulators P and Q from +0: a 4-row head
// (nb mod 8 >= 4) into lanes 0-3 of P, an 8-row head (nb mod 16 >= 8) into
// P, then blocks of 16 rows, rows 0-7 into P and 8-15 into Q, except for
// column 1, whose halves go the other way; acc = acc + x_i*c(i), rounded;
// each sum is pair_sum8(Q + P).
inline void t_kernel_4x4_pq(i64 nb, const float* const* c, const float* x, float* out) {
  __m256 p[4], q[4];
  for (int k = 0; k < 4; ++k) p[k] = q[k] = _mm256_setzero_ps();
  i64 i = 0;
  if (nb & 4) {
    const __m128 xv = _mm_loadu_ps(x);
    for (int k = 0; k < 4; ++k)
      p[k] = _mm256_insertf128_ps(_mm256_setzero_ps(),
                                  _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(xv, _mm_loadu_ps(c[k]))),
                                  0);
    i = 4;
  }
  if (nb & 8) {
    const __m256 xv = _mm256_loadu_ps(x + i);
    for (int k = 0; k < 4; ++k)
      p[k] = _mm256_add_ps(p[k], _mm256_mul_ps(xv, _mm256_loadu_ps(c[k] + i)));
    i += 8;
  }
  for (; i < nb; i += 16) {
    const __m256 xa = _mm256_loadu_ps(x + i), xb = _mm256_loadu_ps(x + i + 8);
    for (int k = 0; k < 4; ++k) {
      __m256& first = k == 1 ? q[k] : p[k];
      __m256& second = k == 1 ? p[k] : q[k];
      first = _mm256_add_ps(first, _mm256_mul_ps(xa, _mm256_loadu_ps(c[k] + i)));
      second = _mm256_add_ps(second, _mm256_mul_ps(xb, _mm256_loadu_ps(c[k] + i + 8)));
    }
  }
  for (int k = 0; k < 4; ++k) out[k] = pair_sum8(_mm256_add_ps(q[k], p[k]));
}

// Wide (0 or a multiple of 4): groups of that many columns, as far as they
// fill the column block, through t_kernel_cols without prefetch (the frame's
// cols_wide); the rest of the four-column groups through Four.
template <int Wide> struct t_wide {
  static constexpr i64 wide = Wide;
  static void cols_wide(i64 nb, i64, const float* ap, i64 lda, const float* x, float* out) {
    const float* c[Wide];
    for (int k = 0; k < Wide; ++k) c[k] = ap + k * lda;
    t_kernel_cols<Wide, false>(nb, c, x, out);
  }
};
template <> struct t_wide<0> {};

// The helpers of the frame: y_j = alpha*s + y_j (product rounded) for the
// sums of every column; tail rows with x'_r = alpha*x_r, then per column
// p_r = x'_r*A(r, j) and y_j = ((p_0 + p_1) + p_2) + y_j over the rows there
// are, unfused.
// Four: the four-column sums (t_kernel_4x4 or t_kernel_4x4_pq).
template <void (*Four)(i64, const float* const*, const float*, float*) = &t_kernel_4x4<>,
          int Wide = 0>
struct t_parts : t_wide<Wide> {
  static constexpr i64 block_rows = sl2::block_rows;
  static void cols4(i64 nb, const float* ap, i64 lda, const float* x, float* out) {
    const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
    Four(nb, c, x, out);
  }
  static void add_y(i64 count, float alpha, const float* src, float* y, i64 incy) {
    if (incy == 1) {
      const __m128 al = _mm_set1_ps(alpha);
      i64 i = 0;
      for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(y + i, _mm_add_ps(_mm_mul_ps(al, _mm_loadu_ps(src + i)),
                                        _mm_loadu_ps(y + i)));
      for (; i < count; ++i) y[i] = alpha * src[i] + y[i];
      return;
    }
    for (i64 i = 0; i < count; ++i) y[i * incy] = alpha * src[i] + y[i * incy];
  }
  static void tail(i64 m1, i64 m3, i64 n, float alpha, const float* a, i64 lda,
                   const float* x, i64 incx, float* y, i64 incy) {
    const float* at = a + m1;
    const float* xt = x + m1 * incx;
    float xs[3];
    for (i64 r = 0; r < m3; ++r) xs[r] = alpha * xt[r * incx];
    for (i64 j = 0; j < n; ++j, at += lda, y += incy) {
      float s = xs[0] * at[0];
      if (m3 > 1) s = s + xs[1] * at[1];
      if (m3 > 2) s = s + xs[2] * at[2];
      y[0] = s + y[0];
    }
  }
};

template <void (*Four)(i64, const float* const*, const float*, float*) = &t_kernel_4x4<>,
          int Wide = 0>
inline int gemv_t(i64 m, i64 n, i64, float alpha, const float* a, i64 lda,
                  const float* x, i64 incx, float* y, i64 incy, float* buffer) {
  return gemv::gemv_t_frame<t_parts<Four, Wide>>(m, n, alpha, a, lda, x, incx, y, incy,
                                                 buffer);
}

// ---- symmetric -------------------------------------------------------------

// Without FMA the lower form runs its rows on 8-row vectors when their count
// is a multiple of 8 (else on 4-row ones).
template <bool Fused = true>
inline int symv_U(i64 m, i64 offset, float alpha, const float* a, i64 lda,
                  const float* x, i64 incx, float* y, i64 incy, float* w) {
  return symv::symv_U_v<f8_of<Fused>, pair_sum>(m, offset, alpha, a, lda, x, incx, y, incy, w);
}

template <bool Fused = true>
inline int symv_L(i64 m, i64 offset, float alpha, const float* a, i64 lda,
                  const float* x, i64 incx, float* y, i64 incy, float* w) {
  using H = typename f8_of<Fused>::half;
  using Wide = std::conditional_t<Fused, H, f8_of<Fused>>;
  return symv::symv_L_v<H, pair_sum, Wide>(m, offset, alpha, a, lda, x, incx, y, incy, w);
}

}  // namespace sl2
}  // namespace TESMIRA_KNS
