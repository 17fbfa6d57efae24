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

}  // namespace TESMIRA_KNS
