// Scaled whole-matrix copies of real values, out of place (omatcopy) and in
// place (imatcopy), for both storage orders and both transpositions.
//
// A has `rows` x `cols` elements: A(i, j) = a[i + j*lda] in the column-major
// (c) forms, a[i*lda + j] in the row-major (r) forms; B follows the order of
// A with its own ldb and, in the transposing forms, cols x rows elements.
// The special cases differ by form and are kept as callers know them:
//   omatcopy cn, rn, ct: alpha == 0 stores zeros without reading A,
//                        alpha == 1 copies, any other alpha (NaN too)
//                        multiplies;
//   omatcopy rt:         always multiplies (alpha 0 turns NaN and infinity
//                        in A into NaN);
//   imatcopy cn, rn:     alpha == 1 leaves A alone, alpha == 0 stores zeros,
//                        otherwise multiplies;
//   imatcopy ct:         square: alpha == 0 zeros, alpha == 1 exchanges,
//                        otherwise exchanges and multiplies;
//   imatcopy rt:         square: always exchanges and multiplies.
// The in-place transposing forms need rows == cols; any other shape is
// left untouched, since no square walk of it stays inside the matrix.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace matcopy_detail {

using i64 = std::int64_t;

// B := alpha*A along `lines` lines of `len` contiguous elements each (the
// columns of a column-major matrix or the rows of a row-major one).
template <class T>
inline void scale_lines(i64 lines, i64 len, T alpha, const T* a, i64 lda, T* b,
                        i64 ldb) {
  if (alpha == T(0)) {
    for (i64 l = 0; l < lines; ++l)
      __builtin_memset(b + l * ldb, 0, static_cast<unsigned long>(len) * sizeof(T));
  } else if (alpha == T(1)) {
    for (i64 l = 0; l < lines; ++l)
      for (i64 x = 0; x < len; ++x) b[l * ldb + x] = a[l * lda + x];
  } else {
    for (i64 l = 0; l < lines; ++l)
      for (i64 x = 0; x < len; ++x) b[l * ldb + x] = alpha * a[l * lda + x];
  }
}

// A := alpha*A in place along `lines` lines of `len` elements.
template <class T>
inline void scale_lines_inplace(i64 lines, i64 len, T alpha, T* a, i64 lda) {
  if (alpha == T(0)) {
    for (i64 l = 0; l < lines; ++l)
      __builtin_memset(a + l * lda, 0, static_cast<unsigned long>(len) * sizeof(T));
  } else {
    for (i64 l = 0; l < lines; ++l)
      for (i64 x = 0; x < len; ++x) a[l * lda + x] = alpha * a[l * lda + x];
  }
}

// In-place transposition of the n x n matrix, element (r, c) at a[r + c*ld]:
// the diagonal scaled, every pair (r, i), (i, r) exchanged and scaled.
template <class T, bool Scale>
inline void exchange_walk(i64 n, T alpha, T* a, i64 ld) {
  for (i64 i = 0; i < n; ++i) {
    if constexpr (Scale) a[i + i * ld] = alpha * a[i + i * ld];
    for (i64 r = i + 1; r < n; ++r) {
      const T low = a[r + i * ld];   // (r, i)
      const T high = a[i + r * ld];  // (i, r)
      if constexpr (Scale) {
        a[r + i * ld] = alpha * high;
        a[i + r * ld] = alpha * low;
      } else {
        a[r + i * ld] = high;
        a[i + r * ld] = low;
      }
    }
  }
}

}  // namespace matcopy_detail

template <class T>
inline int omatcopy_cn(std::int64_t rows, std::int64_t cols, T alpha,
                       const T* a, std::int64_t lda, T* b, std::int64_t ldb) {
  if (rows <= 0 || cols <= 0) return 0;
  matcopy_detail::scale_lines(cols, rows, alpha, a, lda, b, ldb);
  return 0;
}

template <class T>
inline int omatcopy_rn(std::int64_t rows, std::int64_t cols, T alpha,
                       const T* a, std::int64_t lda, T* b, std::int64_t ldb) {
  if (rows <= 0 || cols <= 0) return 0;
  matcopy_detail::scale_lines(rows, cols, alpha, a, lda, b, ldb);
  return 0;
}

// b[j + i*ldb] := alpha * a[i + j*lda].
template <class T>
inline int omatcopy_ct(std::int64_t rows, std::int64_t cols, T alpha,
                       const T* a, std::int64_t lda, T* b, std::int64_t ldb) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0) return 0;
  if (alpha == T(0)) {
    for (i64 i = 0; i < rows; ++i)
      for (i64 j = 0; j < cols; ++j) b[j + i * ldb] = T(0);
  } else if (alpha == T(1)) {
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < rows; ++i) b[j + i * ldb] = a[i + j * lda];
  } else {
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < rows; ++i) b[j + i * ldb] = alpha * a[i + j * lda];
  }
  return 0;
}

// b[j*ldb + i] := alpha * a[i*lda + j], always multiplied, in tiles of four
// rows by four columns of A.
template <class T>
inline int omatcopy_rt(std::int64_t rows, std::int64_t cols, T alpha,
                       const T* a, std::int64_t lda, T* b, std::int64_t ldb) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0) return 0;
  for (i64 i0 = 0; i0 < rows; i0 += 4) {
    const i64 ih = rows - i0 < 4 ? rows - i0 : 4;
    for (i64 j0 = 0; j0 < cols; j0 += 4) {
      const i64 jw = cols - j0 < 4 ? cols - j0 : 4;
      for (i64 i = i0; i < i0 + ih; ++i)
        for (i64 j = j0; j < j0 + jw; ++j)
          b[j * ldb + i] = alpha * a[i * lda + j];
    }
  }
  return 0;
}

template <class T>
inline int imatcopy_cn(std::int64_t rows, std::int64_t cols, T alpha, T* a,
                       std::int64_t lda) {
  if (alpha == T(1)) return 0;
  if (rows <= 0 || cols <= 0) return 0;
  matcopy_detail::scale_lines_inplace(cols, rows, alpha, a, lda);
  return 0;
}

template <class T>
inline int imatcopy_rn(std::int64_t rows, std::int64_t cols, T alpha, T* a,
                       std::int64_t lda) {
  if (alpha == T(1)) return 0;
  if (rows <= 0 || cols <= 0) return 0;
  matcopy_detail::scale_lines_inplace(rows, cols, alpha, a, lda);
  return 0;
}

template <class T>
inline int imatcopy_ct(std::int64_t rows, std::int64_t cols, T alpha, T* a,
                       std::int64_t lda) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0 || rows != cols) return 0;
  if (alpha == T(0)) {
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < rows; ++i) a[i + j * lda] = T(0);
  } else if (alpha == T(1)) {
    matcopy_detail::exchange_walk<T, false>(rows, alpha, a, lda);
  } else {
    matcopy_detail::exchange_walk<T, true>(rows, alpha, a, lda);
  }
  return 0;
}

// Transposing a square matrix in place is the same walk in either storage
// order; this form has no special case of alpha.
template <class T>
inline int imatcopy_rt(std::int64_t rows, std::int64_t cols, T alpha, T* a,
                       std::int64_t lda) {
  if (rows <= 0 || cols <= 0 || rows != cols) return 0;
  matcopy_detail::exchange_walk<T, true>(rows, alpha, a, lda);
  return 0;
}

}  // namespace TESMIRA_KNS
