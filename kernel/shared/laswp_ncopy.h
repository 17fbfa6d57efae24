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
#include <type_traits>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace laswp_detail {

using i64 = std::int64_t;

// The pivot of row i (1-based); one outside 1 .. lda counts as none.
inline i64 pivot_of(const int* ipiv, i64 i, i64 lda) {
  const i64 p = ipiv[i - 1];
  return p < 1 || p > lda ? i : p;
}

template <int w, class T, int R = 1>
inline void group(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
  constexpr int n = w * R;
  const i64 col = lda * R;
  for (i64 i = k1; i <= k2; ++i) {
    const i64 p = pivot_of(ipiv, i, lda);
    T* ri = a + (i - 1) * R;
    T* rp = a + (p - 1) * R;
    T row_i[n];
#pragma GCC unroll 16
    for (int x = 0; x < n; ++x) row_i[x] = ri[x / R * col + x % R];
    if (p == i) {
#pragma GCC unroll 16
      for (int x = 0; x < n; ++x) buf[x] = row_i[x];
    } else {
#pragma GCC unroll 16
      for (int x = 0; x < n; ++x) {
        buf[x] = rp[x / R * col + x % R];
        rp[x / R * col + x % R] = row_i[x];
      }
    }
    buf += n;
  }
}

template <int w, class T, int R>
inline void tail_groups(i64 rest, i64 k1, i64 k2, T*& a, i64 lda,
                        const int* ipiv, T*& buf) {
  if constexpr (w >= 1) {
    if (rest & w) {
      group<w, T, R>(k1, k2, a, lda, ipiv, buf);
      a += w * lda * R;
    }
    tail_groups<w / 2, T, R>(rest, k1, k2, a, lda, ipiv, buf);
  }
}

}  // namespace laswp_detail

// An element is R consecutive reals (R = 2 for a complex value, real part
// first); lda and the pivots count elements.
template <int W, class T, int R = 1>
inline int laswp_ncopy(std::int64_t n, std::int64_t k1, std::int64_t k2, T* a,
                       std::int64_t lda, const int* ipiv, T* buffer) {
  using i64 = std::int64_t;
  if (n <= 0 || k2 < k1) return 0;
  if (k1 < 1 || k2 > lda) return 0;
  T* buf = buffer;
  for (i64 g = 0; g < n / W; ++g) {
    laswp_detail::group<W, T, R>(k1, k2, a, lda, ipiv, buf);
    a += W * lda * R;
  }
  laswp_detail::tail_groups<W / 2, T, R>(n % W, k1, k2, a, lda, ipiv, buf);
  return 0;
}

// Row interchanges combined with packing into the W-wide outer-panel
// layout (W = 2 or 4), with the rows taken two at a time: for columns in
// groups of W (then W/2, ..., 1 by the bits of the rest) and rows i, i+1 from k1 (1-based), the values of rows i,
// i+1 and of their pivot rows p1, p2 are all read first, and the buffer and
// A receive the outcome of exchanging row i with p1 and then row i+1 with
// p2. Rows i and i+1 themselves are never written (in particular not when
// p1 == i+1, where the one-row walk above writes row i+1 and reads
// it back); a pivot row outside the pair receives its displaced value
// at once. An odd last row goes alone. The buffer and every row outside
// k1 .. k2 end as with the one-row walk, and so do the bounds.
namespace laswp_detail {

// Rows k1 .. k2 of w adjacent columns into buf, w values a row.
template <int w, class T>
inline void pair_walk(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
  i64 i = k1;
  for (; i + 1 <= k2; i += 2) {
    const i64 p1 = pivot_of(ipiv, i, lda), p2 = pivot_of(ipiv, i + 1, lda);
    const bool p1_out = p1 != i && p1 != i + 1;
    for (int c = 0; c < w; ++c) {
      T* col = a + c * lda;
      const T a1 = col[i - 1], a2 = col[i];
      const T b1 = col[p1 - 1], b2 = col[p2 - 1];
      // Row i takes p1's value; row i+1 then holds a1 if p1 was i+1.
      const T first = p1 == i ? a1 : p1 == i + 1 ? a2 : b1;
      const T next = p1 == i + 1 ? a1 : a2;
      const T second = p2 == i + 1 ? next : p1_out && p2 == p1 ? a1 : b2;
      buf[c] = first;
      buf[w + c] = second;
      if (p1_out) col[p1 - 1] = a1;
      if (p2 != i + 1) col[p2 - 1] = next;
    }
    buf += 2 * w;
  }
  if (i == k2) group<w, T>(i, i, a, lda, ipiv, buf);
}

}  // namespace laswp_detail

template <class T, int W = 2>
inline int laswp_ncopy_pairs(std::int64_t n, std::int64_t k1, std::int64_t k2, T* a,
                             std::int64_t lda, const int* ipiv, T* buffer) {
  using i64 = std::int64_t;
  if (n <= 0 || k2 < k1) return 0;
  if (k1 < 1 || k2 > lda) return 0;
  T* buf = buffer;
  for (i64 g = 0; g < n / W; ++g, a += W * lda)
    laswp_detail::pair_walk<W, T>(k1, k2, a, lda, ipiv, buf);
  // The column tails of widths W/2, ..., 1 by the bits of n mod W.
  auto tail = [&](auto width) {
    constexpr int w = decltype(width)::value;
    if constexpr (w >= 1)
      if (n & w) {
        laswp_detail::pair_walk<w, T>(k1, k2, a, lda, ipiv, buf);
        a += w * lda;
      }
  };
  tail(std::integral_constant<int, W / 2>{});
  tail(std::integral_constant<int, W / 4>{});
  static_assert(W == 2 || W == 4, "column groups of 2 or 4");
  return 0;
}

}  // namespace TESMIRA_KNS
