// Small-matrix GEMM on unpacked real operands:
//   C := alpha*op(A)*op(B) + beta*C   (with beta)
//   C := alpha*op(A)*op(B)            (b0 form: C is written, never read)
// op(A)(i, l) is a[i + l*lda] (TA false) or a[l + i*lda] (TA true);
// op(B)(l, j) is b[l + j*ldb] (TB false) or b[j + l*ldb] (TB true).
//
// Order of operations, fixed: rows of C outermost, then columns; each sum
// starts at 0.0 and adds the products in increasing l, every product
// rounded on its own before the addition (no fused multiply-add). The store
// forms beta*C and alpha*sum separately and adds them. Neither alpha nor
// beta is tested: beta 0 in the form with beta still reads and multiplies C.
//
// The permit of a target that routes no ordinary GEMM call here answers 0.
#pragma once
#include <cstdint>

#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

template <class T>
inline int gemm_small_matrix_permit(int, int, std::int64_t, std::int64_t,
                                    std::int64_t, T, T) {
  return 0;
}

template <class T, bool TA, bool TB, bool WithBeta>
inline int gemm_small_matrix(std::int64_t m, std::int64_t n, std::int64_t k,
                             const T* a, std::int64_t lda, T alpha, const T* b,
                             std::int64_t ldb, T beta, T* c, std::int64_t ldc) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0) return 0;
  for (i64 i = 0; i < m; ++i) {
    for (i64 j = 0; j < n; ++j) {
      T sum = T(0);
      for (i64 l = 0; l < k; ++l) {
        const T av = TA ? a[l + i * lda] : a[i + l * lda];
        const T bv = TB ? b[j + l * ldb] : b[l + j * ldb];
        const T prod = av * bv;
        sum = sum + prod;
      }
      T& cij = c[i + j * ldc];
      if constexpr (WithBeta) {
        const T scaled = beta * cij;
        const T term = alpha * sum;
        cij = scaled + term;
      } else {
        cij = alpha * sum;
      }
    }
  }
  return 0;
}

template <class T, bool TA, bool TB>
inline int gemm_small_matrix_beta(std::int64_t m, std::int64_t n,
                                  std::int64_t k, const T* a, std::int64_t lda,
                                  T alpha, const T* b, std::int64_t ldb,
                                  T beta, T* c, std::int64_t ldc) {
  return gemm_small_matrix<T, TA, TB, true>(m, n, k, a, lda, alpha, b, ldb,
                                            beta, c, ldc);
}

template <class T, bool TA, bool TB>
inline int gemm_small_matrix_b0(std::int64_t m, std::int64_t n, std::int64_t k,
                                const T* a, std::int64_t lda, T alpha,
                                const T* b, std::int64_t ldb, T* c,
                                std::int64_t ldc) {
  return gemm_small_matrix<T, TA, TB, false>(m, n, k, a, lda, alpha, b, ldb,
                                             T(0), c, ldc);
}

// The complex forms: interleaved pairs, CA / CB conjugate op(A) / op(B)
// (its imaginary part negated as loaded). Each term is
// (xr*yr - xi*yi, xr*yi + xi*yr) from rounded products, added to the sum
// (from (+0, +0)) in increasing l; the store is
//   re = ((br*cr - bi*ci) + ar*sr) - ai*si, im = ((br*ci + bi*cr) + ar*si) + ai*sr
// or, without beta, (ar*sr - ai*si, ar*si + ai*sr), left to right, each
// operation rounded on its own. With Fused each part of a product pair is
// one fused multiply-add over the rounded second product (term:
// (fma(xr, yr, -(xi*yi)), fma(xr, yi, xi*yr)), the conjugation in the signs
// of the loaded parts), and the store chains them:
//   re = fma(-ai, si, fma(ar, sr, fma(cr, br, -(ci*bi)))),
//   im = fma(ai, sr, fma(ar, si, fma(ci, br, cr*bi)))
// or, without beta, (fma(ar, sr, -(ai*si)), fma(ar, si, ai*sr)). The
// vectorizers are kept out: they would fuse the plain products into
// multiply-add-subtract instructions.
template <class T>
inline int cgemm_small_matrix_permit(int, int, std::int64_t, std::int64_t, std::int64_t, T, T,
                                     T, T) {
  return 0;
}

