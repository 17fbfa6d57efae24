// Single-precision matrix-vector products of the AVX-512 sets over a
// 16-float backend V, each order fixed as stated (u*v a rounded product,
// u + v a rounded sum, fma one rounding).
//
// gemv_n, y := y + alpha*A*x:
//  - n <= 48, n != 4, m <= 16384 (the short path): every row
//    s = fma(a_ij, x_j, s) from +0.0 over the columns in order, then
//    y_i = fma(s, alpha, y_i); strided x and y are copied to the buffer
//    (x at 0, y at n) and y copied back.
//  - otherwise the row blocks of 4096 of sl2::n_sweep (its eight- and
//    four-column kernels), except that with contiguous x the last pair of
//    columns and the last column take acc = x_0*a_0 (then fma(x_1, a_1, acc))
//    and y = fma(acc, alpha, y); the last m mod 4 rows: s from +0.0 over the
//    columns (fused steps, or, when the matrix is those rows alone without
//    gaps and x is contiguous, the four-column groups of one row as
//    fma(a3, x3, fma(a2, x2, fma(a0, x0, a1*x1))) added to s, of two or
//    three rows as two fused pairs added to s), then y = fma(s, alpha, y).
// Work buffer: n + m floats on the short path; min(m - m mod 4, 4096) when
// incy != 1 on the blocked path.
//
// gemv_t, y := y + alpha*A^T*x:
//  - m = lda <= 8 and n <= 16384 (the short path, see small_t);
//  - otherwise rows in blocks of 4096 (x copied when strided): the
//    four-column sums (the order of sl2::t_kernel_4x4, taken twelve columns
//    a kernel call by t_kernel_cols) of up to 4096 columns, then added
//    as y + (s*alpha) (incy 1) or fma(s, alpha, y); a last pair of columns
//    with 4-lane sums of rounded products ((l0 + l1) + (l2 + l3)), a last
//    column with two such 4-lane sums added first; both fma(s, alpha, y);
//    the last m mod 4 rows with ax_r = alpha*x_r: fma(a0, ax0, y),
//    y + fma(a0, ax0, ax1*a1) or y + fma(a2, ax2, fma(a0, ax0, ax1*a1)).
// Work buffer: min(m, 4096) + min(4*(n/4), 4096) floats on the blocked
// path; m + n on the short path.
#pragma once
#include <cstdint>

#include "kernel/shared/sl2.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace sgemv512 {

using i64 = std::int64_t;
using simd::fma_scalar;

// ---- no transpose ----------------------------------------------------------

// The short path over contiguous x and y: rows in vectors of 16 (eight,
// four, two or one at a time, the last m mod 16 under a mask).
template <class V>
inline void n_short(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x,
                    float* y) {
  const auto va = V::set1(alpha);
  auto block = [&](i64 i, auto nv, int rows) __attribute__((always_inline)) {
    constexpr int NV = decltype(nv)::value;
    typename V::reg acc[NV];
    for (int v = 0; v < NV; ++v) acc[v] = V::zero();
    for (i64 j = 0; j < n; ++j) {
      const auto xj = V::set1(x[j]);
      const float* col = a + i + j * lda;
      for (int v = 0; v < NV; ++v)
        acc[v] = V::fma(xj, rows == 16 ? V::loadu(col + 16 * v) : V::load_first(col, rows), acc[v]);
    }
    for (int v = 0; v < NV; ++v) {
      float* yv = y + i + 16 * v;
      if (rows == 16)
        V::storeu(yv, V::fma(acc[v], va, V::loadu(yv)));
      else
        V::store_first(yv, V::fma(acc[v], va, V::load_first(yv, rows)), rows);
    }
  };
  i64 i = 0;
  for (; i + 128 <= m; i += 128) block(i, std::integral_constant<int, 8>{}, 16);
  if (m - i >= 64) block(i, std::integral_constant<int, 4>{}, 16), i += 64;
  if (m - i >= 32) block(i, std::integral_constant<int, 2>{}, 16), i += 32;
  if (m - i >= 16) block(i, std::integral_constant<int, 1>{}, 16), i += 16;
  if (m > i) block(i, std::integral_constant<int, 1>{}, int(m - i));
}

