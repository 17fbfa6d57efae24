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

// C := beta*C on an m x n block of complex values (interleaved pairs). When
// each part of beta is zero (either sign) or NaN, C is not read: every part
// is set to beta_r, or to the NaN of beta_i when that is one, which is what
// the product would give for any C, so (0, 0) clears C to +0.0 and (0, NaN)
// poisons it. Every other beta, (1, 0) included, multiplies each element
// (re, im) from its old parts, each product rounded on its own:
// (br*re - bi*im, br*im + bi*re). Rows from m to ldc - 1 are never touched.
template <class T>
__attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize")))
inline int cgemm_beta(std::int64_t m, std::int64_t n, T beta_r, T beta_i, T* c,
                      std::int64_t ldc) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0) return 0;
  const bool zr = beta_r == T(0) || beta_r != beta_r;
  const bool zi = beta_i == T(0) || beta_i != beta_i;
  if (zr && zi) {
    const T v = beta_i != beta_i ? beta_i : beta_r;
    for (i64 j = 0; j < n; ++j) {
      T* col = c + 2 * j * ldc;
      for (i64 i = 0; i < 2 * m; ++i) col[i] = v;
    }
    return 0;
  }
  for (i64 j = 0; j < n; ++j) {
    T* col = c + 2 * j * ldc;
    for (i64 i = 0; i < m; ++i) {
      const T re = col[2 * i], im = col[2 * i + 1];
      const T p0 = beta_r * re, p1 = beta_i * im, p2 = beta_r * im, p3 = beta_i * re;
      col[2 * i] = p0 - p1;
      col[2 * i + 1] = p2 + p3;
    }
  }
  return 0;
}

template <class T>
inline int cgemm_beta_slot(std::int64_t m, std::int64_t n, std::int64_t, T beta_r, T beta_i,
                           T*, std::int64_t, T*, std::int64_t, T* c, std::int64_t ldc) {
  return cgemm_beta<T>(m, n, beta_r, beta_i, c, ldc);
}

}  // namespace TESMIRA_KNS