template <class T, bool TA, bool TB, bool CA, bool CB, bool WithBeta, bool Fused = false>
__attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize")))
inline int cgemm_small_matrix(std::int64_t m, std::int64_t n, std::int64_t k, const T* a,
                              std::int64_t lda, T alpha_r, T alpha_i, const T* b,
                              std::int64_t ldb, T beta_r, T beta_i, T* c, std::int64_t ldc) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0) return 0;
  for (i64 i = 0; i < m; ++i) {
    for (i64 j = 0; j < n; ++j) {
      T sr = T(0), si = T(0);
      for (i64 l = 0; l < k; ++l) {
        const T* x = a + 2 * (TA ? l + i * lda : i + l * lda);
        const T* y = b + 2 * (TB ? j + l * ldb : l + j * ldb);
        const T xr = x[0], xi = CA ? -x[1] : x[1];
        const T yr = y[0], yi = CB ? -y[1] : y[1];
        if constexpr (Fused) {
          sr = sr + fma_scalar(xr, yr, -(xi * yi));
          si = si + fma_scalar(xr, yi, xi * yr);
          continue;
        }
        const T p0 = xr * yr, p1 = xi * yi, p2 = xr * yi, p3 = xi * yr;
        const T tr = p0 - p1, ti = p2 + p3;
        sr = sr + tr;
        si = si + ti;
      }
      T* cij = c + 2 * (i + j * ldc);
      if constexpr (Fused) {
        if constexpr (WithBeta) {
          const T cr = cij[0], ci = cij[1];
          const T br = fma_scalar(cr, beta_r, -(ci * beta_i));
          const T bim = fma_scalar(ci, beta_r, cr * beta_i);
          cij[0] = fma_scalar(-alpha_i, si, fma_scalar(alpha_r, sr, br));
          cij[1] = fma_scalar(alpha_i, sr, fma_scalar(alpha_r, si, bim));
        } else {
          cij[0] = fma_scalar(alpha_r, sr, -(alpha_i * si));
          cij[1] = fma_scalar(alpha_r, si, alpha_i * sr);
        }
        continue;
      }
      const T q0 = alpha_r * sr, q1 = alpha_i * si, q2 = alpha_r * si, q3 = alpha_i * sr;
      if constexpr (WithBeta) {
        const T cr = cij[0], ci = cij[1];
        const T b0 = beta_r * cr, b1 = beta_i * ci, b2 = beta_r * ci, b3 = beta_i * cr;
        const T rr = b0 - b1, ri = b2 + b3;
        const T r1 = rr + q0, i1 = ri + q2;
        cij[0] = r1 - q1;
        cij[1] = i1 + q3;
      } else {
        cij[0] = q0 - q1;
        cij[1] = q2 + q3;
      }
    }
  }
  return 0;
}

// The slot forms of the sixteen letter pairs; L is the letter of op(A) or
// op(B): 0 n, 1 t, 2 r, 3 c (bit 0 transposes, bit 1 conjugates).
template <class T, int LA, int LB, bool Fused = false>
inline int cgemm_small_matrix_beta(std::int64_t m, std::int64_t n, std::int64_t k, const T* a,
                                   std::int64_t lda, T alpha_r, T alpha_i, const T* b,
                                   std::int64_t ldb, T beta_r, T beta_i, T* c,
                                   std::int64_t ldc) {
  return cgemm_small_matrix<T, (LA & 1) != 0, (LB & 1) != 0, (LA & 2) != 0, (LB & 2) != 0, true,
                            Fused>(
      m, n, k, a, lda, alpha_r, alpha_i, b, ldb, beta_r, beta_i, c, ldc);
}
template <class T, int LA, int LB, bool Fused = false>
inline int cgemm_small_matrix_b0(std::int64_t m, std::int64_t n, std::int64_t k, const T* a,
                                 std::int64_t lda, T alpha_r, T alpha_i, const T* b,
                                 std::int64_t ldb, T* c, std::int64_t ldc) {
  return cgemm_small_matrix<T, (LA & 1) != 0, (LB & 1) != 0, (LA & 2) != 0, (LB & 2) != 0,
                            false, Fused>(m, n, k, a, lda, alpha_r, alpha_i, b, ldb, T(0), T(0), c,
                                   ldc);
}

}  // namespace TESMIRA_KNS
