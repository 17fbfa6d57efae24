// The PRESCOTT real symmetric products of their own order, both precisions,
// every product rounded before it is added (V: the 128-bit backend, W lanes,
// two doubles or four floats).
//
// symv_U and symv_L, y += A*(alpha*x) over `offset` columns of the order-m
// symmetric A: x' = alpha*x is copied to the start of the buffer; with
// incy != 1 y is copied to the first 512-byte boundary past x' (the next one
// when x' ends on one), worked on there and copied back. Columns go in
// groups of four, then two, then one. For a column k the stored elements
// off its diagonal block add a(i, k)*x'_k into y_i (the columns of a group in
// order, each product added alone) and a(i, k)*x'_i into the column's dot
// product D_k; the diagonal block, filled out symmetrically from its stored
// triangle, adds A(k, r)*x'_r to D_k only; then y_k = y_k + D_k. D_k is held
// as W lane sums from +0.0, the term of x' index r in lane r mod W, in
// increasing r, and D_k is their sum neighbours first ((P0 + P1) + (P2 + P3)
// for four lanes). Terms that come one row at a time (the lower kernel's last
// odd row below a group, the row below its two-column block) go to lane 0;
// the upper kernel's single last column sums all its terms in lane 0, its
// own diagonal term last.
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace prescott {

using i64 = std::int64_t;

template <class V>
struct symv_order {
  using T = typename V::elem;
  using R = typename V::reg;
  static constexpr int W = V::width;

  // Neighbours first.
  static T lanes(R v) { return V::hsum_tree(v); }
  static R lane0(T v) { return V::load_first(&v, 1); }

  // The working copies: x' at the buffer's start, y (incy != 1) past the
  // next 512-byte boundary.
  struct frame {
    i64 m, incy;
    T* y;
    const T* xp;
    T* yw;
    frame(i64 m_, T alpha, const T* x, i64 incx, T* y_, i64 incy_, T* buffer)
        : m(m_), incy(incy_), y(y_) {
      for (i64 r = 0; r < m; ++r) buffer[r] = alpha * x[r * incx];
      xp = buffer;
      yw = y;
      if (incy != 1) {
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(buffer + m);
        yw = reinterpret_cast<T*>((end | 511) + 1);
        for (i64 r = 0; r < m; ++r) yw[r] = y[r * incy];
      }
    }
    void done() const {
      if (incy != 1)
        for (i64 r = 0; r < m; ++r) y[r * incy] = yw[r];
    }
  };

  // Rows [from, to) (a multiple of W) of the G columns c: y_i gains
  // a(i, c)*x'_c in column order, acc[c] a(i, c)*x'_i lane by lane.
  template <int G>
  static void rows(i64 from, i64 to, const T* const* col, const T* xp, const R* tv, T* y,
                   R* acc) {
    for (i64 i = from; i < to; i += W) {
      const R xv = V::loadu(xp + i);
      R yv = V::loadu(y + i);
      for (int c = 0; c < G; ++c) {
        const R av = V::loadu(col[c] + i);
        yv = V::add(yv, V::mul(av, tv[c]));
        acc[c] = V::add(acc[c], V::mul(av, xv));
      }
      V::storeu(y + i, yv);
    }
  }
  // One row i of the G columns, its terms into lane 0.
  template <int G>
  static void row1(i64 i, const T* const* col, const T* xp, const T* t, T* y, R* acc) {
    T yi = y[i];
    for (int c = 0; c < G; ++c) {
      yi = yi + col[c][i] * t[c];
      acc[c] = V::add(acc[c], lane0(col[c][i] * xp[i]));
    }
    y[i] = yi;
  }
  // The G x G diagonal block from row and column j, filled out from the
  // upper (Upper) or lower triangle, into acc lane by lane.
  template <int G, bool Upper>
  static void diag(i64 j, const T* const* col, const T* xp, R* acc) {
    for (int k = 0; k < G; ++k) {
      T rowv[G];
      for (int r = 0; r < G; ++r) {
        const bool stored = Upper ? r <= k : r >= k;
        rowv[r] = stored ? col[k][j + r] : col[r][j + k];
      }
      for (int r = 0; r < G; r += W) {
        R p;
        if constexpr (G >= W) {
          p = V::mul(V::loadu(rowv + r), V::loadu(xp + j + r));
        } else {
          p = V::mul(V::load_first(rowv + r, G), V::load_first(xp + j + r, G));
        }
        acc[k] = V::add(acc[k], p);
      }
    }
  }

  template <int G>
  static void group_setup(i64 j, const T* a, i64 lda, const T* xp, const T** col, T* t, R* tv,
                          R* acc) {
    for (int c = 0; c < G; ++c) {
      col[c] = a + (j + c) * lda;
      t[c] = xp[j + c];
      tv[c] = V::set1(t[c]);
      acc[c] = V::zero();
    }
  }

  static int upper(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                   i64 incy, T* buffer) {
    if (m <= 0) return 0;
    const frame f(m, alpha, x, incx, y, incy, buffer);
    const T* xp = f.xp;
    T* yw = f.yw;
    i64 j = m - offset;
    auto group = [&](auto width) {
      constexpr int G = decltype(width)::value;
      const T* col[G];
      T t[G];
      R tv[G], acc[G];
      group_setup<G>(j, a, lda, xp, col, t, tv, acc);
      rows<G>(0, j, col, xp, tv, yw, acc);
      diag<G, true>(j, col, xp, acc);
      for (int k = 0; k < G; ++k) yw[j + k] = yw[j + k] + lanes(acc[k]);
      j += G;
    };
    while (j + 4 <= m) group(std::integral_constant<int, 4>{});
    if (m - j >= 2) group(std::integral_constant<int, 2>{});
    if (m - j == 1) {
      const T* col = a + j * lda;
      const T t = xp[j];
      T d = T(0);
      for (i64 i = 0; i < j; ++i) {
        yw[i] = yw[i] + col[i] * t;
        d = d + col[i] * xp[i];
      }
      d = d + col[j] * t;
      yw[j] = yw[j] + d;
    }
    f.done();
    return 0;
  }

  static int lower(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                   i64 incy, T* buffer) {
    if (m <= 0) return 0;
    const frame f(m, alpha, x, incx, y, incy, buffer);
    const T* xp = f.xp;
    T* yw = f.yw;
    i64 j = 0;
    for (; j + 4 <= offset; j += 4) {
      const T* col[4];
      T t[4];
      R tv[4], acc[4];
      group_setup<4>(j, a, lda, xp, col, t, tv, acc);
      diag<4, false>(j, col, xp, acc);
      // The rows below: whole registers, then pairs (double: none left;
      // single: the two-row step into lanes 0 and 1), then one row.
      const i64 below = m - (j + 4);
      const i64 iv = j + 4 + below / W * W;
      rows<4>(j + 4, iv, col, xp, tv, yw, acc);
      i64 i = iv;
      if constexpr (W == 4) {
        if (m - i >= 2) {
          const R xv = V::load_first(xp + i, 2);
          for (int c = 0; c < 4; ++c) {
            const R av = V::load_first(col[c] + i, 2);
            acc[c] = V::add(acc[c], V::mul(av, xv));
          }
          for (int r = 0; r < 2; ++r) {
            T yi = yw[i + r];
            for (int c = 0; c < 4; ++c) yi = yi + col[c][i + r] * t[c];
            yw[i + r] = yi;
          }
          i += 2;
        }
      }
      if (i < m) row1<4>(i, col, xp, t, yw, acc);
      for (int k = 0; k < 4; ++k) yw[j + k] = yw[j + k] + lanes(acc[k]);
    }
    if (offset - j >= 2) {
      const T* col[2];
      T t[2];
      R tv[2], acc[2];
      group_setup<2>(j, a, lda, xp, col, t, tv, acc);
      diag<2, false>(j, col, xp, acc);
      // Reached with offset = m, which leaves at most one row below; more
      // rows (an offset the callers never pass) go the same way.
      for (i64 i = j + 2; i < m; ++i) row1<2>(i, col, xp, t, yw, acc);
      for (int k = 0; k < 2; ++k) yw[j + k] = yw[j + k] + lanes(acc[k]);
      j += 2;
    }
    if (offset - j == 1) {
      const T* col = a + j * lda;
      const T t = xp[j];
      yw[j] = yw[j] + t * col[j];
      // Reached with offset = m as the last column; rows below it (never
      // passed by the callers) add their terms as one sum.
      if (j + 1 < m) {
        T d = T(0);
        for (i64 i = j + 1; i < m; ++i) {
          yw[i] = yw[i] + col[i] * t;
          d = d + col[i] * xp[i];
        }
        yw[j] = yw[j] + d;
      }
    }
    f.done();
    return 0;
  }
};

template <class V>
inline int symv_U(i64 m, i64 offset, typename V::elem alpha, const typename V::elem* a, i64 lda,
                  const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return symv_order<V>::upper(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V>
inline int symv_L(i64 m, i64 offset, typename V::elem alpha, const typename V::elem* a, i64 lda,
                  const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return symv_order<V>::lower(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