// W (1 or 2) contiguous columns over nb rows: acc = x_0*a_0, then
// fma(x_1, a_1, acc); t = fma(acc, alpha, t).
template <class V, int W>
inline void n_cols_fused(i64 nb, const float* a, i64 lda, const float* x, float* t, float alpha) {
  const auto va = V::set1(alpha), x0 = V::set1(x[0]), x1 = V::set1(W > 1 ? x[1] : 0.0f);
  for (i64 i = 0; i < nb; i += 16) {
    const int rows = nb - i < 16 ? int(nb - i) : 16;
    auto ld = [&](const float* p) { return rows == 16 ? V::loadu(p) : V::load_first(p, rows); };
    auto acc = V::fma(x0, ld(a + i), V::zero());
    if constexpr (W > 1) acc = V::fma(x1, ld(a + lda + i), acc);
    const auto r = V::fma(acc, va, ld(t + i));
    if (rows == 16)
      V::storeu(t + i, r);
    else
      V::store_first(t + i, r, rows);
  }
}

template <class V> struct n_sweep {
  static void sweep(i64 nb, const float* ap, i64 lda, const float* x, i64 incx, i64 n, float* t,
                    float alpha) {
    if (incx != 1) return sl2::n_sweep<true>::sweep(nb, ap, lda, x, incx, n, t, alpha);
    i64 j = 0;
    for (; n - j >= 8; j += 8, ap += 8 * lda) {
      const float* c[8];
      for (int k = 0; k < 8; ++k) c[k] = ap + k * lda;
      sl2::n_kernel_cols<8, true>(nb, c, x + j, t, alpha);
    }
    if (n - j >= 4) {
      const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
      sl2::n_kernel_cols<4, true>(nb, c, x + j, t, alpha);
      j += 4;
      ap += 4 * lda;
    }
    if (n & 2) {
      n_cols_fused<V, 2>(nb, ap, lda, x + j, t, alpha);
      j += 2;
      ap += 2 * lda;
    }
    if (n & 1) n_cols_fused<V, 1>(nb, ap, lda, x + j, t, alpha);
  }
};

// The last m3 rows from row m1, into y directly.
inline void n_tail(i64 m1, i64 m3, i64 n, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy) {
  float s[3] = {0.0f, 0.0f, 0.0f};
  const float* at = a + m1;
  i64 j = 0;
  if (incx == 1 && lda == m3) {
    for (; j + 4 <= n; j += 4) {
      const float* c = at + j * lda;
      if (m3 == 1) {
        float u = c[1] * x[j + 1];
        u = fma_scalar(c[0], x[j], u);
        u = fma_scalar(c[2], x[j + 2], u);
        u = fma_scalar(c[3], x[j + 3], u);
        s[0] = s[0] + u;
      } else {
        for (i64 r = 0; r < m3; ++r) {
          s[r] = s[r] + fma_scalar(c[r], x[j], c[r + lda] * x[j + 1]);
          s[r] = s[r] + fma_scalar(c[r + 2 * lda], x[j + 2], c[r + 3 * lda] * x[j + 3]);
        }
      }
    }
  }
  for (; j < n; ++j)
    for (i64 r = 0; r < m3; ++r) s[r] = fma_scalar(at[r + j * lda], x[j * incx], s[r]);
  for (i64 r = 0; r < m3; ++r) {
    float* yr = y + (m1 + r) * incy;
    *yr = fma_scalar(s[r], alpha, *yr);
  }
}

