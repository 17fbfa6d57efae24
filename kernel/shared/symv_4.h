// Real symmetric matrix-vector kernels, written over a vector backend V
// (kernel/shared/simd), instantiated by the sets' lines at their backend:
// y += alpha times the contribution of `offset` columns of the m x m
// symmetric A, of which one triangle is stored (column-major). symv_U takes
// the last `offset` columns with the rows above and on the diagonal, symv_L
// the first `offset` columns with the rows on and below it; every
// off-diagonal element counts at its own place and at its mirrored place,
// so offset = m gives y := y + alpha*A*x. Each element of A is used twice
// while it is in a register (for the column update of y and for the row dot
// product). The order of every product and sum is fixed per path. No work
// buffer is used.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace symv {

using i64 = std::int64_t;


// The reduction of a lane accumulator to its sum: the backend's hsum_fold
// (for W = 4: (l0 + l2) + (l1 + l3)). A kernel set with another lane order
// passes its own reduction R (R::template sum<V>(reg)).
struct fold_sum {
  template <class V> static typename V::elem sum(typename V::reg v) {
    return V::hsum_fold(v);
  }
};

// Rows [from, to) (a multiple of W rows) of C columns c[0..C-1] side by
// side, the lane accumulators left in s for the caller: per W rows
// y = madd(a_c, t1[c], y) for c = 0..C-1 in order, stored back, and
// s[c] = madd(a_c, x, s[c]) (fused where V is). Two four-column groups
// (C = 8) give each group's y terms and sums as when the groups are taken
// one after another, with eight chains of sums in flight in place of four.
template <class V, int C, class T = typename V::elem>
__attribute__((always_inline)) inline void kernel_cols(i64 from, i64 to, const T* const* c,
                                                       const T* x, T* y, const T* t1,
                                                       typename V::reg* s) {
  typename V::reg u[C];
#pragma GCC unroll 8
  for (int k = 0; k < C; ++k) u[k] = V::set1(t1[k]);
  for (i64 i = from; i < to; i += V::width) {
    typename V::reg av[C];
#pragma GCC unroll 8
    for (int k = 0; k < C; ++k) av[k] = V::loadu(c[k] + i);
    const auto xv = V::loadu(x + i);
    auto yv = V::loadu(y + i);
#pragma GCC unroll 8
    for (int k = 0; k < C; ++k) yv = simd::madd<V>(av[k], u[k], yv);
    V::storeu(y + i, yv);
#pragma GCC unroll 8
    for (int k = 0; k < C; ++k) s[k] = simd::madd<V>(av[k], xv, s[k]);
  }
}

// Four columns c0..c3 (kernel_cols), at the end t2[c] = R::sum(acc_c) + t2[c].
template <class V, class R = fold_sum, class T = typename V::elem>
inline void kernel_4x4(i64 from, i64 to, const T* c0, const T* c1, const T* c2,
                       const T* c3, const T* x, T* y, const T* t1, T* t2) {
  const T* const c[4] = {c0, c1, c2, c3};
  typename V::reg s[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
  kernel_cols<V, 4>(from, to, c, x, y, t1, s);
  for (int k = 0; k < 4; ++k) t2[k] = R::template sum<V>(s[k]) + t2[k];
}

// Column by column for j in [jfrom, jto): t1 = alpha*x_j, t2 = 0; for rows
// i < j in order y_i += t1*a_ij and t2 += a_ij*x_i; then
// y_j += (t1*a_jj + alpha*t2).
template <class T>
inline void upper_columns(i64 jfrom, i64 jto, T alpha, const T* a, i64 lda,
                          const T* x, i64 incx, T* y, i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const T* col = a + j * lda;
    const T t1 = alpha * x[j * incx];
    T t2 = T(0);
    for (i64 i = 0; i < j; ++i) {
      y[i * incy] = y[i * incy] + t1 * col[i];
      t2 = t2 + col[i] * x[i * incx];
    }
    y[j * incy] = y[j * incy] + (t1 * col[j] + alpha * t2);
  }
}

// Column by column for j in [jfrom, jto): t1 = alpha*x_j; y_j += t1*a_jj;
// t2 = 0; for rows i > j in order y_i += t1*a_ij and t2 += a_ij*x_i; then
// y_j += alpha*t2.
template <class T>
inline void lower_columns(i64 m, i64 jfrom, i64 jto, T alpha, const T* a, i64 lda,
                          const T* x, i64 incx, T* y, i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const T* col = a + j * lda;
    const T t1 = alpha * x[j * incx];
    y[j * incy] = y[j * incy] + t1 * col[j];
    T t2 = T(0);
    for (i64 i = j + 1; i < m; ++i) {
      y[i * incy] = y[i * incy] + t1 * col[i];
      t2 = t2 + col[i] * x[i * incx];
    }
    y[j * incy] = y[j * incy] + alpha * t2;
  }
}

