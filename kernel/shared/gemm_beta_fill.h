// C := beta*C on an m x n column-major block of real values, in scalar code,
// eight elements of a column per step and the m mod 8 others one at a time.
// A beta that compares equal to zero (+0.0 or -0.0) or is a NaN is stored
// itself into every element without reading C: NaN and infinity in C
// disappear, and C ends up holding +0.0, -0.0 or that NaN. Every other beta
// multiplies each element once. m <= 0 or n <= 0 touches nothing; rows from
// m to ldc - 1 are never touched.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

template <class T>
inline int gemm_beta_fill(std::int64_t m, std::int64_t n, std::int64_t, T beta,
                          T*, std::int64_t, T*, std::int64_t, T* c,
                          std::int64_t ldc) {
  using i64 = std::int64_t;
  if (m <= 0 || n <= 0) return 0;
  // Zero of either sign, or a NaN (which compares unequal to itself).
  const bool fill = beta == T(0) || beta != beta;
  const i64 m8 = m & ~i64(7);
  for (i64 j = 0; j < n; ++j) {
    T* col = c + j * ldc;
    if (fill) {
      for (i64 i = 0; i < m8; i += 8)
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) col[i + t] = beta;
      for (i64 i = m8; i < m; ++i) col[i] = beta;
    } else {
      for (i64 i = 0; i < m8; i += 8)
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) col[i + t] = col[i + t] * beta;
      for (i64 i = m8; i < m; ++i) col[i] = col[i] * beta;
    }
  }
  return 0;
}

}  // namespace TESMIRA_KNS
