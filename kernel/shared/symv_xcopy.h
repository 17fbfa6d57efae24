// Real symmetric matrix-vector kernels over a copy of alpha * x, every
// product rounded before it is added, on a 128-bit backend V without fused
// forms, W = 2 or 4 lanes (bound by PILEDRIVER, CORE2 and BARCELONA): y +=
// the contribution of `offset` columns of the m x m symmetric A of which
// one triangle is stored (symv_U: the last `offset` columns, rows on and
// above the diagonal; symv_L: the first `offset` columns, rows on and
// below it).
//
// The work area `buffer` receives X_i = alpha * x_i (rounded; alpha enters
// nowhere else) and, when incy != 1, a copy Y of y at the first 512-byte
// boundary above the end of X (the next one when X ends on a boundary),
// which is scattered back at the end; with incy = 1, Y is y. It needs
// m elements, or 2m elements and 512 bytes with a strided y.
//
// Columns in groups of four, j .. j+3, t_k = X_(j+k), one W-lane sum s_k a
// column. The off-diagonal rows of a group go W at a time: row i adds, for
// k = 0 .. 3 in order, X_i * A(i, j+k) to lane (i mod W) of s_k and
// A(i, j+k) * t_k to Y_i; the rows left over go in pieces of W/2 .. 1 rows
// (the bits of their count, highest first) into the lanes from 0 (a piece
// leaves the other lanes as they are). The 4 x 4 diagonal block adds, in W
// columns at a time, (S(j+k, j+c) * t_c, ...) to s_k lane by lane, S read
// from the stored triangle; then Y_(j+k) += the neighbours-first sum of the
// lanes of s_k ((l0 + l1) + (l2 + l3) on four lanes).
//  - symv_U: groups from column m - offset while four columns are left; the
//    sums from +0.0, the rows 0 .. j-1, then the diagonal block. Then two
//    columns j, j+1 when two are left: rows 0 .. j-1 into two sums the same
//    way, then lanes 0 and 1 of s_0 += (A(j, j) t_0, A(j, j+1) t_1), of
//    s_1 += (A(j, j+1) t_0, A(j+1, j+1) t_1). Then a last column j: rows
//    i < j one at a time, s += X_i A(i, j), Y_i += A(i, j) t; s += A(j, j)
//    t; Y_j += s.
//  - symv_L: groups from column 0 while four of the offset columns are
//    left; the sums start as the products of the diagonal block's first W
//    columns (assigned, not added to +0.0), then the rest of it, then the
//    rows j+4 .. m-1. Then two columns j, j+1: lanes 0 and 1 of s_0 =
//    (A(j, j) t_0, A(j+1, j) t_1), of s_1 = (A(j+1, j) t_0, A(j+1, j+1) t_1),
//    any other lanes +0.0, then the rows below them as above (one row when
//    offset = m is odd). Then a last column j: Y_j += A(j, j) X_j (when
//    rows lie below it, which no caller asks for: s = A(j, j) X_j, then the
//    rows as above, Y_j += s).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace symv_x {

using i64 = std::int64_t;

template <class V>
struct kernels {
  using T = typename V::elem;
  using R = typename V::reg;
  static constexpr int W = V::width;
  static_assert(W * sizeof(T) == 16 && !V::fused, "a 128-bit backend without fused forms");

  // A vector whose first h lanes are p[0 .. h-1] and whose other lanes are
  // `rest` (-0.0 leaves those lanes of a sum unchanged whatever they hold).
  static R head(const T* p, int h, T rest) {
    T v[W];
    for (int l = 0; l < W; ++l) v[l] = l < h ? p[l] : rest;
    return V::loadu(v);
  }

  // Off-diagonal rows [from, to) of the NC columns col[0 .. NC-1]: the lane
  // sums s and Y, as the header says.
  template <int NC>
  static void rows(i64 from, i64 to, const T* const* col, const T* X, T* Y, const T* t, R* s) {
    R tv[NC];
    for (int k = 0; k < NC; ++k) tv[k] = V::set1(t[k]);
    i64 i = from;
    for (; i + W <= to; i += W) {
      const R xv = V::loadu(X + i);
      R yv = V::loadu(Y + i);
      for (int k = 0; k < NC; ++k) {
        const R av = V::loadu(col[k] + i);
        s[k] = V::add(s[k], V::mul(xv, av));
        yv = V::add(yv, V::mul(av, tv[k]));
      }
      V::storeu(Y + i, yv);
    }
    for (int h = W / 2; h >= 1; h /= 2)
      if ((to - i) & h) {
        T yi[W];
        for (int l = 0; l < h; ++l) yi[l] = Y[i + l];
        for (int k = 0; k < NC; ++k) {
          T p[W];
          for (int l = 0; l < h; ++l) {
            p[l] = X[i + l] * col[k][i + l];
            yi[l] = yi[l] + col[k][i + l] * t[k];
          }
          s[k] = V::add(s[k], head(p, h, T(-0.0)));
        }
        for (int l = 0; l < h; ++l) Y[i + l] = yi[l];
        i += h;
      }
  }

