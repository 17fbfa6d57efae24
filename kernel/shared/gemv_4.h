// Real matrix-vector products on column-major A (m x n), written over a
// vector backend V of width W dividing 4 (kernel/shared/simd; H = V::half),
// fused where V fuses (else every fused step below is a rounded product,
// then the sum); the sets' lines name the instances (gemv_n_v<V>, gemv_t_v<V>,
// the AVX2 ones at W = 4):
//   gemv_n: y := y + alpha*A*x      gemv_t: y := y + alpha*A^T*x
// Rows are walked in blocks of up to 2048 (gemv_n with Pairs and a unit-
// stride y: 8192; a multiple of W rows each; the
// block's part of y, of the partial results and of x stays in cache while
// all columns pass over it), four columns per micro-kernel call; the last
// m mod W rows are done apart (W = 4 below unless said otherwise). Every product and sum has a fixed order and
// a fixed choice of fused or rounded operations (see each micro-kernel).
//
// Work buffer (no alignment needed):
//   gemv_n: min(m - m mod 4, 2048) doubles when incy != 1 (partial results
//           of the current block; only the block's rows are cleared), else
//           none.
//   gemv_t: min(m, 2048) + min(n, 2048) doubles: a contiguous copy of the
//           block's x when incx != 1, then the column sums.
#pragma once
#include <cstdint>
#include <type_traits>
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
template <class V, class T = typename V::elem>
inline void n_kernel_4x4(i64 rows, const T* a0, const T* a1, const T* a2,
                         const T* a3, const T* xv, T* t, T alpha) {
  constexpr int W = V::width;
  const auto x0 = V::set1(xv[0]), x1 = V::set1(xv[1]);
  const auto x2 = V::set1(xv[2]), x3 = V::set1(xv[3]);
  const auto al = V::set1(alpha);
  auto rows1 = [&](i64 i) __attribute__((always_inline)) {
    const auto p = simd::madd<V>(x2, V::loadu(a2 + i), V::mul(x0, V::loadu(a0 + i)));
    const auto q = simd::madd<V>(x3, V::loadu(a3 + i), V::mul(x1, V::loadu(a1 + i)));
    V::storeu(t + i, simd::madd<V>(V::add(p, q), al, V::loadu(t + i)));
  };
  i64 i = 0;
  for (; i + 2 * W <= rows; i += 2 * W) {
    rows1(i);
    rows1(i + W);
  }
  if (i < rows) rows1(i);
}

// Two four-column groups a pass, each row's t in a register between them:
// per row the steps of n_kernel_4x4 for columns 0-3, then for columns 4-7,
// so the same values as two calls of it, with t read and written once.
template <class V, class T = typename V::elem>
inline void n_kernel_4x8(i64 rows, const T* a0, i64 lda, const T* xv, T* t, T alpha) {
  constexpr int W = V::width;
  const T* a4 = a0 + 4 * lda;
  typename V::reg xr[8];
  for (int c = 0; c < 8; ++c) xr[c] = V::set1(xv[c]);
  const auto al = V::set1(alpha);
  auto rows1 = [&](i64 i) __attribute__((always_inline)) {
    const auto p = simd::madd<V>(xr[2], V::loadu(a0 + 2 * lda + i),
                                 V::mul(xr[0], V::loadu(a0 + i)));
    const auto q = simd::madd<V>(xr[3], V::loadu(a0 + 3 * lda + i),
                                 V::mul(xr[1], V::loadu(a0 + lda + i)));
    const auto u = simd::madd<V>(V::add(p, q), al, V::loadu(t + i));
    const auto p2 = simd::madd<V>(xr[6], V::loadu(a4 + 2 * lda + i),
                                  V::mul(xr[4], V::loadu(a4 + i)));
    const auto q2 = simd::madd<V>(xr[7], V::loadu(a4 + 3 * lda + i),
                                  V::mul(xr[5], V::loadu(a4 + lda + i)));
    V::storeu(t + i, simd::madd<V>(V::add(p2, q2), al, u));
  };
  i64 i = 0;
  for (; i + 2 * W <= rows; i += 2 * W) {
    rows1(i);
    rows1(i + W);
  }
  if (i < rows) rows1(i);
}

