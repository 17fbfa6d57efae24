// C := beta*C on an m x n column-major block of real values, applied before
// a micro-kernel adds a product into C. A beta that compares equal to zero
// (+0.0 or -0.0, not NaN) stores +0.0 without reading C, so NaN and infinity
// in C are cleared; every other beta, 1.0 and NaN included, multiplies each
// element once. Rows from m to ldc - 1 are never touched.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

template <class T>
inline int gemm_beta(std::int64_t m, std::int64_t n, T beta, T* c,
                     std::int64_t ldc) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0) return 0;
  if (beta == T(0)) {
    if (m == ldc) {
      // The block is contiguous: one fill (all-zero bits are +0.0).
      __builtin_memset(c, 0, static_cast<unsigned long>(m) *
                                 static_cast<unsigned long>(n) * sizeof(T));
      return 0;
    }
    for (i64 j = 0; j < n; ++j) {
      T* col = c + j * ldc;
      i64 i = 0;
      for (; i + 8 <= m; i += 8)
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) col[i + t] = T(0);
      for (; i < m; ++i) col[i] = T(0);
    }
    return 0;
  }
  for (i64 j = 0; j < n; ++j) {
    T* col = c + j * ldc;
    for (i64 i = 0; i < m; ++i) col[i] = beta * col[i];
  }
  return 0;
}

// The beta kernel in the slot's argument list.
template <class T>
inline int gemm_beta_slot(std::int64_t m, std::int64_t n, std::int64_t, T beta, T*,
                          std::int64_t, T*, std::int64_t, T* c, std::int64_t ldc) {
  return gemm_beta<T>(m, n, beta, c, ldc);
}

}  // namespace TESMIRA_KNS
