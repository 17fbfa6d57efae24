// Complex matrix-vector products on column-major A (m x n, interleaved
// (re, im) pairs, element (i, j) at 2*(i + j*lda) reals), y := y + alpha *
// op(A) * op(x), written over a 256-bit vector backend V of either element
// width (V::elem the real type; a register holds L = V::width / 2 complex
// values) and a row block NB:
//
//   column forms   gemv_n<V, NB, ConjA, ConjS>   y (m) += alpha op(A) x
//   row forms      gemv_t<V, NB, ConjA, ConjS>   y (n) += alpha op(A)^T x
//
// ConjA: the sums take conj(a)*x instead of a*x; ConjS: alpha multiplies
// conj(sum) instead of sum. x is never conjugated itself: A conj(x) is
// conj(conj(A) x) and conj(A) conj(x) is conj(A x). So the eight letters are
//   n (F, F)  r (T, F)  o (T, T)  s (F, T)   of the column forms,
//   t (F, F)  c (T, F)  u (T, T)  d (F, T)   of the row forms.
//
// Rows are walked in blocks of at most NB rows, each a multiple of 4 (the
// first m - m mod 4 rows); the last m mod 4 rows are done by scalar code. So
// a register holds at most 4 complex values (L divides 4): on a backend of
// 16 floats a block of 4 rows would read and write past its rows.
// The order of operations, which fixes the bits of the result:
//   column forms: per row, R = sum over the helper's columns k of xr_k*a_k
//     and I = the same with xi_k (column 0 a product, the others fused
//     multiply-adds in column order); the product is (R.re - I.im, R.im +
//     I.re) or, conjugated, (R.re + I.im, I.re - R.im), added to the row's
//     accumulator in `buffer` (cleared for every block). Per block, y +=
//     alpha*acc (or alpha*conj(acc)) with rounded products. Tail rows: a
//     scalar sum over all columns in order from zero, then one update of y.
//     With PerColumn (gemv_n's last switch, FusedScalar off) the blocks'
//     rows take the tail rows' order: each column's product, its parts
//     formed from rounded products, is added to the row's accumulator by
//     itself in column order, so a row's bits do not depend on whether it
//     falls in a block or among the last m mod 4 rows.
//   row forms: per column, two accumulators (the real and the imaginary
//     part of x broadcast) take one fused multiply-add per register of L
//     rows; lane l collects the rows l, l + L, ... in order. Then the
//     product is formed per lane, the lanes are added halves first ((c0 +
//     c1) for L = 2, (c0 + c2) + (c1 + c3) for L = 4), alpha is applied with
//     rounded products and the result added to y; so y gets one update per
//     block. Tail rows: per column the products of the 1-3 rows, added in
//     row order, then one update of y.
//
// Work buffer (no alignment needed): column forms min(m4, NB) complex
// values (the block accumulators); row forms the same when incx != 1 (a
// contiguous copy of the block's x), else untouched. m < 4 touches nothing.
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace cgemv {

using i64 = std::int64_t;

// The scalar steps (tail rows, the strided y of the column forms) with
// rounded products, or with FusedScalar (F below) each part p*q -/+ p'*q'
// as fma(p, q, -/+ rnd(p'*q')).

// op(a)*x, and s += op(a)*x (the scalar tails).
template <bool ConjA, bool F = false, class T>
inline void product(const T* a, T xr, T xi, T& pr, T& pi) {
  const T ar = a[0], ai = a[1];
  if constexpr (F) {
    pr = simd::fma_scalar(ar, xr, ConjA ? ai * xi : -(ai * xi));
    pi = simd::fma_scalar(ar, xi, ConjA ? -(ai * xr) : ai * xr);
  } else {
    pr = ConjA ? ar * xr + ai * xi : ar * xr - ai * xi;
    pi = ConjA ? ar * xi - ai * xr : ar * xi + ai * xr;
  }
}
template <bool ConjA, bool F = false, class T>
inline void acc_product(T& sr, T& si, const T* a, T xr, T xi) {
  T pr, pi;
  product<ConjA, F>(a, xr, xi, pr, pi);
  sr = sr + pr;
  si = si + pi;
}

// y += alpha*s or alpha*conj(s); fused (F), the tail rows' form: y.re +=
// fma(s.re, ar, -/+ rnd(s.im*ai)), y.im += fma(s.im, ar, rnd(s.re*ai)), or
// for conj(s) y.im -= fma(s.im, ar, -rnd(s.re*ai)).
template <bool ConjS, bool F = false, class T>
inline void add_scaled(T* y, T ar, T ai, T sr, T si) {
  if constexpr (F) {
    if (ConjS) {
      y[0] = y[0] + simd::fma_scalar(sr, ar, si * ai);
      y[1] = y[1] - simd::fma_scalar(si, ar, -(sr * ai));
    } else {
      y[0] = y[0] + simd::fma_scalar(sr, ar, -(si * ai));
      y[1] = y[1] + simd::fma_scalar(si, ar, sr * ai);
    }
  } else if (ConjS) {
    y[0] = y[0] + (ar * sr + ai * si);
    y[1] = y[1] + (ai * sr - ar * si);
  } else {
    y[0] = y[0] + (ar * sr - ai * si);
    y[1] = y[1] + (ar * si + ai * sr);
  }
}
// The same for the strided y of the column forms' block update; fused, for
// conj(s): y.im += fma(s.re, ai, -rnd(s.im*ar)).
template <bool ConjS, bool F = false, class T>
inline void add_scaled_y(T* y, T ar, T ai, T sr, T si) {
  if constexpr (F && ConjS) {
    y[0] = y[0] + simd::fma_scalar(sr, ar, si * ai);
    y[1] = y[1] + simd::fma_scalar(sr, ai, -(si * ar));
  } else {
    add_scaled<ConjS, F>(y, ar, ai, sr, si);
  }
}

// The complex product of two accumulators R (x.re times a) and I (x.im
// times a), lane pair by lane pair.
template <class V, bool ConjA>
TK_SIMD typename V::reg combine(typename V::reg r, typename V::reg i) {
  if (ConjA) return V::swap_pairs(V::addsub(i, V::swap_pairs(r)));
  return V::addsub(r, V::swap_pairs(i));
}

// alpha*s or alpha*conj(s) of every pair, rounded products.
template <class V, bool ConjS>
TK_SIMD typename V::reg scale(typename V::reg s, typename V::reg ar,
                              typename V::reg ai) {
  if (ConjS) return V::swap_pairs(V::addsub(V::mul(s, ai), V::swap_pairs(V::mul(s, ar))));
  return V::addsub(V::mul(s, ar), V::swap_pairs(V::mul(s, ai)));
}

// The row blocks of the first m4 rows (at most NB rows each, in order) and
// the four column pointers of a block, moved on by whole columns.
template <class T> struct columns {
  const T* ap[4];
  i64 lda;
  columns(const T* a, i64 r0, i64 lda_) : lda(lda_) {
    for (int k = 0; k < 4; ++k) ap[k] = a + 2 * (r0 + k * lda);
  }
  void advance(i64 cols) {
    for (auto& p : ap) p += 2 * cols * lda;
  }
};
template <i64 NB, class F> inline void row_blocks(i64 m4, F&& block) {
  for (i64 r0 = 0; r0 < m4; r0 += NB) block(r0, m4 - r0 < NB ? m4 - r0 : NB);
}

// Software prefetch of the columns 2048 bytes ahead, once per 64-byte line.
// A block's column segments are short streams (16 KiB); near the end of
// the segments of one four-column call the prefetch runs on into those of
// the next call, so that memory stays busy where each segment starts (on
// long columns 1.1-1.5 times as fast as prefetching inside the segments
// only, and faster again than 192 bytes ahead or none).
template <class T> inline constexpr i64 kAheadOf = 2048 / sizeof(T);
template <class T> TK_SIMD void prefetch(const T* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}
// Offset `at` (reals) of the K column segments of `len` reals; past their
// end the prefetch goes on into the columns of the next helper call, `next`
// reals further on (0: none), so that no stream starts cold.
template <int K, class T>
TK_SIMD void prefetch_columns(const T* const* ap, i64 at, i64 len, i64 next) {
  if (at < len) {
    for (int k = 0; k < K; ++k) prefetch(ap[k] + at);
  } else if (next != 0) {
    for (int k = 0; k < K; ++k) prefetch(ap[k] + next + (at - len));
  }
}

// ---- column forms ----------------------------------------------------------

// acc(i) += sum over the K columns ap[k] of op(ap[k](i))*xv(k), rows a
// multiple of 4. PerColumn: each column's product formed with rounded
// products and added to acc(i) by itself, in column order.
template <class V, int K, bool ConjA, bool PerColumn = false, class T = typename V::elem>
inline void n_kernel(i64 rows, const T* const* ap, const T* xv, T* acc, i64 next = 0) {
  constexpr int W = V::width;
  constexpr i64 kAhead = kAheadOf<T>;
  typename V::reg xr[K], xi[K];
  for (int k = 0; k < K; ++k) {
    xr[k] = V::set1(xv[2 * k]);
    xi[k] = V::set1(xv[2 * k + 1]);
  }
  for (i64 i = 0; i < 2 * rows; i += W) {
    if ((i & 7) == 0) {
      prefetch_columns<K>(ap, i + kAhead, 2 * rows, next);
    }
    if constexpr (PerColumn) {
      auto s = V::loadu(acc + i);
#pragma GCC unroll 4
      for (int k = 0; k < K; ++k) {
        const auto ak = V::loadu(ap[k] + i);
        s = V::add(s, combine<V, ConjA>(V::mul(ak, xr[k]), V::mul(ak, xi[k])));
      }
      V::storeu(acc + i, s);
      continue;
    }
    const auto a0 = V::loadu(ap[0] + i);
    auto r = V::mul(xr[0], a0), im = V::mul(xi[0], a0);
#pragma GCC unroll 4
    for (int k = 1; k < K; ++k) {
      const auto ak = V::loadu(ap[k] + i);
      r = simd::madd<V>(xr[k], ak, r);
      im = simd::madd<V>(xi[k], ak, im);
    }
    V::storeu(acc + i, V::add(V::loadu(acc + i), combine<V, ConjA>(r, im)));
  }
}

// y(i) += alpha*acc(i) or alpha*conj(acc(i)), y stepping incy complex.
template <class V, bool ConjS, bool F = false, class T = typename V::elem>
inline void n_add_y(i64 rows, const T* acc, T* y, i64 incy, T ar, T ai) {
  if (incy == 1) {
    const auto vr = V::set1(ar), vi = V::set1(ai);
    for (i64 i = 0; i < 2 * rows; i += V::width)
      V::storeu(y + i, V::add(V::loadu(y + i), scale<V, ConjS>(V::loadu(acc + i), vr, vi)));
    return;
  }
  for (i64 i = 0; i < rows; ++i)
    add_scaled_y<ConjS, F>(y + 2 * i * incy, ar, ai, acc[2 * i], acc[2 * i + 1]);
}

template <class V, i64 NB, bool ConjA, bool ConjS, bool FusedScalar = false,
          bool PerColumn = false, class T = typename V::elem>
inline int gemv_n(i64 m, i64 n, i64, T ar, T ai, const T* a, i64 lda, const T* x,
                  i64 incx, T* y, i64 incy, T* buffer) {
  static_assert(NB % 4 == 0 && 4 % (V::width / 2) == 0,
                "a block's rows (a multiple of 4) fill whole registers");
  if (m < 1 || n < 1) return 0;
  const i64 m4 = m & ~i64(3), n4 = n >> 2;
  row_blocks<NB>(m4, [&](i64 r0, i64 rows) {
    std::memset(buffer, 0, sizeof(T) * 2 * rows);
    columns<T> c(a, r0, lda);
    const T* const* ap = c.ap;
    auto advance = [&](i64 cols) { c.advance(cols); };
    if (incx == 1) {
      for (i64 g = 0; g < n4; ++g, advance(4))
        n_kernel<V, 4, ConjA, PerColumn>(rows, ap, x + 8 * g, buffer, g + 1 < n4 ? 8 * lda : 0);
      if (n & 2) {
        n_kernel<V, 2, ConjA, PerColumn>(rows, ap, x + 8 * n4, buffer);
        advance(2);
      }
      if (n & 1) n_kernel<V, 1, ConjA, PerColumn>(rows, ap, x + 2 * (n - 1), buffer);
    } else {
      T xv[8];
      for (i64 g = 0; g < n4; ++g, advance(4)) {
        for (int k = 0; k < 4; ++k) {
          xv[2 * k] = x[2 * (4 * g + k) * incx];
          xv[2 * k + 1] = x[2 * (4 * g + k) * incx + 1];
        }
        n_kernel<V, 4, ConjA, PerColumn>(rows, ap, xv, buffer, g + 1 < n4 ? 8 * lda : 0);
      }
      for (i64 j = 4 * n4; j < n; ++j, advance(1)) {
        xv[0] = x[2 * j * incx];
        xv[1] = x[2 * j * incx + 1];
        n_kernel<V, 1, ConjA, PerColumn>(rows, ap, xv, buffer);
      }
    }
    n_add_y<V, ConjS, FusedScalar>(rows, buffer, y + 2 * r0 * incy, incy, ar, ai);
  });
  // Tail rows.
  for (i64 i = m4; i < m; ++i) {
    T sr = T(0), si = T(0);
    for (i64 j = 0; j < n; ++j)
      acc_product<ConjA, FusedScalar>(sr, si, a + 2 * (i + j * lda), x[2 * j * incx],
                                      x[2 * j * incx + 1]);
    add_scaled<ConjS, FusedScalar>(y + 2 * i * incy, ar, ai, sr, si);
  }
  return 0;
}

// ---- row forms -------------------------------------------------------------

// The sum of the complex lanes of a register, halves first (upper half
// onto lower, lane by lane, until one pair is left), as a pair.
template <class V, class T = typename V::elem>
TK_SIMD void lane_sum(typename V::reg v, T* out) {
  auto s = V::spill(v);
  for (int w = V::width / 2; w >= 2; w /= 2)
    for (int l = 0; l < w; ++l) s.t[l] = s.t[l] + s.t[l + w];
  out[0] = s.t[0];
  out[1] = s.t[1];
}

// out(k) += alpha*s_k (or alpha*conj(s_k)), s_k = sum over the rows of
// op(ap[k](i))*xb(i), for the K columns; rows a multiple of 4.
template <class V, int K, bool ConjA, bool ConjS, class T = typename V::elem>
inline void t_kernel(i64 rows, const T* const* ap, const T* xb, T* out, T ar, T ai,
                     i64 next = 0) {
  constexpr int W = V::width;
  constexpr i64 kAhead = kAheadOf<T>;
  typename V::reg p[K], q[K];
  for (int k = 0; k < K; ++k) p[k] = q[k] = V::zero();
  for (i64 i = 0; i < 2 * rows; i += W) {
    if ((i & 7) == 0) {
      prefetch_columns<K>(ap, i + kAhead, 2 * rows, next);
    }
    const auto xv = V::loadu(xb + i);
    const auto xr = V::dup_even(xv), xi = V::dup_odd(xv);
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
      const auto ak = V::loadu(ap[k] + i);
      p[k] = simd::madd<V>(xr, ak, p[k]);
      q[k] = simd::madd<V>(xi, ak, q[k]);
    }
  }
  for (int k = 0; k < K; ++k) {
    T s[2];
    lane_sum<V>(combine<V, ConjA>(p[k], q[k]), s);
    add_scaled<ConjS>(out + 2 * k, ar, ai, s[0], s[1]);
  }
}