// Per row: s = x0*a0 + x1*a1 (both rounded); t = fma(s, alpha, t).
template <class V, class T = typename V::elem>
inline void n_kernel_4x2(i64 rows, const T* a0, const T* a1, const T* xv, T* t,
                         T alpha) {
  const auto x0 = V::set1(xv[0]), x1 = V::set1(xv[1]);
  const auto al = V::set1(alpha);
  for (i64 i = 0; i < rows; i += V::width) {
    const auto s = V::add(V::mul(x0, V::loadu(a0 + i)), V::mul(x1, V::loadu(a1 + i)));
    V::storeu(t + i, simd::madd<V>(s, al, V::loadu(t + i)));
  }
}

// c = alpha*x0 (rounded); per row t = t + a0*c (rounded product), in
// half-width vectors.
template <class V, class T = typename V::elem>
inline void n_kernel_4x1(i64 rows, const T* a0, T x0, T* t, T alpha) {
  using H = typename V::half;
  const auto c = H::set1(alpha * x0);
  for (i64 i = 0; i < rows; i += H::width)
    H::storeu(t + i, H::add(H::loadu(t + i), H::mul(H::loadu(a0 + i), c)));
}

// y[i*incy] += src[i].
template <class T>
inline void n_add_y(i64 count, const T* src, T* y, i64 incy) {
  for (i64 i = 0; i < count; ++i) y[i * incy] = y[i * incy] + src[i];
}

// The last m3 (1 to 3) rows, from row m1, of y := y + alpha*A*x: a plain
// dot product per row, then y_r = t_r*alpha + y_r. Where the matrix is these
// rows alone, stored without gaps (lda = m3) with contiguous x, the products
// are summed in groups of four columns (one row) or pairs (two or three).
template <class T>
inline void n_tail_rows(i64 m1, i64 m3, i64 n, T alpha, const T* a, i64 lda,
                        const T* x, i64 incx, T* y, i64 incy) {
  T t[3] = {T(0), T(0), T(0)};
  const T* at = a + m1;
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
      const T xj = x[j * incx];
      for (i64 r = 0; r < m3; ++r) t[r] = t[r] + at[r + j * lda] * xj;
    }
  }
  T* yt = y + m1 * incy;
  for (i64 r = 0; r < m3; ++r) yt[r * incy] = t[r] * alpha + yt[r * incy];
}

// The row-block frame of gemv_n: rows in blocks of up to K::block_rows (a
// multiple of 4 each); K::sweep(nb, a, lda, x, incx, n, t, alpha) adds the
// block's product into t, which is y itself when incy = 1 and otherwise the
// cleared buffer, then added to y. The last m mod 4 rows: when the sweep
// gives every row the same order, K::row(n, a_r, lda, x, incx, t, alpha)
// adds row r's product into t in that order, t being y_r (incy 1) or +0.0
// then added to y_r, so that a row's bits do not depend on whether it falls
// in a block or in the tail (a call starting one row further down, a row
// part of the threaded driver); otherwise n_tail_rows.
template <class K>
concept gemv_n_has_row = requires { &K::row; };
// K::direct_rows, where given, is the row block of a unit-stride y, which
// the sweep updates in place (a row's steps do not depend on its block).
template <class K>
constexpr i64 gemv_n_direct_rows() {
  if constexpr (requires { K::direct_rows; })
    return K::direct_rows;
  else
    return K::block_rows;
}

template <class K, class T>
inline int gemv_n_frame(i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x,
                        i64 incx, T* y, i64 incy, T* buffer) {
  if (m <= 0 || n <= 0) return 0;
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  const T* ablk = a;
  T* yblk = y;
  const i64 rows_max = incy == 1 ? gemv_n_direct_rows<K>() : K::block_rows;
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < rows_max ? m1 - done : rows_max;
    T* t = incy == 1 ? yblk : buffer;
    if (incy != 1)
      for (i64 i = 0; i < nb; ++i) t[i] = T(0);
    K::sweep(nb, ablk, lda, x, incx, n, t, alpha);
    if (incy != 1) n_add_y(nb, buffer, yblk, incy);
    ablk += nb;
    yblk += nb * incy;
    done += nb;
  }
  if (m3 == 0) return 0;
  if constexpr (gemv_n_has_row<K>) {
    for (i64 r = m1; r < m; ++r) {
      T* yr = y + r * incy;
      T t = incy == 1 ? *yr : T(0);
      K::row(n, a + r, lda, x, incx, &t, alpha);
      *yr = incy == 1 ? t : *yr + t;
    }
  } else {
    n_tail_rows(m1, m3, n, alpha, a, lda, x, incx, y, incy);
  }
  return 0;
}

