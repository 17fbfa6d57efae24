// Real double matrix-vector products on column-major A (m x n):
//   gemv_n: y := y + alpha*A*x      gemv_t: y := y + alpha*A^T*x
// Rows are walked in blocks of up to 2048 (a multiple of 4 rows each; the
// block's part of y, of the partial results and of x stays in cache while
// all columns pass over it), four columns per micro-kernel call; the last
// m mod 4 rows are done apart. Every product and sum has a fixed order and
// a fixed choice of fused or rounded operations (see each micro-kernel).
//
// Work buffer (no alignment needed):
//   gemv_n: min(m - m mod 4, 2048) doubles when incy != 1 (partial results
//           of the current block; only the block's rows are cleared), else
//           none.
//   gemv_t: min(m, 2048) + min(n, 2048) doubles: a contiguous copy of the
//           block's x when incx != 1, then the column sums.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace gemv {

using i64 = std::int64_t;

inline constexpr i64 block_rows = 2048;


// ---- no transpose ----------------------------------------------------------

// Per row: s = fma(x2, a2, x0*a0) + fma(x3, a3, x1*a1); t = fma(s, alpha, t).
inline void n_kernel_4x4(i64 rows, const double* a0, const double* a1,
                         const double* a2, const double* a3, const double* xv,
                         double* t, double alpha) {
  const __m256d x0 = _mm256_set1_pd(xv[0]), x1 = _mm256_set1_pd(xv[1]);
  const __m256d x2 = _mm256_set1_pd(xv[2]), x3 = _mm256_set1_pd(xv[3]);
  const __m256d al = _mm256_set1_pd(alpha);
  auto row4 = [&](i64 i) {
    const __m256d p = _mm256_fmadd_pd(x2, _mm256_loadu_pd(a2 + i),
                                      _mm256_mul_pd(x0, _mm256_loadu_pd(a0 + i)));
    const __m256d q = _mm256_fmadd_pd(x3, _mm256_loadu_pd(a3 + i),
                                      _mm256_mul_pd(x1, _mm256_loadu_pd(a1 + i)));
    _mm256_storeu_pd(t + i, _mm256_fmadd_pd(_mm256_add_pd(p, q), al,
                                            _mm256_loadu_pd(t + i)));
  };
  i64 i = 0;
  for (; i + 8 <= rows; i += 8) {
    row4(i);
    row4(i + 4);
  }
  if (i < rows) row4(i);
}

// Per row: s = x0*a0 + x1*a1 (both rounded); t = fma(s, alpha, t).
inline void n_kernel_4x2(i64 rows, const double* a0, const double* a1,
                         const double* xv, double* t, double alpha) {
  const __m256d x0 = _mm256_set1_pd(xv[0]), x1 = _mm256_set1_pd(xv[1]);
  const __m256d al = _mm256_set1_pd(alpha);
  for (i64 i = 0; i < rows; i += 4) {
    const __m256d s = _mm256_add_pd(_mm256_mul_pd(x0, _mm256_loadu_pd(a0 + i)),
                                    _mm256_mul_pd(x1, _mm256_loadu_pd(a1 + i)));
    _mm256_storeu_pd(t + i, _mm256_fmadd_pd(s, al, _mm256_loadu_pd(t + i)));
  }
}

// c = alpha*x0 (rounded); per row t = t + a0*c (rounded product).
inline void n_kernel_4x1(i64 rows, const double* a0, double x0, double* t,
                         double alpha) {
  const __m128d c = _mm_set1_pd(alpha * x0);
  for (i64 i = 0; i < rows; i += 2)
    _mm_storeu_pd(t + i, _mm_add_pd(_mm_loadu_pd(t + i),
                                    _mm_mul_pd(_mm_loadu_pd(a0 + i), c)));
}

// y[i*incy] += src[i].
inline void n_add_y(i64 count, const double* src, double* y, i64 incy) {
  for (i64 i = 0; i < count; ++i) y[i * incy] = y[i * incy] + src[i];
}

