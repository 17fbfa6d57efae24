// The PRESCOTT real Level-2 kernels of their own order, both precisions,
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
//
// sgemv_n and sgemv_t (single): one element at a time, the first m - m mod 16
// rows in blocks of 4096 and the last m mod 16 rows in a pass of their own.
// gemv_n: per block acc from +0.0 (the buffer), four-column groups
// acc_i = (((a0 t0 + a1 t1) + a2 t2) + a3 t3) + acc_i with t_c = x_c*alpha,
// the last columns acc_i = a_c t_c + acc_i, then y_i = y_i + acc_i; the last
// rows s = sum of a_c x_c from 0.0 in column order, y_i = s*alpha + y_i.
// gemv_t: per block x copied to the buffer, each column's sum from 0.0 over
// groups of four rows ((a0 x0 + a1 x1) + a2 x2) + a3 x3, y_c = s*alpha + y_c
// (the blocks' columns four at a time in the lanes of a register, the rest
// one by one); the last rows likewise with the rows one at a time.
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

// ---- single gemv, one element at a time ----

// The blocks of the first m - m mod 16 rows: f(r0, rows).
template <class F>
inline void blocks16(i64 m, F&& f) {
  const i64 m16 = m & ~i64(15);
  for (i64 r0 = 0; r0 < m16; r0 += 4096) f(r0, m16 - r0 < 4096 ? m16 - r0 : 4096);
}

inline int sgemv_n(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  if (m <= 0 || n <= 0) return 0;
  blocks16(m, [&](i64 r0, i64 mb) {
    float* acc = buffer;
    std::memset(acc, 0, size_t(mb) * sizeof(float));
    const float* ab = a + r0;
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      const float* c0 = ab + j * lda;
      const float *c1 = c0 + lda, *c2 = c1 + lda, *c3 = c2 + lda;
      const float t0 = x[j * incx] * alpha, t1 = x[(j + 1) * incx] * alpha,
                  t2 = x[(j + 2) * incx] * alpha, t3 = x[(j + 3) * incx] * alpha;
      for (i64 i = 0; i < mb; ++i)
        acc[i] = (((c0[i] * t0 + c1[i] * t1) + c2[i] * t2) + c3[i] * t3) + acc[i];
    }
    for (; j < n; ++j) {
      const float* c = ab + j * lda;
      const float t = x[j * incx] * alpha;
      for (i64 i = 0; i < mb; ++i) acc[i] = c[i] * t + acc[i];
    }
    for (i64 i = 0; i < mb; ++i) y[(r0 + i) * incy] = y[(r0 + i) * incy] + acc[i];
  });
  for (i64 i = m & ~i64(15); i < m; ++i) {
    float s = 0.0f;
    for (i64 j = 0; j < n; ++j) s = s + a[i + j * lda] * x[j * incx];
    y[i * incy] = s * alpha + y[i * incy];
  }
  return 0;
}

// Four columns' sums of sgemv_t at once, column q in lane q: per group of
// four rows the products of each column (lanes: rows), turned so that
// register r holds row r's products of the four columns, then summed
// ((r0 + r1) + r2) + r3 lane by lane into the sums: each lane takes its
// column's operations in the scalar order. mb: a multiple of 4.
inline void sgemv_t_cols4(i64 mb, const float* c0, i64 lda, const float* xb, float (&s)[4]) {
  using V = simd::sse<float>;
  using R = V::reg;
  const float *c1 = c0 + lda, *c2 = c1 + lda, *c3 = c2 + lda;
  R acc = V::zero();
  for (i64 i = 0; i < mb; i += 4) {
    const R xv = V::loadu(xb + i);
    const R p0 = V::mul(V::loadu(c0 + i), xv), p1 = V::mul(V::loadu(c1 + i), xv);
    const R p2 = V::mul(V::loadu(c2 + i), xv), p3 = V::mul(V::loadu(c3 + i), xv);
    const R u0 = V::unpacklo(p0, p2), u1 = V::unpacklo(p1, p3);
    const R u2 = V::unpackhi(p0, p2), u3 = V::unpackhi(p1, p3);
    const R r0 = V::unpacklo(u0, u1), r1 = V::unpackhi(u0, u1);
    const R r2 = V::unpacklo(u2, u3), r3 = V::unpackhi(u2, u3);
    acc = V::add(acc, V::add(V::add(V::add(r0, r1), r2), r3));
  }
  V::storeu(s, acc);
}

inline int sgemv_t(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  if (m <= 0 || n <= 0) return 0;
  blocks16(m, [&](i64 r0, i64 mb) {
    for (i64 i = 0; i < mb; ++i) buffer[i] = x[(r0 + i) * incx];
    const float* ab = a + r0;
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      float s[4];
      sgemv_t_cols4(mb, ab + j * lda, lda, buffer, s);
      for (int q = 0; q < 4; ++q) y[(j + q) * incy] = s[q] * alpha + y[(j + q) * incy];
    }
    for (; j < n; ++j) {
      const float* c = ab + j * lda;
      float s = 0.0f;
      for (i64 i = 0; i < mb; i += 4)
        s = s + (((c[i] * buffer[i] + c[i + 1] * buffer[i + 1]) + c[i + 2] * buffer[i + 2]) +
                 c[i + 3] * buffer[i + 3]);
      y[j * incy] = s * alpha + y[j * incy];
    }
  });
  const i64 m16 = m & ~i64(15), rest = m - m16;
  if (rest == 0) return 0;
  for (i64 i = 0; i < rest; ++i) buffer[i] = x[(m16 + i) * incx];
  for (i64 j = 0; j < n; ++j) {
    const float* c = a + m16 + j * lda;
    float s = 0.0f;
    for (i64 i = 0; i < rest; ++i) s = s + c[i] * buffer[i];
    y[j * incy] = s * alpha + y[j * incy];
  }
  return 0;
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