// The column sweep of the plain gemv_n over one row block: four columns at
// a time, then a pair and a single column (x contiguous); strided x is
// gathered four values at a time, the last n mod 4 columns one by one.
// With Pairs, contiguous x takes two groups a pass (n_kernel_4x8), the
// same values, and a unit-stride y goes in blocks of 8192 rows: from main
// memory the columns' longer runs read faster (m = n = 4096: 1.07x in a
// direct timing of the sweep), and 64 KiB of y still stays in the second-
// level cache.
template <class V, bool Pairs = false> struct n_sweep_4 {
  using T = typename V::elem;
  static constexpr i64 block_rows = gemv::block_rows;
  static constexpr i64 direct_rows = Pairs ? 4 * gemv::block_rows : gemv::block_rows;
  static void sweep(i64 nb, const T* ap, i64 lda, const T* x, i64 incx, i64 n, T* t,
                    T alpha) {
    const i64 n4 = n >> 2, nrest = n & 3;
    if (incx == 1) {
      i64 g = 0;
      if constexpr (Pairs)
        for (; g + 2 <= n4; g += 2, ap += 8 * lda) n_kernel_4x8<V>(nb, ap, lda, x + 4 * g, t, alpha);
      for (; g < n4; ++g, ap += 4 * lda)
        n_kernel_4x4<V>(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, x + 4 * g, t,
                        alpha);
      if (nrest & 2) {
        n_kernel_4x2<V>(nb, ap, ap + lda, x + 4 * n4, t, alpha);
        ap += 2 * lda;
      }
      if (nrest & 1) n_kernel_4x1<V>(nb, ap, x[n - 1], t, alpha);
    } else {
      for (i64 g = 0; g < n4; ++g, ap += 4 * lda) {
        T xv[4];
        for (int c = 0; c < 4; ++c) xv[c] = x[(4 * g + c) * incx];
        n_kernel_4x4<V>(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, xv, t, alpha);
      }
      for (i64 c = 0; c < nrest; ++c, ap += lda)
        n_kernel_4x1<V>(nb, ap, x[(4 * n4 + c) * incx], t, alpha);
    }
  }
  // One row of the sweep, in scalar operations of the same order.
  static void row(i64 n, const T* ar, i64 lda, const T* x, i64 incx, T* t, T alpha) {
    auto a = [&](i64 j) { return ar[j * lda]; };
    auto xv = [&](i64 j) { return x[j * incx]; };
    const i64 n4 = n & ~i64(3);
    i64 j = 0;
    for (; j < n4; j += 4) {
      const T p = simd::madd_scalar<V::fused>(xv(j + 2), a(j + 2), xv(j) * a(j));
      const T q = simd::madd_scalar<V::fused>(xv(j + 3), a(j + 3), xv(j + 1) * a(j + 1));
      *t = simd::madd_scalar<V::fused>(p + q, alpha, *t);
    }
    if (incx == 1 && (n & 2)) {
      *t = simd::madd_scalar<V::fused>(xv(j) * a(j) + xv(j + 1) * a(j + 1), alpha, *t);
      j += 2;
    }
    for (; j < n; ++j) *t = *t + a(j) * (alpha * xv(j));
  }
};

template <class V, bool Pairs = false, class T = typename V::elem>
inline int gemv_n_v(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x,
                    i64 incx, T* y, i64 incy, T* buffer) {
  static_assert(4 % V::width == 0, "the rows go in blocks of 4 whole registers' rows");
  return gemv_n_frame<n_sweep_4<V, Pairs>>(m, n, alpha, a, lda, x, incx, y, incy, buffer);
}

// ---- transposed ------------------------------------------------------------

