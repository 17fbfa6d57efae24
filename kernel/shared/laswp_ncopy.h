// Row interchanges of a column-major matrix combined with packing, in two
// walks over the same column groups: W adjacent columns at a time, then
// one group each of W/2, ..., 1 columns for the bits of n mod W. The buffer
// receives, for each group in turn, rows k1 .. k2 (1-based) of its columns
// after the interchanges row i <-> ipiv[i-1] for i = k1 .. k2 in order:
// the outer-panel layout of width W and depth k2 - k1 + 1. Every row
// outside k1 .. k2 that an interchange reaches ends with its interchanged
// value in A; rows k1 .. k2 of A never receive theirs (it exists only in
// the buffer) and are left with intermediate values, which differ between
// the two walks.
//
// - laswp_ncopy: one row at a time. Row p = ipiv[i-1] takes row i's values
//   and the buffer receives p's current values (row i's own when p == i);
//   row i of A keeps its old values.
// - laswp_ncopy_pairs: rows two at a time. The values of rows i, i+1 and of
//   their pivot rows p1, p2 are all read first, and the buffer and A
//   receive the outcome of exchanging row i with p1 and then row i+1 with
//   p2. Rows i and i+1 themselves are never written (in particular not when
//   p1 == i+1, where the one-row walk writes row i+1 and reads it back); a
//   pivot row outside the pair receives its displaced value at once. An odd
//   last row goes alone, as in the one-row walk.
//
// An element is R consecutive reals (R = 2 for a complex value, real part
// first); lda and the pivots count elements.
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

// The pivot of row i (1-based); one outside 1 .. lda counts as none.
inline i64 pivot_of(const int* ipiv, i64 i, i64 lda) {
  const i64 p = ipiv[i - 1];
  return p < 1 || p > lda ? i : p;
}

// Real x of a row of w adjacent columns (x < w * R): its offset from the
// row's first real.
template <int R> inline i64 real_at(int x, i64 col) { return x / R * col + x % R; }

// Rows k1 .. k2 of w adjacent columns into buf, one row at a time.
template <int w, class T, int R>
inline void one_row_walk(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
  constexpr int n = w * R;
  const i64 col = lda * R;
  for (i64 i = k1; i <= k2; ++i) {
    const i64 p = pivot_of(ipiv, i, lda);
    T* ri = a + (i - 1) * R;
    T* rp = a + (p - 1) * R;
    T row_i[n];
#pragma GCC unroll 16
    for (int x = 0; x < n; ++x) row_i[x] = ri[real_at<R>(x, col)];
    if (p == i) {
#pragma GCC unroll 16
      for (int x = 0; x < n; ++x) buf[x] = row_i[x];
    } else {
#pragma GCC unroll 16
      for (int x = 0; x < n; ++x) {
        buf[x] = rp[real_at<R>(x, col)];
        rp[real_at<R>(x, col)] = row_i[x];
      }
    }
    buf += n;
  }
}

// Rows k1 .. k2 of w adjacent columns into buf, two rows at a time.
template <int w, class T, int R>
inline void pair_walk(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
  constexpr int n = w * R;
  const i64 col = lda * R;
  i64 i = k1;
  for (; i + 1 <= k2; i += 2) {
    const i64 p1 = pivot_of(ipiv, i, lda), p2 = pivot_of(ipiv, i + 1, lda);
    const bool p1_out = p1 != i && p1 != i + 1;
    const T* r1 = a + (i - 1) * R;
    const T* r2 = a + i * R;
    T* q1 = a + (p1 - 1) * R;
    T* q2 = a + (p2 - 1) * R;
#pragma GCC unroll 16
    for (int x = 0; x < n; ++x) {
      const i64 o = real_at<R>(x, col);
      const T a1 = r1[o], a2 = r2[o], b1 = q1[o], b2 = q2[o];
      // Row i takes p1's value; row i+1 then holds a1 if p1 was i+1.
      const T first = p1 == i ? a1 : p1 == i + 1 ? a2 : b1;
      const T next = p1 == i + 1 ? a1 : a2;
      const T second = p2 == i + 1 ? next : p1_out && p2 == p1 ? a1 : b2;
      buf[x] = first;
      buf[n + x] = second;
      if (p1_out) q1[o] = a1;
      if (p2 != i + 1) q2[o] = next;
    }
    buf += 2 * n;
  }
  if (i == k2) one_row_walk<w, T, R>(i, i, a, lda, ipiv, buf);
}

struct one_row {
  template <int w, class T, int R>
  static void walk(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
    one_row_walk<w, T, R>(k1, k2, a, lda, ipiv, buf);
  }
};
struct row_pairs {
  template <int w, class T, int R>
  static void walk(i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T*& buf) {
    pair_walk<w, T, R>(k1, k2, a, lda, ipiv, buf);
  }
};

template <class Walk, int w, class T, int R>
inline void tail_groups(i64 rest, i64 k1, i64 k2, T*& a, i64 lda, const int* ipiv, T*& buf) {
  if constexpr (w >= 1) {
    if (rest & w) {
      Walk::template walk<w, T, R>(k1, k2, a, lda, ipiv, buf);
      a += w * lda * R;
    }
    tail_groups<Walk, w / 2, T, R>(rest, k1, k2, a, lda, ipiv, buf);
  }
}

template <class Walk, int W, class T, int R>
inline int column_groups(i64 n, i64 k1, i64 k2, T* a, i64 lda, const int* ipiv, T* buffer) {
  static_assert(W >= 1 && (W & (W - 1)) == 0, "column groups of a power of two");
  if (n <= 0 || k2 < k1) return 0;
  if (k1 < 1 || k2 > lda) return 0;
  T* buf = buffer;
  for (i64 g = 0; g < n / W; ++g, a += W * lda * R)
    Walk::template walk<W, T, R>(k1, k2, a, lda, ipiv, buf);
  tail_groups<Walk, W / 2, T, R>(n % W, k1, k2, a, lda, ipiv, buf);
  return 0;
}

}  // namespace laswp_detail

template <int W, class T, int R = 1>
inline int laswp_ncopy(std::int64_t n, std::int64_t k1, std::int64_t k2, T* a,
                       std::int64_t lda, const int* ipiv, T* buffer) {
  return laswp_detail::column_groups<laswp_detail::one_row, W, T, R>(n, k1, k2, a, lda, ipiv,
                                                                      buffer);
}

template <class T, int W = 2, int R = 1>
inline int laswp_ncopy_pairs(std::int64_t n, std::int64_t k1, std::int64_t k2, T* a,
                             std::int64_t lda, const int* ipiv, T* buffer) {
  return laswp_detail::column_groups<laswp_detail::row_pairs, W, T, R>(n, k1, k2, a, lda, ipiv,
                                                                        buffer);
}

}  // namespace TESMIRA_KNS