inline int gemv_n(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy,
                  double* buffer) {
  if (m <= 0 || n <= 0) return 0;
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  const i64 n4 = n >> 2, nrest = n & 3;
  const double* ablk = a;
  double* yblk = y;
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < block_rows ? m1 - done : block_rows;
    double* t = incy == 1 ? yblk : buffer;
    if (incy != 1)
      for (i64 i = 0; i < nb; ++i) t[i] = 0.0;
    const double* ap = ablk;
    if (incx == 1) {
      for (i64 g = 0; g < n4; ++g, ap += 4 * lda)
        n_kernel_4x4(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, x + 4 * g, t,
                     alpha);
      if (nrest & 2) {
        n_kernel_4x2(nb, ap, ap + lda, x + 4 * n4, t, alpha);
        ap += 2 * lda;
      }
      if (nrest & 1) n_kernel_4x1(nb, ap, x[n - 1], t, alpha);
    } else {
      for (i64 g = 0; g < n4; ++g, ap += 4 * lda) {
        double xv[4];
        for (int c = 0; c < 4; ++c) xv[c] = x[(4 * g + c) * incx];
        n_kernel_4x4(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, xv, t, alpha);
      }
      for (i64 c = 0; c < nrest; ++c, ap += lda)
        n_kernel_4x1(nb, ap, x[(4 * n4 + c) * incx], t, alpha);
    }
    if (incy != 1) n_add_y(nb, buffer, yblk, incy);
    ablk += nb;
    yblk += nb * incy;
    done += nb;
  }
  if (m3 == 0) return 0;

  // Tail rows: a plain dot product per row, then y_r = t_r*alpha + y_r.
  double t[3] = {0.0, 0.0, 0.0};
  const double* at = a + m1;
  if (lda == m3 && incx == 1) {
    // The whole matrix is these rows, stored without gaps.
    const i64 nc4 = n & ~i64(3);
    i64 j = 0;
    if (m3 == 1) {
      for (; j < nc4; j += 4)
        t[0] = t[0] + (((x[j] * at[j] + x[j + 1] * at[j + 1]) + x[j + 2] * at[j + 2]) +
                       x[j + 3] * at[j + 3]);
    } else {
      for (; j < nc4; j += 4)
        for (i64 h = 0; h < 4; h += 2)
          for (i64 r = 0; r < m3; ++r)
            t[r] = t[r] + (x[j + h] * at[r + (j + h) * lda] +
                           x[j + h + 1] * at[r + (j + h + 1) * lda]);
    }
    for (; j < n; ++j)
      for (i64 r = 0; r < m3; ++r) t[r] = t[r] + at[r + j * lda] * x[j];
  } else {
    for (i64 j = 0; j < n; ++j) {
      const double xj = x[j * incx];
      for (i64 r = 0; r < m3; ++r) t[r] = t[r] + at[r + j * lda] * xj;
    }
  }
  double* yt = y + m1 * incy;
  for (i64 r = 0; r < m3; ++r) yt[r * incy] = t[r] * alpha + yt[r * incy];
  return 0;
}

// ---- transposed ------------------------------------------------------------

// Four column sums over `rows` rows (a multiple of 4): a four-lane
// accumulator per column, lane l taking rows l, l+4, ... in order by fused
// multiply-adds, reduced (l0 + l2) + (l1 + l3) and stored.
inline void t_kernel_4x4(i64 rows, const double* a0, const double* a1,
                         const double* a2, const double* a3, const double* x,
                         double* out) {
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  for (i64 i = 0; i < rows; i += 4) {
    const __m256d xv = _mm256_loadu_pd(x + i);
    s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a0 + i), xv, s0);
    s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a1 + i), xv, s1);
    s2 = _mm256_fmadd_pd(_mm256_loadu_pd(a2 + i), xv, s2);
    s3 = _mm256_fmadd_pd(_mm256_loadu_pd(a3 + i), xv, s3);
  }
  // Per column (lane0 + lane2, lane1 + lane3), then their sum.
  const __m256d lo01 = _mm256_permute2f128_pd(s0, s1, 0x20);  // s0.l01 s1.l01
  const __m256d hi01 = _mm256_permute2f128_pd(s0, s1, 0x31);  // s0.l23 s1.l23
  const __m256d lo23 = _mm256_permute2f128_pd(s2, s3, 0x20);
  const __m256d hi23 = _mm256_permute2f128_pd(s2, s3, 0x31);
  const __m256d p01 = _mm256_add_pd(lo01, hi01);  // s0: l0+l2, l1+l3; s1: ...
  const __m256d p23 = _mm256_add_pd(lo23, hi23);
  // hadd: (p01[0]+p01[1], p23[0]+p23[1], p01[2]+p01[3], p23[2]+p23[3])
  const __m256d h = _mm256_hadd_pd(p01, p23);
  alignas(32) double r[4];
  _mm256_store_pd(r, h);
  out[0] = r[0];
  out[1] = r[2];
  out[2] = r[1];
  out[3] = r[3];
}

