// Row interchanges of a column-major matrix combined with packing: for the
// columns in groups of W (then W/2, ..., 1 for the rest), and within a group
// for the rows i = k1 .. k2 (1-based) in increasing order, row p = ipiv[i-1]
// takes row i's values and the buffer receives p's current values (row i's
// own values when p == i). Row i of A keeps its old values; its interchanged
// content exists only in the buffer, which receives the outer-panel layout
// of width n and depth k2 - k1 + 1.
//
// The kernel is told no row count, so the leading dimension bounds every row
// it touches: a request whose rows k1 .. k2 do not lie within 1 .. lda
// writes nothing, and a pivot outside 1 .. lda is taken as no interchange
// (the row is packed as it stands). Nothing is read or written outside the
// leading-dimension stretch of each column.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace laswp_detail {

using i64 = std::int64_t;

template <int w, class T>
inline void group(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
  for (i64 i = k1; i <= k2; ++i) {
    i64 p = ipiv[i - 1];
    if (p < 1 || p > lda) p = i;
    T* ri = a + (i - 1);
    T* rp = a + (p - 1);
    T row_i[w];
#pragma GCC unroll 16
    for (int j = 0; j < w; ++j) row_i[j] = ri[j * lda];
    if (p == i) {
#pragma GCC unroll 16
      for (int j = 0; j < w; ++j) buf[j] = row_i[j];
    } else {
#pragma GCC unroll 16
      for (int j = 0; j < w; ++j) {
        buf[j] = rp[j * lda];
        rp[j * lda] = row_i[j];
      }
    }
    buf += w;
  }
}

template <int w, class T>
inline void tail_groups(i64 rest, i64 k1, i64 k2, T*& a, i64 lda,
                        const int* ipiv, T*& buf) {
  if constexpr (w >= 1) {
    if (rest & w) {
      group<w, T>(k1, k2, a, lda, ipiv, buf);
      a += w * lda;
    }
    tail_groups<w / 2, T>(rest, k1, k2, a, lda, ipiv, buf);
  }
}

}  // namespace laswp_detail

template <int W, class T>
inline int laswp_ncopy(std::int64_t n, std::int64_t k1, std::int64_t k2, T* a,
                       std::int64_t lda, const int* ipiv, T* buffer) {
  using i64 = std::int64_t;
  if (n <= 0 || k2 < k1) return 0;
  if (k1 < 1 || k2 > lda) return 0;
  T* buf = buffer;
  for (i64 g = 0; g < n / W; ++g) {
    laswp_detail::group<W, T>(k1, k2, a, lda, ipiv, buf);
    a += W * lda;
  }
  laswp_detail::tail_groups<W / 2, T>(n % W, k1, k2, a, lda, ipiv, buf);
  return 0;
}

}  // namespace TESMIRA_KNS