template <class V>
inline int gemv_n(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                  i64 incx, float* y, i64 incy, float* buffer) {
  if (m < 1 || n < 1) return 0;
  if (n <= 48 && n != 4 && m <= 16384) {
    const float* xs = x;
    if (incx != 1) {
      for (i64 j = 0; j < n; ++j) buffer[j] = x[j * incx];
      xs = buffer;
    }
    float* ys = y;
    if (incy != 1) {
      ys = buffer + n;
      for (i64 i = 0; i < m; ++i) ys[i] = y[i * incy];
    }
    n_short<V>(m, n, alpha, a, lda, xs, ys);
    if (incy != 1)
      for (i64 i = 0; i < m; ++i) y[i * incy] = ys[i];
    return 0;
  }
  const i64 m3 = m & 3, m1 = m - m3;
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < 4096 ? m1 - done : 4096;
    float* t = incy == 1 ? y + done : buffer;
    if (incy != 1)
      for (i64 i = 0; i < nb; ++i) t[i] = 0.0f;
    n_sweep<V>::sweep(nb, a + done, lda, x, incx, n, t, alpha);
    if (incy != 1)
      for (i64 i = 0; i < nb; ++i) y[(done + i) * incy] += buffer[i];
    done += nb;
  }
  if (m3 != 0) n_tail(m1, m3, n, alpha, a, lda, x, incx, y, incy);
  return 0;
}

// ---- transposed ------------------------------------------------------------

// C column sums over nb rows (a multiple of 4), written to out[0..C-1], each
// in the order of sl2::t_kernel_4x4 (an 8-lane accumulator from +0: a 4-row
// head into lanes 0-3 when nb mod 8 >= 4, an 8-row head when nb mod 16 >= 8,
// then blocks of 16 rows as two groups of 8, acc = fma(x_i, c(i), acc); the
// sum sl2::pair_sum8). The columns of a call run side by side, so that C
// chains are in flight where the four-column kernel waits on four (each
// column's sum takes two dependent steps a block), and C lines ask for
// their next ones, Ahead bytes on, a block. The lane sums are taken four
// columns at a time by horizontal adds, which give the same pair sums.
template <int C, int Ahead>
inline void t_kernel_cols(i64 nb, const float* const* c, const float* x, float* out) {
  static_assert(C % 4 == 0, "the sums are stored four at a time");
  __m256 s[C];
  for (int k = 0; k < C; ++k) s[k] = _mm256_setzero_ps();
  i64 i = 0;
  if (nb & 4) {
    const __m128 xv = _mm_loadu_ps(x);
    for (int k = 0; k < C; ++k)
      s[k] = _mm256_zextps128_ps256(_mm_fmadd_ps(xv, _mm_loadu_ps(c[k]), _mm_setzero_ps()));
    i = 4;
  }
  if (nb & 8) {
    const __m256 xv = _mm256_loadu_ps(x + i);
    for (int k = 0; k < C; ++k) s[k] = _mm256_fmadd_ps(xv, _mm256_loadu_ps(c[k] + i), s[k]);
    i += 8;
  }
  for (; i < nb; i += 16) {
    if constexpr (Ahead > 0)
      for (int k = 0; k < C; ++k)
        _mm_prefetch(reinterpret_cast<const char*>(c[k] + i) + Ahead, _MM_HINT_T0);
    const __m256 xa = _mm256_loadu_ps(x + i), xb = _mm256_loadu_ps(x + i + 8);
    for (int k = 0; k < C; ++k) {
      s[k] = _mm256_fmadd_ps(xa, _mm256_loadu_ps(c[k] + i), s[k]);
      s[k] = _mm256_fmadd_ps(xb, _mm256_loadu_ps(c[k] + i + 8), s[k]);
    }
  }
  // u = high half + low half; hadd(hadd(u_a, u_b), hadd(u_c, u_d)) holds
  // (u0 + u1) + (u2 + u3) of the four columns in order.
  for (int k = 0; k < C; k += 4) {
    __m128 u[4];
    for (int q = 0; q < 4; ++q)
      u[q] = _mm_add_ps(_mm256_extractf128_ps(s[k + q], 1), _mm256_castps256_ps128(s[k + q]));
    _mm_storeu_ps(out + k, _mm_hadd_ps(_mm_hadd_ps(u[0], u[1]), _mm_hadd_ps(u[2], u[3])));
  }
}