// Two column sums with a two-lane accumulator each (lane l takes the rows
// of parity l in order), products rounded then added; lane 0 + lane 1.
inline void t_kernel_4x2(i64 rows, const double* a0, const double* a1,
                         const double* x, double* out) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0;
  for (i64 i = 0; i < rows; i += 4) {
    const __m128d xa = _mm_loadu_pd(x + i), xb = _mm_loadu_pd(x + i + 2);
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a0 + i), xa));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a1 + i), xa));
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a0 + i + 2), xb));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a1 + i + 2), xb));
  }
  out[0] = _mm_cvtsd_f64(s0) + _mm_cvtsd_f64(_mm_unpackhi_pd(s0, s0));
  out[1] = _mm_cvtsd_f64(s1) + _mm_cvtsd_f64(_mm_unpackhi_pd(s1, s1));
}

// One column sum with two two-lane accumulators (rows i, i+1 into the
// first, i+2, i+3 into the second), products rounded then added; the result
// is lane 0 + lane 1 of (first + second).
inline double t_kernel_4x1(i64 rows, const double* a0, const double* x) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0;
  for (i64 i = 0; i < rows; i += 4) {
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a0 + i), _mm_loadu_pd(x + i)));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a0 + i + 2), _mm_loadu_pd(x + i + 2)));
  }
  const __m128d s = _mm_add_pd(s0, s1);
  return _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
}

// Adds alpha times `count` sums into y: with incy 1 (count even) as
// y + sum*alpha, the product rounded; otherwise fma(sum, alpha, y).
inline void t_add_y(i64 count, double alpha, const double* src, double* y,
                    i64 incy) {
  if (incy == 1) {
    const __m256d al = _mm256_set1_pd(alpha);
    i64 i = 0;
    for (; i + 4 <= count; i += 4)
      _mm256_storeu_pd(y + i, _mm256_add_pd(_mm256_loadu_pd(y + i),
                                            _mm256_mul_pd(_mm256_loadu_pd(src + i), al)));
    for (; i < count; ++i) y[i] = y[i] + src[i] * alpha;
    return;
  }
  for (i64 i = 0; i < count; ++i) y[i * incy] = fma1(src[i], alpha, y[i * incy]);
}

inline int gemv_t(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy,
                  double* buffer) {
  if (m <= 0 || n <= 0) return 0;
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  const i64 n4 = n >> 2;
  double* xbuf = buffer;
  double* sums = buffer + (m < block_rows ? m : block_rows);
  const double* ablk = a;
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < block_rows ? m1 - done : block_rows;
    const double* xb = x + done * incx;
    if (incx != 1) {
      for (i64 i = 0; i < nb; ++i) xbuf[i] = xb[i * incx];
      xb = xbuf;
    }
    const double* ap = ablk;
    double* yj = y;
    i64 g = 0;
    while (g < n4) {
      const i64 groups = n4 - g >= block_rows / 4 ? block_rows / 4 : n4 - g;
      for (i64 k = 0; k < groups; ++k, ap += 4 * lda)
        t_kernel_4x4(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, xb, sums + 4 * k);
      t_add_y(4 * groups, alpha, sums, yj, incy);
      yj += 4 * groups * incy;
      g += groups;
    }
    if (n & 2) {
      double s[2];
      t_kernel_4x2(nb, ap, ap + lda, xb, s);
      yj[0] = fma1(alpha, s[0], yj[0]);
      yj[incy] = fma1(alpha, s[1], yj[incy]);
      ap += 2 * lda;
      yj += 2 * incy;
    }
    if (n & 1) yj[0] = fma1(alpha, t_kernel_4x1(nb, ap, xb), yj[0]);
    ablk += nb;
    done += nb;
  }
  if (m3 == 0) return 0;

  // Tail rows: ax_r = alpha*x_r, then per column a short fused sum.
  const double* at = a + m1;
  const double* xt = x + m1 * incx;
  const double ax0 = alpha * xt[0];
  const double ax1 = m3 > 1 ? alpha * xt[incx] : 0.0;
  const double ax2 = m3 > 2 ? alpha * xt[2 * incx] : 0.0;
  double* yj = y;
  for (i64 j = 0; j < n; ++j, at += lda, yj += incy) {
    if (m3 == 1) {
      yj[0] = fma1(at[0], ax0, yj[0]);
    } else {
      double s = ax1 * at[1];
      s = fma1(ax0, at[0], s);
      if (m3 == 3) s = fma1(ax2, at[2], s);
      yj[0] = s + yj[0];
    }
  }
  return 0;
}

}  // namespace gemv
}  // namespace TESMIRA_KNS
