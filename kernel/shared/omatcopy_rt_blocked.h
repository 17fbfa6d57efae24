// Single-precision row-major transposing copy B := alpha * A^T,
// b[j*ldb + i] = alpha * a[i*lda + j] for i < rows, j < cols, blocked for
// the cache and vectorised over a 256-bit float backend V (8 lanes; its half
// the 128-bit one).
//
// alpha == 0 (-0.0 too) clears each of the cols rows of B with one memset
// of rows floats and reads nothing of A. Any other alpha (1 and NaN
// included) multiplies every element once, so each result is one product.
//
// The blocking: the rows of A in blocks of at most 384, each block finished
// over all columns before the next; within a block the columns in groups
// of 16 (only while ldb mod 1024 lies in 4..1020: for an ldb near a multiple
// of 1024 the 16 rows of B written at once would fall into the same cache
// sets), then of 8, then at most one group of 4, 2 and 1; within a group the
// rows four at a time (a 4 x 4 tile transposed in registers and stored as
// four 128-bit rows of B), then a pair and a single row element by element.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace omatcopy_rt_detail {

using i64 = std::int64_t;

// Four rows of four values (r[k] = row k) go to four rows of B, row c
// receiving (r[0][c], r[1][c], r[2][c], r[3][c]) at b + c*ldb.
template <class H>
inline void store_transposed4(const typename H::reg (&r)[4], float* b, i64 ldb) {
  const typename H::reg t0 = H::unpacklo(r[0], r[1]), t1 = H::unpacklo(r[2], r[3]);
  const typename H::reg t2 = H::unpackhi(r[0], r[1]), t3 = H::unpackhi(r[2], r[3]);
  H::storeu(b, H::combine(t0, t1));
  H::storeu(b + ldb, H::combine(H::hi(t0), H::hi(t1)));
  H::storeu(b + 2 * ldb, H::combine(t2, t3));
  H::storeu(b + 3 * ldb, H::combine(H::hi(t2), H::hi(t3)));
}

// Rows i0..i0+ih-1 of A, columns j0..j0+w-1, into B.
template <class V>
inline void column_group(i64 i0, i64 ih, i64 j0, i64 w, float alpha, const float* a,
                         i64 lda, float* b, i64 ldb) {
  using H = typename V::half;
  i64 i = i0;
  const i64 end = i0 + ih;
  if (w >= 4) {
    const typename V::reg av = V::set1(alpha);
    const typename H::reg ah = H::set1(alpha);
    for (; i + 4 <= end; i += 4) {
      const float* s = a + i * lda + j0;
      float* d = b + j0 * ldb + i;
      if (w >= 8) {
        for (i64 c = 0; c < w; c += 8) {
          typename V::reg v[4];
          for (int k = 0; k < 4; ++k) v[k] = V::mul(av, V::loadu(s + k * lda + c));
          const typename H::reg lo[4] = {V::lo(v[0]), V::lo(v[1]), V::lo(v[2]), V::lo(v[3])};
          const typename H::reg hi[4] = {V::hi(v[0]), V::hi(v[1]), V::hi(v[2]), V::hi(v[3])};
          store_transposed4<H>(lo, d + c * ldb, ldb);
          store_transposed4<H>(hi, d + (c + 4) * ldb, ldb);
        }
      } else {
        typename H::reg v[4];
        for (int k = 0; k < 4; ++k) v[k] = H::mul(ah, H::loadu(s + k * lda));
        store_transposed4<H>(v, d, ldb);
      }
    }
  }
  // Element by element: the last pair and single row of a group of 4 or
  // more, and every row of a group of 2 or 1.
  for (; i < end; ++i)
    for (i64 j = j0; j < j0 + w; ++j) b[j * ldb + i] = alpha * a[i * lda + j];
}

}  // namespace omatcopy_rt_detail

template <class V>
inline int omatcopy_rt_blocked(std::int64_t rows, std::int64_t cols, float alpha,
                               const float* a, std::int64_t lda, float* b,
                               std::int64_t ldb) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0) return 0;
  if (alpha == 0.0f) {
    for (i64 j = 0; j < cols; ++j)
      __builtin_memset(b + j * ldb, 0, static_cast<unsigned long>(rows) * sizeof(float));
    return 0;
  }
  const i64 set = ldb % 1024;
  const bool groups16 = set >= 4 && set <= 1020;
  for (i64 i0 = 0; i0 < rows; i0 += 384) {
    const i64 ih = rows - i0 < 384 ? rows - i0 : 384;
    i64 j = 0;
    if (groups16)
      for (; cols - j >= 16; j += 16)
        omatcopy_rt_detail::column_group<V>(i0, ih, j, 16, alpha, a, lda, b, ldb);
    for (; cols - j >= 8; j += 8)
      omatcopy_rt_detail::column_group<V>(i0, ih, j, 8, alpha, a, lda, b, ldb);
    const i64 tails[3] = {4, 2, 1};
    for (i64 w : tails)
      if (cols - j >= w) {
        omatcopy_rt_detail::column_group<V>(i0, ih, j, w, alpha, a, lda, b, ldb);
        j += w;
      }
  }
  return 0;
}

}  // namespace TESMIRA_KNS