// The 4-column steps, the rows between the vector part and the diagonal
// (j mod 8) and the split at row 11 below the diagonal are those of 4-row
// vectors; symv_U also runs its vector part on 8-row vectors. The rows
// between the vector part and the diagonal add the four column terms to
// their own sum first, y_i + (((a_i0*t0 + a_i1*t1) + a_i2*t2) + a_i3*t3),
// and collect the row dot products in sums of their own that are then
// added to the vector part's; with SeqRows they do what the vector part does,
// ((((y_i + a_i0*t0) + a_i1*t1) + a_i2*t2) + a_i3*t3), and add their row
// products to the column sums one by one.
template <class V, class R = fold_sum, bool SeqRows = false, class T = typename V::elem>
inline int symv_U_v(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x,
                    i64 incx, T* y, i64 incy, T*) {
  static_assert(8 % V::width == 0, "the vector part ends at a multiple of 8 rows");
  if (offset <= 0) return 0;
  const i64 jfirst = m - offset;
  if (incx != 1 || incy != 1 || offset < 16) {
    upper_columns(jfirst, m, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 jend = m - (offset & 3);
  for (i64 j = jfirst; j < jend; j += 4) {
    const T* c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                          a + (j + 3) * lda};
    T t1[4], t2[4] = {T(0), T(0), T(0), T(0)};
    for (int k = 0; k < 4; ++k) t1[k] = alpha * x[j + k];
    const i64 j1 = j & ~i64(7);
    if (j1 > 0) kernel_4x4<V, R>(0, j1, c[0], c[1], c[2], c[3], x, y, t1, t2);
    // The up to seven rows between the kernel's rows and the diagonal block.
    if constexpr (SeqRows) {
      for (i64 i = j1; i < j; ++i) {
        y[i] = (((y[i] + c[0][i] * t1[0]) + c[1][i] * t1[1]) + c[2][i] * t1[2]) +
               c[3][i] * t1[3];
        for (int k = 0; k < 4; ++k) t2[k] = t2[k] + c[k][i] * x[i];
      }
    } else {
      T part[4] = {T(0), T(0), T(0), T(0)};
      for (i64 i = j1; i < j; ++i) {
        y[i] = y[i] + (((c[0][i] * t1[0] + c[1][i] * t1[1]) + c[2][i] * t1[2]) +
                       c[3][i] * t1[3]);
        for (int k = 0; k < 4; ++k) part[k] = part[k] + c[k][i] * x[i];
      }
      for (int k = 0; k < 4; ++k) t2[k] = t2[k] + part[k];
    }
    // Diagonal block.
    for (int k = 0; k < 4; ++k) {
      for (i64 i = j; i < j + k; ++i) {
        y[i] = y[i] + t1[k] * c[k][i];
        t2[k] = t2[k] + c[k][i] * x[i];
      }
      y[j + k] = y[j + k] + (t1[k] * c[k][j + k] + alpha * t2[k]);
    }
  }
  upper_columns(jend, m, alpha, a, lda, x, 1, y, 1);
  return 0;
}

// symv_L with VW a wider backend: the rows below the diagonal block go on
// VW's vectors when their count is a multiple of its width.
template <class V, class R = fold_sum, class VW = V, class T = typename V::elem>
inline int symv_L_v(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x,
                    i64 incx, T* y, i64 incy, T*) {
  static_assert(4 % V::width == 0, "the row split follows 4-row vectors");
  if (offset <= 0) return 0;
  if (incx != 1 || incy != 1) {
    lower_columns(m, 0, offset, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 off4 = offset & ~i64(3);
  const i64 m2 = m & ~i64(3);
  for (i64 j = 0; j < off4; j += 4) {
    const T* c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                          a + (j + 3) * lda};
    T t1[4], t2[4] = {T(0), T(0), T(0), T(0)};
    for (int k = 0; k < 4; ++k) {
      t1[k] = alpha * x[j + k];
      y[j + k] = y[j + k] + t1[k] * c[k][j + k];
    }
    // Diagonal block below the diagonal.
    for (int k = 0; k < 3; ++k)
      for (i64 i = j + k + 1; i < j + 4; ++i) {
        y[i] = y[i] + t1[k] * c[k][i];
        t2[k] = t2[k] + c[k][i] * x[i];
      }
    i64 i = j + 4;
    if (m - j - 1 > 11) {
      if (!std::is_same_v<VW, V> && (m2 - i) % VW::width == 0)
        kernel_4x4<VW, R>(i, m2, c[0], c[1], c[2], c[3], x, y, t1, t2);
      else
        kernel_4x4<V, R>(i, m2, c[0], c[1], c[2], c[3], x, y, t1, t2);
      i = m2;
    }
    for (; i < m; ++i)
      for (int k = 0; k < 4; ++k) {
        y[i] = y[i] + t1[k] * c[k][i];
        t2[k] = t2[k] + c[k][i] * x[i];
      }
    for (int k = 0; k < 4; ++k) y[j + k] = y[j + k] + alpha * t2[k];
  }
  lower_columns(m, off4, offset, alpha, a, lda, x, 1, y, 1);
  return 0;
}


}  // namespace symv
}  // namespace TESMIRA_KNS