// Column sums of rounded products x_i*c_i over nb rows (a multiple of 4) in
// 4-lane vectors: a 4-row head, then 8 rows a step, rows 0-3 and 4-7 into
// the same lanes (R = 1), or rows 4-7 into a second vector added at the
// end (R = 2); (l0 + l1) + (l2 + l3).
template <int R>
inline float t_col_sum(i64 nb, const float* c, const float* x) {
  using Q = simd::sse<float>;
  auto a = Q::zero(), b = Q::zero();
  i64 i = 0;
  if (nb & 4) {
    a = Q::add(a, Q::mul(Q::loadu(x), Q::loadu(c)));
    i = 4;
  }
  for (; i < nb; i += 8) {
    a = Q::add(a, Q::mul(Q::loadu(x + i), Q::loadu(c + i)));
    if constexpr (R == 1)
      a = Q::add(a, Q::mul(Q::loadu(x + i + 4), Q::loadu(c + i + 4)));
    else
      b = Q::add(b, Q::mul(Q::loadu(x + i + 4), Q::loadu(c + i + 4)));
  }
  if constexpr (R == 2) a = Q::add(a, b);
  return Q::hsum_tree(a);
}

// The short path of gemv_t (m = lda <= 8, n <= 16384) on contiguous x and y:
// per column j, with a_r = A(r, j), p_r = x_r*a_r, q_r = ax_r*a_r
// (ax_r = alpha*x_r) and the row chain c(w) = w_0*a_0, then fma(a_r, w_r, .)
// for r = 1 .. m-1, the update of y_j by the step width its column falls in
// (steps of the first width while they fit, then each later width once).
inline void t_short(i64 m, i64 n, float alpha, const float* a, const float* x, float* y) {
  float ax[8];
  for (i64 r = 0; r < m; ++r) ax[r] = alpha * x[r];
  auto chain = [&](const float* c, const float* w) {
    float t = w[0] * c[0];
    for (i64 r = 1; r < m; ++r) t = fma_scalar(c[r], w[r], t);
    return t;
  };
  // The step width of column j for widths w0 (repeated), w1, w2, ...
  struct steps {
    int w[6];
    int count;
  };
  static constexpr steps by_m[9] = {
      {{0}, 0},
      {{128, 64, 32, 16, 1}, 5},
      {{32, 16, 8, 1}, 4},
      {{16, 8, 4, 2, 1}, 5},
      {{4, 2, 1}, 3},
      {{16, 8, 4, 2, 1}, 5},
      {{16, 8, 4, 2, 1}, 5},
      {{16, 8, 4, 2, 1}, 5},
      {{8, 4, 2, 1}, 4}};
  const steps& st = by_m[m];
  i64 j = 0;
  auto column = [&](int width, i64 jj) {
    const float* c = a + jj * m;
    float p[8], q[8];
    for (i64 r = 0; r < m; ++r) p[r] = x[r] * c[r], q[r] = ax[r] * c[r];
    float& yj = y[jj];
    switch (m) {
      case 1:
        yj = fma_scalar(c[0], ax[0], yj);
        break;
      case 2:
        if (width >= 16) yj = yj + chain(c, ax);
        else yj = yj + (p[0] * alpha + p[1] * alpha);
        break;
      case 3:
        if (width >= 8) yj = yj + chain(c, ax);
        else if (width == 4) yj = yj + fma_scalar(c[2], ax[2], fma_scalar(c[0], ax[0], ax[1] * c[1]));
        else if (width == 2) yj = fma_scalar((p[0] + p[1]) + p[2], alpha, yj);
        else yj = fma_scalar(fma_scalar(c[2], x[2], fma_scalar(c[0], x[0], x[1] * c[1])), alpha, yj);
        break;
      case 4:
        if (width == 4) yj = yj + ((q[0] + q[1]) + (q[2] + q[3]));
        else if (width == 2) yj = fma_scalar((p[0] + p[1]) + (p[2] + p[3]), alpha, yj);
        else yj = fma_scalar(((p[0] + p[1]) + p[2]) + p[3], alpha, yj);
        break;
      case 5:
        if (width >= 4) yj = fma_scalar(chain(c, x), alpha, yj);
        else yj = ((((q[0] + q[1]) + q[2]) + q[3]) + q[4]) + yj;
        break;
      case 6:
        if (width >= 8) yj = fma_scalar(chain(c, x), alpha, yj);
        else if (width == 4)
          yj = yj + ((alpha * (p[0] + fma_scalar(c[1], x[1], p[2]))) +
                     (alpha * (p[3] + fma_scalar(c[4], x[4], p[5]))));
        else yj = (((((yj + q[0]) + q[1]) + q[2]) + q[3]) + q[4]) + q[5];
        break;
      case 7:
        if (width >= 8) {
          yj = fma_scalar(chain(c, x), alpha, yj);
        } else if (width == 4) {
          const float u0 = fma_scalar(c[0], x[0], p[1]), u1 = fma_scalar(c[2], x[2], p[3]);
          const float u2 = fma_scalar(c[4], x[4], p[5]), u3 = p[6];
          yj = yj + ((alpha * (u0 + u2)) + (alpha * (u1 + u3)));
        } else {
          float s = yj;
          for (int r = 0; r < 7; ++r) s = s + q[r];
          yj = s;
        }
        break;
      default:
        if (width >= 4) yj = yj + (((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7])));
        else if (width == 2) yj = yj + (((q[0] + q[1]) + (q[4] + q[5])) + ((q[2] + q[3]) + (q[6] + q[7])));
        else yj = yj + ((((q[0] + q[4]) + (q[1] + q[5])) + (q[2] + q[6])) + (q[3] + q[7]));
        break;
    }
  };
  // The first width while it fits, then each later one at most once; a
  // last width of 1 in the list stands for the columns left (m = 1 and 2:
  // one step under a mask, counted as that width's formula).
  for (; j + st.w[0] <= n; j += st.w[0])
    for (i64 jj = j; jj < j + st.w[0]; ++jj) column(st.w[0], jj);
  for (int s = 1; s < st.count; ++s) {
    const int w = st.w[s];
    const bool rest = w == 1 && m <= 2;
    if (rest) {
      for (i64 jj = j; jj < n; ++jj) column(m == 1 ? 16 : 1, jj);
      j = n;
    } else {
      while (j + w <= n) {
        for (i64 jj = j; jj < j + w; ++jj) column(w, jj);
        j += w;
        if (w != 1) break;
      }
    }
  }
}

