// Complex matrix-vector products of both precisions, y := y +
// alpha op(A) op(x) on column-major A (m x n, interleaved (re, im) pairs),
// in plain scalar code: every product and every sum rounded on its own, one
// at a time. The letters as in kernel/shared/cgemv_4.h: ConjA the sums take
// conj(a)*x, ConjS alpha multiplies conj(sum).
//
// The products p(a, v): (ar vr - ai vi, ar vi + ai vr), or conjugated
// (ar vr + ai vi, ar vi - ai vr). The alpha step y := y + alpha (.) t:
// (yr + (ar tr - ai ti), yi + (ar ti + ai tr)); for conj(t) the real part
// yr + (ar tr + ai ti) and the imaginary part, by one of two forms,
// yi - (ar ti - ai tr) (Sub) or yi + (ai tr - ar ti). The two forms differ only in the sign of a zero.
//
// Row blocks: the first m4 = m - m mod 4 rows in blocks of NB rows while
// whole blocks fit, then one block of the rest (a multiple of four); the
// last m mod 4 rows (tail rows) after all blocks.
//  - column forms (gemv_n): each row's sum t from 0 over the columns in
//    order, one product at a time (in `buffer` for the block's rows, four
//    columns a pass), then one alpha step into y; the tail rows alike.
//  - row forms (gemv_t): per block and column, t from 0 over the block's
//    rows in order, then one alpha step into y (with incy != 1 the step
//    goes into a zero w first, then y := y + w part by part); so y gets one
//    step a block. The tail rows' sum starts at the first tail row's
//    product; one alpha step into y.
// Work buffer: column forms min(m4, NB) complex values; row forms the same
// when incx != 1 (a contiguous copy of the block's x). m < 4 touches none.
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace cgemv_scalar {

// p(a, x), and s := s + p(a, x).
template <bool ConjA, class T>
inline void cprod(const T* a, const T* x, T& pr, T& pi) {
  const T ar = a[0], ai = a[1], xr = x[0], xi = x[1];
  pr = ConjA ? ar * xr + ai * xi : ar * xr - ai * xi;
  pi = ConjA ? ar * xi - ai * xr : ar * xi + ai * xr;
}
template <bool ConjA, class T>
inline void cacc(T& sr, T& si, const T* a, const T* x) {
  T pr, pi;
  cprod<ConjA>(a, x, pr, pi);
  sr = sr + pr;
  si = si + pi;
}
// The alpha step y := y + alpha (.) t.
template <bool ConjS, bool Sub, class T>
inline void cstep(T* y, T ar, T ai, T tr, T ti) {
  if (!ConjS) {
    y[0] = y[0] + (ar * tr - ai * ti);
    y[1] = y[1] + (ar * ti + ai * tr);
  } else {
    y[0] = y[0] + (ar * tr + ai * ti);
    if (Sub)
      y[1] = y[1] - (ar * ti - ai * tr);
    else
      y[1] = y[1] + (ai * tr - ar * ti);
  }
}
// The row blocks: f(r0, rows) for each.
template <std::int64_t NB, class F>
inline void cgemv_blocks(std::int64_t m, F&& f) {
  const std::int64_t m4 = m & ~std::int64_t(3);
  for (std::int64_t r0 = 0; r0 < m4; r0 += NB) f(r0, m4 - r0 < NB ? m4 - r0 : NB);
}
// The row forms' x of a block of `rows` rows at xv: in place when incx = 1,
// else copied to `buffer`.
template <class T>
inline const T* block_x(std::int64_t rows, const T* xv, std::int64_t incx, T* buffer) {
  if (incx == 1) return xv;
  for (std::int64_t i = 0; i < rows; ++i) {
    buffer[2 * i] = xv[2 * i * incx];
    buffer[2 * i + 1] = xv[2 * i * incx + 1];
  }
  return buffer;
}
// The row forms' step of a column's sum t into its y element yj: in place
// when incy = 1, else into a zero w first, then y := y + w part by part.
template <bool ConjS, bool Sub, class T>
inline void put_sum(T* yj, std::int64_t incy, T ar, T ai, T tr, T ti) {
  if (incy == 1) {
    cstep<ConjS, Sub>(yj, ar, ai, tr, ti);
  } else {
    T w[2] = {T(0), T(0)};
    cstep<ConjS, Sub>(w, ar, ai, tr, ti);
    yj[0] = yj[0] + w[0];
    yj[1] = yj[1] + w[1];
  }
}

template <class T, std::int64_t NB, bool ConjA, bool ConjS, bool Sub>
inline int cgemv_n(std::int64_t m, std::int64_t n, std::int64_t, T ar, T ai, const T* a,
                   std::int64_t lda, const T* x, std::int64_t incx, T* y, std::int64_t incy,
                   T* buffer) {
  using i64 = std::int64_t;
  static_assert(NB % 4 == 0, "blocks of whole row groups");
  if (m <= 0 || n <= 0) return 0;
  cgemv_blocks<NB>(m, [&](i64 r0, i64 rows) {
    T* t = buffer;
    std::memset(t, 0, sizeof(T) * 2 * rows);
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      const T* c0 = a + 2 * (r0 + j * lda);
      const T *c1 = c0 + 2 * lda, *c2 = c1 + 2 * lda, *c3 = c2 + 2 * lda;
      const T *x0 = x + 2 * j * incx, *x1 = x0 + 2 * incx, *x2 = x1 + 2 * incx,
              *x3 = x2 + 2 * incx;
      for (i64 i = 0; i < rows; ++i) {
        T sr = t[2 * i], si = t[2 * i + 1];
        cacc<ConjA>(sr, si, c0 + 2 * i, x0);
        cacc<ConjA>(sr, si, c1 + 2 * i, x1);
        cacc<ConjA>(sr, si, c2 + 2 * i, x2);
        cacc<ConjA>(sr, si, c3 + 2 * i, x3);
        t[2 * i] = sr, t[2 * i + 1] = si;
      }
    }
    for (; j < n; ++j) {
      const T* c = a + 2 * (r0 + j * lda);
      const T* xj = x + 2 * j * incx;
      for (i64 i = 0; i < rows; ++i) cacc<ConjA>(t[2 * i], t[2 * i + 1], c + 2 * i, xj);
    }
    for (i64 i = 0; i < rows; ++i)
      cstep<ConjS, Sub>(y + 2 * (r0 + i) * incy, ar, ai, t[2 * i], t[2 * i + 1]);
  });
  for (i64 i = m & ~i64(3); i < m; ++i) {
    T sr = T(0), si = T(0);
    for (i64 j = 0; j < n; ++j) cacc<ConjA>(sr, si, a + 2 * (i + j * lda), x + 2 * j * incx);
    cstep<ConjS, Sub>(y + 2 * i * incy, ar, ai, sr, si);
  }
  return 0;
}