  // The 4 x 4 diagonal block from column j, S(r, c) = sym(r, c): the
  // products of its first W columns assigned (assign) or added to s, then
  // those of the rest added.
  template <class Sym>
  static void diagonal4(i64 j, const T* X, const Sym& sym, R* s, bool assign) {
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; c += W) {
        T a[W];
        for (int l = 0; l < W; ++l) a[l] = sym(j + k, j + c + l);
        const R p = V::mul(V::loadu(a), V::loadu(X + j + c));
        s[k] = assign && c == 0 ? p : V::add(s[k], p);
      }
  }

  static void finish(i64 j, int nc, const R* s, T* Y) {
    for (int k = 0; k < nc; ++k) Y[j + k] = Y[j + k] + V::hsum_tree(s[k]);
  }

  // X and Y in the work area; returns Y.
  static T* setup(i64 m, T alpha, const T* x, i64 incx, T* y, i64 incy, T* buffer) {
    T* X = buffer;
    for (i64 i = 0; i < m; ++i) X[i] = alpha * x[i * incx];
    if (incy == 1) return y;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(X + m);
    T* Y = reinterpret_cast<T*>((end + 512) & ~std::uintptr_t(511));
    for (i64 i = 0; i < m; ++i) Y[i] = y[i * incy];
    return Y;
  }
  static void scatter(i64 m, const T* Y, T* y, i64 incy) {
    if (incy != 1)
      for (i64 i = 0; i < m; ++i) y[i * incy] = Y[i];
  }

  template <bool Upper>
  static int run(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                 i64 incy, T* buffer) {
    if (m <= 0 || offset <= 0) return 0;
    T* Y = setup(m, alpha, x, incx, y, incy, buffer);
    if constexpr (Upper)
      upper(m, offset < m ? offset : m, a, lda, buffer, Y);
    else
      lower(m, offset < m ? offset : m, a, lda, buffer, Y);
    scatter(m, Y, y, incy);
    return 0;
  }

  static void upper(i64 m, i64 offset, const T* a, i64 lda, const T* X, T* Y) {
    auto A = [&](i64 i, i64 c) { return a[i + c * lda]; };
    auto sym = [&](i64 r, i64 c) { return r <= c ? A(r, c) : A(c, r); };
    i64 j = m - offset;
    for (; j + 4 <= m; j += 4) {
      const T* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      R s[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
      rows<4>(0, j, col, X, Y, X + j, s);
      diagonal4(j, X, sym, s, false);
      finish(j, 4, s, Y);
    }
    if (m - j >= 2) {
      const T* col[2] = {a + j * lda, a + (j + 1) * lda};
      R s[2] = {V::zero(), V::zero()};
      rows<2>(0, j, col, X, Y, X + j, s);
      const T p0[2] = {A(j, j) * X[j], A(j, j + 1) * X[j + 1]};
      const T p1[2] = {A(j, j + 1) * X[j], A(j + 1, j + 1) * X[j + 1]};
      s[0] = V::add(s[0], head(p0, 2, T(-0.0)));
      s[1] = V::add(s[1], head(p1, 2, T(-0.0)));
      finish(j, 2, s, Y);
      j += 2;
    }
    if (j < m) {
      const T t = X[j];
      T sj = T(0);
      for (i64 i = 0; i < j; ++i) {
        sj = sj + X[i] * A(i, j);
        Y[i] = Y[i] + A(i, j) * t;
      }
      sj = sj + A(j, j) * t;
      Y[j] = Y[j] + sj;
    }
  }

  static void lower(i64 m, i64 offset, const T* a, i64 lda, const T* X, T* Y) {
    auto A = [&](i64 i, i64 c) { return a[i + c * lda]; };
    auto sym = [&](i64 r, i64 c) { return r >= c ? A(r, c) : A(c, r); };
    i64 j = 0;
    for (; j + 4 <= offset; j += 4) {
      const T* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      R s[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
      diagonal4(j, X, sym, s, true);
      rows<4>(j + 4, m, col, X, Y, X + j, s);
      finish(j, 4, s, Y);
    }
    if (offset - j >= 2) {
      const T* col[2] = {a + j * lda, a + (j + 1) * lda};
      const T p0[2] = {A(j, j) * X[j], A(j + 1, j) * X[j + 1]};
      const T p1[2] = {A(j + 1, j) * X[j], A(j + 1, j + 1) * X[j + 1]};
      R s[2] = {head(p0, 2, T(0)), head(p1, 2, T(0))};
      rows<2>(j + 2, m, col, X, Y, X + j, s);
      finish(j, 2, s, Y);
      j += 2;
    }
    if (j < offset) {
      const T t = X[j];
      T sj = A(j, j) * t;
      for (i64 i = j + 1; i < m; ++i) {
        sj = sj + X[i] * A(i, j);
        Y[i] = Y[i] + A(i, j) * t;
      }
      Y[j] = Y[j] + sj;
    }
  }
};

template <class V, class T = typename V::elem>
inline int symv_U(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                  i64 incy, T* buffer) {
  return kernels<V>::template run<true>(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V, class T = typename V::elem>
inline int symv_L(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                  i64 incy, T* buffer) {
  return kernels<V>::template run<false>(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}

}  // namespace symv_x
}  // namespace TESMIRA_KNS