template <class V, i64 NB, bool ConjA, bool ConjS, bool FusedScalar = false,
          class T = typename V::elem>
inline int gemv_t(i64 m, i64 n, i64, T ar, T ai, const T* a, i64 lda, const T* x,
                  i64 incx, T* y, i64 incy, T* buffer) {
  static_assert(NB % 4 == 0 && 4 % (V::width / 2) == 0,
                "a block's rows (a multiple of 4) fill whole registers");
  if (m < 1 || n < 1) return 0;
  const i64 m4 = m & ~i64(3), n4 = n >> 2;
  // Unit strides: each column group walks the row blocks down the whole
  // height before the next group starts. Every y element takes the same
  // block sums in the same block order as with the blocks outermost, while
  // the columns stream in long runs from memory, the prefetch running on
  // from one block into the next (and from a group's last block into the
  // next group's first). zgemv_t at m = n = 4096: 1.12x the blocks-outermost
  // walk.
  const bool whole = incx == 1 && incy == 1;
  if (whole && m4 > 0) {
    auto down = [&]<int K>(i64 j, i64 next_group) {
      for (i64 r0 = 0; r0 < m4; r0 += NB) {
        const i64 rows = m4 - r0 < NB ? m4 - r0 : NB;
        const T* ap[K];
        for (int k = 0; k < K; ++k) ap[k] = a + 2 * (r0 + (j + k) * lda);
        const i64 next = r0 + rows < m4 ? 2 * rows : (next_group ? next_group - 2 * r0 : 0);
        t_kernel<V, K, ConjA, ConjS>(rows, ap, x + 2 * r0, y + 2 * j, ar, ai, next);
      }
    };
    for (i64 g = 0; g < n4; ++g) down.template operator()<4>(4 * g, g + 1 < n4 ? 8 * lda : 0);
    if (n & 2) down.template operator()<2>(4 * n4, 0);
    if (n & 1) down.template operator()<1>(n - 1, 0);
  }
  if (!whole) row_blocks<NB>(m4, [&](i64 r0, i64 rows) {
    columns<T> c(a, r0, lda);
    const T* const* ap = c.ap;
    auto advance = [&](i64 cols) { c.advance(cols); };
    const T* xb = x + 2 * r0 * incx;
    if (incx != 1) {
      for (i64 i = 0; i < rows; ++i) {
        buffer[2 * i] = xb[2 * i * incx];
        buffer[2 * i + 1] = xb[2 * i * incx + 1];
      }
      xb = buffer;
    }
    if (incy == 1) {
      for (i64 g = 0; g < n4; ++g, advance(4))
        t_kernel<V, 4, ConjA, ConjS>(rows, ap, xb, y + 8 * g, ar, ai, g + 1 < n4 ? 8 * lda : 0);
      if (n & 2) {
        t_kernel<V, 2, ConjA, ConjS>(rows, ap, xb, y + 8 * n4, ar, ai);
        advance(2);
      }
      if (n & 1) t_kernel<V, 1, ConjA, ConjS>(rows, ap, xb, y + 2 * (n - 1), ar, ai);
    } else {
      T part[8];
      for (i64 g = 0; g < n4; ++g, advance(4)) {
        for (T& v : part) v = T(0);
        t_kernel<V, 4, ConjA, ConjS>(rows, ap, xb, part, ar, ai, g + 1 < n4 ? 8 * lda : 0);
        for (int k = 0; k < 4; ++k) {
          T* yk = y + 2 * (4 * g + k) * incy;
          yk[0] = yk[0] + part[2 * k];
          yk[1] = yk[1] + part[2 * k + 1];
        }
      }
      for (i64 j = 4 * n4; j < n; ++j, advance(1)) {
        part[0] = part[1] = T(0);
        t_kernel<V, 1, ConjA, ConjS>(rows, ap, xb, part, ar, ai);
        T* yj = y + 2 * j * incy;
        yj[0] = yj[0] + part[0];
        yj[1] = yj[1] + part[1];
      }
    }
  });
  if (m4 == m) return 0;
  // Tail rows: per column the rows' products, added in row order.
  const i64 tail = m - m4;
  T xt[6];
  for (i64 r = 0; r < tail; ++r) {
    xt[2 * r] = x[2 * (m4 + r) * incx];
    xt[2 * r + 1] = x[2 * (m4 + r) * incx + 1];
  }
  for (i64 j = 0; j < n; ++j) {
    const T* aj = a + 2 * (m4 + j * lda);
    T sr, si;
    product<ConjA, FusedScalar>(aj, xt[0], xt[1], sr, si);
    for (i64 r = 1; r < tail; ++r)
      acc_product<ConjA, FusedScalar>(sr, si, aj + 2 * r, xt[2 * r], xt[2 * r + 1]);
    add_scaled<ConjS, FusedScalar>(y + 2 * j * incy, ar, ai, sr, si);
  }
  return 0;
}

}  // namespace cgemv
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