template <class T, std::int64_t NB, bool ConjA, bool ConjS, bool Sub>
inline int cgemv_t(std::int64_t m, std::int64_t n, std::int64_t, T ar, T ai, const T* a,
                   std::int64_t lda, const T* x, std::int64_t incx, T* y, std::int64_t incy,
                   T* buffer) {
  using i64 = std::int64_t;
  static_assert(NB % 4 == 0, "blocks of whole row groups");
  if (m <= 0 || n <= 0) return 0;
  // The step of column j's sum into y.
  auto put = [&](i64 j, T tr, T ti) {
    put_sum<ConjS, Sub>(y + 2 * j * incy, incy, ar, ai, tr, ti);
  };
  cgemv_blocks<NB>(m, [&](i64 r0, i64 rows) {
    const T* xv = block_x(rows, x + 2 * r0 * incx, incx, buffer);
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      const T* c0 = a + 2 * (r0 + j * lda);
      const T *c1 = c0 + 2 * lda, *c2 = c1 + 2 * lda, *c3 = c2 + 2 * lda;
      T s[8] = {};
      for (i64 i = 0; i < rows; ++i) {
        cacc<ConjA>(s[0], s[1], c0 + 2 * i, xv + 2 * i);
        cacc<ConjA>(s[2], s[3], c1 + 2 * i, xv + 2 * i);
        cacc<ConjA>(s[4], s[5], c2 + 2 * i, xv + 2 * i);
        cacc<ConjA>(s[6], s[7], c3 + 2 * i, xv + 2 * i);
      }
      for (int c = 0; c < 4; ++c) put(j + c, s[2 * c], s[2 * c + 1]);
    }
    for (; j < n; ++j) {
      const T* c = a + 2 * (r0 + j * lda);
      T sr = T(0), si = T(0);
      for (i64 i = 0; i < rows; ++i) cacc<ConjA>(sr, si, c + 2 * i, xv + 2 * i);
      put(j, sr, si);
    }
  });
  const i64 m4 = m & ~i64(3);
  if (m4 == m) return 0;
  for (i64 j = 0; j < n; ++j) {
    const T* c = a + 2 * (m4 + j * lda);
    const T* xt = x + 2 * m4 * incx;
    T sr, si;
    cprod<ConjA>(c, xt, sr, si);
    for (i64 i = m4 + 1; i < m; ++i) cacc<ConjA>(sr, si, c + 2 * (i - m4), xt + 2 * (i - m4) * incx);
    cstep<ConjS, Sub>(y + 2 * j * incy, ar, ai, sr, si);
  }
  return 0;
}

}  // namespace cgemv_scalar
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