// The sums go t_cols columns a kernel call, each column asking for its
// lines t_ahead bytes ahead where the row block's columns take more than
// far_bytes (in cache the requests only took load slots: a matrix in the
// second-level cache ran about a tenth faster without them, one from
// memory about a twentieth slower). Between near_bytes and mid_bytes (the
// columns in the last-level cache, not in the second) the sums go four
// columns a call with the requests ahead: twelve lines a row step, with a
// leading dimension of a multiple of 4 KiB all in one set of the first
// cache, ran a quarter slower there (1024 x 1024, one thread); four fed
// from the last-level cache with the requests ran above both.
inline constexpr i64 far_bytes = i64(16) << 20;
inline constexpr i64 near_bytes = i64(1) << 20;
inline constexpr i64 mid_bytes = i64(8) << 20;
template <int t_cols = 12, int t_ahead = 384>
inline int gemv_t_c(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                  i64 incx, float* y, i64 incy, float* buffer) {
  if (m <= 0 || n <= 0) return 0;
  if (m == lda && m <= 8 && n <= 16384) {
    const float* xs = x;
    if (incx != 1) {
      for (i64 i = 0; i < m; ++i) buffer[i] = x[i * incx];
      xs = buffer;
    }
    float* ys = y;
    if (incy != 1) {
      ys = buffer + m;
      for (i64 j = 0; j < n; ++j) ys[j] = y[j * incy];
    }
    t_short(m, n, alpha, a, xs, ys);
    if (incy != 1)
      for (i64 j = 0; j < n; ++j) y[j * incy] = ys[j];
    return 0;
  }
  const i64 m3 = m & 3, m1 = m - m3, n4 = n / 4 * 4;
  // A matrix beyond the caches: each column asks for its lines ahead.
  const i64 block_bytes = (m1 < 4096 ? m1 : 4096) * n * i64(sizeof(float));
  const bool far = block_bytes > far_bytes;
  const bool mid = block_bytes > near_bytes && block_bytes <= mid_bytes;
  float* xbuf = buffer;
  float* sums = buffer + (m < 4096 ? m : 4096);
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < 4096 ? m1 - done : 4096;
    const float* xb = x + done * incx;
    if (incx != 1) {
      for (i64 i = 0; i < nb; ++i) xbuf[i] = xb[i * incx];
      xb = xbuf;
    }
    const float* ap = a + done;
    float* yj = y;
    for (i64 j = 0; j < n4;) {
      const i64 cols = n4 - j < 4096 ? n4 - j : 4096;
      i64 g = 0;
      if (mid) {
        for (; g < cols; g += 4, ap += 4 * lda) {
          const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
          t_kernel_cols<4, t_ahead>(nb, c, xb, sums + g);
        }
      }
      for (; g + t_cols <= cols; g += t_cols, ap += t_cols * lda) {
        const float* c[t_cols];
        for (int k = 0; k < t_cols; ++k) c[k] = ap + k * lda;
        if (far)
          t_kernel_cols<t_cols, t_ahead>(nb, c, xb, sums + g);
        else
          t_kernel_cols<t_cols, 0>(nb, c, xb, sums + g);
      }
      for (; g < cols; g += 4, ap += 4 * lda) {
        const float* c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
        t_kernel_cols<4, 0>(nb, c, xb, sums + g);
      }
      if (incy == 1) {
        sl2::t_parts<>::add_y(cols, alpha, sums, yj, 1);
      } else {
        for (i64 g = 0; g < cols; ++g) yj[g * incy] = fma_scalar(sums[g], alpha, yj[g * incy]);
      }
      yj += cols * incy;
      j += cols;
    }
    if (n & 2) {
      for (int w = 0; w < 2; ++w, ap += lda, yj += incy)
        *yj = fma_scalar(t_col_sum<1>(nb, ap, xb), alpha, *yj);
    }
    if (n & 1) *yj = fma_scalar(t_col_sum<2>(nb, ap, xb), alpha, *yj);
    done += nb;
  }
  if (m3 != 0) {
    const float* at = a + m1;
    const float* xt = x + m1 * incx;
    const float ax0 = alpha * xt[0];
    const float ax1 = m3 > 1 ? alpha * xt[incx] : 0.0f;
    const float ax2 = m3 > 2 ? alpha * xt[2 * incx] : 0.0f;
    for (i64 j = 0; j < n; ++j, at += lda) {
      float& yv = y[j * incy];
      if (m3 == 1)
        yv = fma_scalar(at[0], ax0, yv);
      else if (m3 == 2)
        yv = yv + fma_scalar(at[0], ax0, ax1 * at[1]);
      else
        yv = yv + fma_scalar(at[2], ax2, fma_scalar(at[0], ax0, ax1 * at[1]));
    }
  }
  return 0;
}

inline int gemv_t(i64 m, i64 n, i64 k, float alpha, const float* a, i64 lda, const float* x,
                  i64 incx, float* y, i64 incy, float* buffer) {
  return gemv_t_c<>(m, n, k, alpha, a, lda, x, incx, y, incy, buffer);
}

}  // namespace sgemv512
}  // namespace TESMIRA_KNS