// Four column sums over `rows` rows (a multiple of W): a W-lane
// accumulator per column, lane l taking rows l, l+W, ... in order by fused
// multiply-adds, each reduced by hsum_fold ((l0 + l2) + (l1 + l3)).
template <class V, class T = typename V::elem>
inline void t_kernel_4x4(i64 rows, const T* a0, const T* a1, const T* a2,
                         const T* a3, const T* x, T* out) {
  typename V::reg s[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
  for (i64 i = 0; i < rows; i += V::width) {
    const auto xv = V::loadu(x + i);
    s[0] = simd::madd<V>(V::loadu(a0 + i), xv, s[0]);
    s[1] = simd::madd<V>(V::loadu(a1 + i), xv, s[1]);
    s[2] = simd::madd<V>(V::loadu(a2 + i), xv, s[2]);
    s[3] = simd::madd<V>(V::loadu(a3 + i), xv, s[3]);
  }
  V::hsum_fold_n(s, out);
}

// Eight column sums, each as t_kernel_4x4 gives it, x read once for all.
template <class V, class T = typename V::elem>
inline void t_kernel_4x8(i64 rows, const T* a0, i64 lda, const T* x, T* out) {
  typename V::reg s[8];
  for (int c = 0; c < 8; ++c) s[c] = V::zero();
  for (i64 i = 0; i < rows; i += V::width) {
    const auto xv = V::loadu(x + i);
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) s[c] = simd::madd<V>(V::loadu(a0 + c * lda + i), xv, s[c]);
  }
  const typename V::reg lo[4] = {s[0], s[1], s[2], s[3]}, hi[4] = {s[4], s[5], s[6], s[7]};
  V::hsum_fold_n(lo, out);
  V::hsum_fold_n(hi, out + 4);
}

// Adds alpha times `count` sums into y: with incy 1 as y + sum*alpha, the
// product rounded; otherwise fma(sum, alpha, y).
template <class V, class T = typename V::elem>
inline void t_add_y(i64 count, T alpha, const T* src, T* y, i64 incy) {
  if (incy == 1) {
    const auto al = V::set1(alpha);
    i64 i = 0;
    for (; i + V::width <= count; i += V::width)
      V::storeu(y + i, V::add(V::loadu(y + i), V::mul(V::loadu(src + i), al)));
    for (; i < count; ++i) y[i] = y[i] + src[i] * alpha;
    return;
  }
  for (i64 i = 0; i < count; ++i) y[i * incy] = simd::madd_scalar<V::fused>(src[i], alpha, y[i * incy]);
}

// The row-block frame of gemv_t: rows in blocks of up to K::block_rows,
// the block's x copied to the buffer when incx != 1; per block the column
// sums of 4-column groups go to the buffer after the x copy (at most
// K::block_rows of them at a time) and into y by K::add_y(count, alpha,
// sums, y, incy); the last n mod 4 columns each take the same sum (a group
// of four copies of the column, lda 0) and the same update, so that a
// column's bits do not depend on where it falls among the call's columns
// (a call starting one column further on, a column part of the threaded
// driver); the last m mod 4 rows by K::tail(m1, m3, n, alpha, a, lda, x,
// incx, y, incy).
// Where K has K::wide (a multiple of 4), the groups go K::wide columns at a
// time through K::cols_wide(nb, n, ap, lda, x, out) as far as they fill it,
// the same sums as K::cols4 would give each four of them.
// Work buffer: min(m, K::block_rows) + min(n - n mod 4, K::block_rows).
template <class K>
concept gemv_t_has_wide = requires { K::wide; };

template <class K, class T>
inline int gemv_t_frame(i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x,
                        i64 incx, T* y, i64 incy, T* buffer) {
  constexpr i64 nbmax = K::block_rows;
  if (m <= 0 || n <= 0) return 0;
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  const i64 n4 = n >> 2;
  T* xbuf = buffer;
  T* sums = buffer + (m < nbmax ? m : nbmax);
  const T* ablk = a;
  for (i64 done = 0; done < m1;) {
    const i64 nb = m1 - done < nbmax ? m1 - done : nbmax;
    const T* xb = x + done * incx;
    if (incx != 1) {
      for (i64 i = 0; i < nb; ++i) xbuf[i] = xb[i * incx];
      xb = xbuf;
    }
    const T* ap = ablk;
    T* yj = y;
    for (i64 g = 0; g < n4;) {
      const i64 groups = n4 - g >= nbmax / 4 ? nbmax / 4 : n4 - g;
      i64 k = 0;
      if constexpr (gemv_t_has_wide<K>)
        for (; k + K::wide / 4 <= groups; k += K::wide / 4, ap += K::wide * lda)
          K::cols_wide(nb, n, ap, lda, xb, sums + 4 * k);
      for (; k < groups; ++k, ap += 4 * lda)
        K::cols4(nb, ap, lda, xb, sums + 4 * k);
      K::add_y(4 * groups, alpha, sums, yj, incy);
      yj += 4 * groups * incy;
      g += groups;
    }
    for (i64 j = 4 * n4; j < n; ++j, ap += lda, yj += incy) {
      T s[4];
      K::cols4(nb, ap, 0, xb, s);
      K::add_y(1, alpha, s, yj, incy);
    }
    ablk += nb;
    done += nb;
  }
  if (m3 != 0) K::tail(m1, m3, n, alpha, a, lda, x, incx, y, incy);
  return 0;
}

