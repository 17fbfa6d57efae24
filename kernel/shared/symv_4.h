// Real double symmetric matrix-vector kernels: y += alpha times the
// contribution of `offset` columns of the m x m symmetric A, of which one
// triangle is stored (column-major). symv_U takes the last `offset` columns
// with the rows above and on the diagonal, symv_L the first `offset`
// columns with the rows on and below it; every off-diagonal element counts
// at its own place and at its mirrored place, so offset = m gives
// y := y + alpha*A*x. Each element of A is used twice while it is in a
// register (for the column update of y and for the row dot product). The
// order of every product and sum is fixed per path. No work buffer is used.
#pragma once
#include <immintrin.h>

#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace symv {

using i64 = std::int64_t;

// Rows [from, to) (a multiple of 4 rows) of four columns c0..c3: per four
// rows y = fma(a_c, t1[c], y) for c = 0..3 in order, stored back, and
// acc_c = fma(a_c, x, acc_c); at the end
// t2[c] = ((acc_c.l0 + acc_c.l2) + (acc_c.l1 + acc_c.l3)) + t2[c].
inline void kernel_4x4(i64 from, i64 to, const double* c0, const double* c1,
                       const double* c2, const double* c3, const double* x,
                       double* y, const double* t1, double* t2) {
  const __m256d u0 = _mm256_set1_pd(t1[0]), u1 = _mm256_set1_pd(t1[1]);
  const __m256d u2 = _mm256_set1_pd(t1[2]), u3 = _mm256_set1_pd(t1[3]);
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  for (i64 i = from; i < to; i += 4) {
    const __m256d a0 = _mm256_loadu_pd(c0 + i), a1 = _mm256_loadu_pd(c1 + i);
    const __m256d a2 = _mm256_loadu_pd(c2 + i), a3 = _mm256_loadu_pd(c3 + i);
    const __m256d xv = _mm256_loadu_pd(x + i);
    __m256d yv = _mm256_loadu_pd(y + i);
    yv = _mm256_fmadd_pd(a0, u0, yv);
    yv = _mm256_fmadd_pd(a1, u1, yv);
    yv = _mm256_fmadd_pd(a2, u2, yv);
    yv = _mm256_fmadd_pd(a3, u3, yv);
    _mm256_storeu_pd(y + i, yv);
    s0 = _mm256_fmadd_pd(a0, xv, s0);
    s1 = _mm256_fmadd_pd(a1, xv, s1);
    s2 = _mm256_fmadd_pd(a2, xv, s2);
    s3 = _mm256_fmadd_pd(a3, xv, s3);
  }
  auto red = [](__m256d s) {
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
    return _mm_cvtsd_f64(h) + _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
  };
  t2[0] = red(s0) + t2[0];
  t2[1] = red(s1) + t2[1];
  t2[2] = red(s2) + t2[2];
  t2[3] = red(s3) + t2[3];
}

// Column by column for j in [jfrom, jto): t1 = alpha*x_j, t2 = 0; for rows
// i < j in order y_i += t1*a_ij and t2 += a_ij*x_i; then
// y_j += (t1*a_jj + alpha*t2).
inline void upper_columns(i64 jfrom, i64 jto, double alpha, const double* a,
                          i64 lda, const double* x, i64 incx, double* y,
                          i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const double* col = a + j * lda;
    const double t1 = alpha * x[j * incx];
    double t2 = 0.0;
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
inline void lower_columns(i64 m, i64 jfrom, i64 jto, double alpha,
                          const double* a, i64 lda, const double* x, i64 incx,
                          double* y, i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const double* col = a + j * lda;
    const double t1 = alpha * x[j * incx];
    y[j * incy] = y[j * incy] + t1 * col[j];
    double t2 = 0.0;
    for (i64 i = j + 1; i < m; ++i) {
      y[i * incy] = y[i * incy] + t1 * col[i];
      t2 = t2 + col[i] * x[i * incx];
    }
    y[j * incy] = y[j * incy] + alpha * t2;
  }
}

inline int symv_U(i64 m, i64 offset, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double*) {
  if (offset <= 0) return 0;
  const i64 jfirst = m - offset;
  if (incx != 1 || incy != 1 || offset < 16) {
    upper_columns(jfirst, m, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 jend = m - (offset & 3);
  for (i64 j = jfirst; j < jend; j += 4) {
    const double* c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                          a + (j + 3) * lda};
    double t1[4], t2[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) t1[k] = alpha * x[j + k];
    const i64 j1 = j & ~i64(7);
    if (j1 > 0) kernel_4x4(0, j1, c[0], c[1], c[2], c[3], x, y, t1, t2);
    // The up to seven rows between the kernel's rows and the diagonal block.
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    for (i64 i = j1; i < j; ++i) {
      y[i] = y[i] + (((c[0][i] * t1[0] + c[1][i] * t1[1]) + c[2][i] * t1[2]) +
                     c[3][i] * t1[3]);
      for (int k = 0; k < 4; ++k) part[k] = part[k] + c[k][i] * x[i];
    }
    for (int k = 0; k < 4; ++k) t2[k] = t2[k] + part[k];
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

inline int symv_L(i64 m, i64 offset, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double*) {
  if (offset <= 0) return 0;
  if (incx != 1 || incy != 1) {
    lower_columns(m, 0, offset, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 off4 = offset & ~i64(3);
  const i64 m2 = m & ~i64(3);
  for (i64 j = 0; j < off4; j += 4) {
    const double* c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                          a + (j + 3) * lda};
    double t1[4], t2[4] = {0.0, 0.0, 0.0, 0.0};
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
      kernel_4x4(i, m2, c[0], c[1], c[2], c[3], x, y, t1, t2);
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