// The helpers of the plain gemv_t: tail rows with alpha*x_r and short fused
// sums.
template <class V> struct t_parts_4 {
  using T = typename V::elem;
  static constexpr i64 block_rows = gemv::block_rows;
  static void cols4(i64 nb, const T* ap, i64 lda, const T* x, T* out) {
    t_kernel_4x4<V>(nb, ap, ap + lda, ap + 2 * lda, ap + 3 * lda, x, out);
  }
  static void add_y(i64 count, T alpha, const T* src, T* y, i64 incy) {
    t_add_y<V>(count, alpha, src, y, incy);
  }
  // Tail rows: ax_r = alpha*x_r, then per column a short fused sum.
  static void tail(i64 m1, i64 m3, i64 n, T alpha, const T* a, i64 lda, const T* x,
                   i64 incx, T* y, i64 incy) {
    const T* at = a + m1;
    const T* xt = x + m1 * incx;
    const T ax0 = alpha * xt[0];
    const T ax1 = m3 > 1 ? alpha * xt[incx] : T(0);
    const T ax2 = m3 > 2 ? alpha * xt[2 * incx] : T(0);
    T* yj = y;
    for (i64 j = 0; j < n; ++j, at += lda, yj += incy) {
      if (m3 == 1) {
        yj[0] = simd::madd_scalar<V::fused>(at[0], ax0, yj[0]);
      } else {
        T s = ax1 * at[1];
        s = simd::madd_scalar<V::fused>(ax0, at[0], s);
        if (m3 == 3) s = simd::madd_scalar<V::fused>(ax2, at[2], s);
        yj[0] = s + yj[0];
      }
    }
  }
};
// The same with eight columns a pass where they fill it (t_kernel_4x8).
template <class V> struct t_parts_4x8 : t_parts_4<V> {
  using T = typename V::elem;
  static constexpr i64 wide = 8;
  static void cols_wide(i64 nb, i64, const T* ap, i64 lda, const T* x, T* out) {
    t_kernel_4x8<V>(nb, ap, lda, x, out);
  }
};

// The helpers of a gemv_t without fused operations: plain scalar sums of
// four rows a step per column, ((x0*a0 + x1*a1) + x2*a2) + x3*a3 added to
// the column's running sum; y_j := alpha*s_j + y_j with the product rounded; tail rows
// with u_r = alpha*x_r and y_j := ((u0*a0 + u1*a1) + u2*a2) + y_j.
template <class V> struct t_parts_seq4 {
  using T = typename V::elem;
  static constexpr i64 block_rows = gemv::block_rows;
  static void cols4(i64 nb, const T* ap, i64 lda, const T* x, T* out) {
    for (int c = 0; c < 4; ++c) {
      const T* col = ap + c * lda;
      T s = T(0);
      for (i64 i = 0; i < nb; i += 4)
        s = s + (((x[i] * col[i] + x[i + 1] * col[i + 1]) + x[i + 2] * col[i + 2]) +
                 x[i + 3] * col[i + 3]);
      out[c] = s;
    }
  }
  static void add_y(i64 count, T alpha, const T* src, T* y, i64 incy) {
    if (incy == 1) {
      t_add_y<V>(count, alpha, src, y, 1);
      return;
    }
    for (i64 i = 0; i < count; ++i) y[i * incy] = alpha * src[i] + y[i * incy];
  }
  static void tail(i64 m1, i64 m3, i64 n, T alpha, const T* a, i64 lda, const T* x,
                   i64 incx, T* y, i64 incy) {
    const T* at = a + m1;
    const T* xt = x + m1 * incx;
    const T u0 = alpha * xt[0];
    const T u1 = m3 > 1 ? alpha * xt[incx] : T(0);
    const T u2 = m3 > 2 ? alpha * xt[2 * incx] : T(0);
    T* yj = y;
    for (i64 j = 0; j < n; ++j, at += lda, yj += incy) {
      T s = u0 * at[0];
      if (m3 > 1) s = s + u1 * at[1];
      if (m3 > 2) s = s + u2 * at[2];
      yj[0] = s + yj[0];
    }
  }
};

template <class V, class T = typename V::elem>
inline int gemv_t_seq(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x,
                      i64 incx, T* y, i64 incy, T* buffer) {
  return gemv_t_frame<t_parts_seq4<V>>(m, n, alpha, a, lda, x, incx, y, incy, buffer);
}

// y := y + alpha*A*x with every element of y summing its columns in order,
// one multiply-add a column (fused where V is, else the product rounded
// first): rows in blocks of 2^21; for a block, the columns in groups of four
// (then two, then one), t_c = alpha*x_c, and per row
// acc := (((acc + a_0*t_0) + a_1*t_1) + ...) in column order. acc is y
// itself when incy is 1 and y lies on a 16-byte boundary, else the buffer,
// cleared for the block and added into y (y + acc) when its columns are done;
// with ViaBuffer always the buffer, so every y_i gains its whole sum at once.
// Work buffer: min(m, 2^21) elements in the second case.
template <class V, bool ViaBuffer = false, class T = typename V::elem>
inline int gemv_n_seq(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x,
                      i64 incx, T* y, i64 incy, T* buffer) {
  constexpr i64 blk = i64(1) << 21;
  constexpr int W = V::width;
  if (m <= 0) return 0;
  for (i64 r0 = 0; r0 < m && n > 0; r0 += blk) {
    const i64 rows = m - r0 < blk ? m - r0 : blk;
    const T* ab = a + r0;
    T* yb = y + r0 * incy;
    const bool direct =
        !ViaBuffer && incy == 1 && reinterpret_cast<std::uintptr_t>(yb) % 16 == 0;
    T* acc = direct ? yb : buffer;
    if (!direct)
      for (i64 i = 0; i < rows; ++i) acc[i] = T(0);
    i64 j = 0;
    auto group = [&](auto width) __attribute__((always_inline)) {
      constexpr int g = decltype(width)::value;
      const T* col[g];
      T t[g];
      for (int c = 0; c < g; ++c) {
        col[c] = ab + (j + c) * lda;
        t[c] = alpha * x[(j + c) * incx];
      }
      typename V::reg tv[g];
      for (int c = 0; c < g; ++c) tv[c] = V::set1(t[c]);
      i64 i = 0;
      for (; i + W <= rows; i += W) {
        auto s = V::loadu(acc + i);
        for (int c = 0; c < g; ++c) s = simd::madd<V>(V::loadu(col[c] + i), tv[c], s);
        V::storeu(acc + i, s);
      }
      for (; i < rows; ++i) {
        T s = acc[i];
        for (int c = 0; c < g; ++c) s = simd::madd_scalar<V::fused>(col[c][i], t[c], s);
        acc[i] = s;
      }
      j += g;
    };
    while (n - j >= 4) group(std::integral_constant<int, 4>{});
    if (n - j >= 2) group(std::integral_constant<int, 2>{});
    if (n - j >= 1) group(std::integral_constant<int, 1>{});
    if (!direct)
      for (i64 i = 0; i < rows; ++i) yb[i * incy] = yb[i * incy] + acc[i];
  }
  return 0;
}

// With Pairs, eight columns a pass (t_parts_4x8), the same values.
template <class V, bool Pairs = false, class T = typename V::elem>
inline int gemv_t_v(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x,
                    i64 incx, T* y, i64 incy, T* buffer) {
  static_assert(4 % V::width == 0, "the rows go in blocks of 4 whole registers' rows");
  using K = std::conditional_t<Pairs, t_parts_4x8<V>, t_parts_4<V>>;
  return gemv_t_frame<K>(m, n, alpha, a, lda, x, incx, y, incy, buffer);
}


}  // namespace gemv
}  // namespace TESMIRA_KNS
