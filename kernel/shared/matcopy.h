// Scaled whole-matrix copies, out of place (omatcopy) and in place
// (imatcopy), for both storage orders and both transpositions; real values
// first, the complex forms (with conjugation) at the end.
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

#include "kernel/shared/simd/simd.h"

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


// Complex forms (interleaved (re, im) pairs of T, sizes and leading
// dimensions in complex elements). An element z becomes f(z) = alpha * z,
// or alpha * conj(z) in the conjugating forms (nc, tc), each product
// rounded on its own:
//   alpha * z       = (ar*re - ai*im, ar*im + ai*re)
//   alpha * conj(z) = (ar*re + ai*im, ai*re - ar*im)
// (Fused: the ar products fused onto the rounded ai ones);
// alpha is never tested, except by the column-major in-place copy without
// conjugation, which leaves A alone for alpha == (1, 0): a zero alpha still
// reads A (NaN or infinity gives NaN) and alpha (1, 0) elsewhere still
// multiplies (an infinite part turns the other one into NaN).
namespace matcopy_detail {

template <class T, bool Conj, bool Fused = false>
inline void cscale(T ar, T ai, const T* s, T* d) {
  const T re = s[0], im = s[1];
  if constexpr (Fused) {
    d[0] = simd::fma_scalar(ar, re, Conj ? ai * im : -(ai * im));
    d[1] = simd::fma_scalar(Conj ? -ar : ar, im, ai * re);
  } else if constexpr (Conj) {
    d[0] = ar * re + ai * im;
    d[1] = ai * re - ar * im;
  } else {
    d[0] = ar * re - ai * im;
    d[1] = ar * im + ai * re;
  }
}

}  // namespace matcopy_detail

// B := f(op(A)) out of place. Row picks the storage order, Trans the
// transposition: element x of line l of A (a column in column-major, a row
// in row-major order) goes to element x of line l of B, or to element l
// of line x when transposing.
template <class T, bool Row, bool Trans, bool Conj, bool Fused = false>
inline int comatcopy(std::int64_t rows, std::int64_t cols, T ar, T ai, const T* a,
                     std::int64_t lda, T* b, std::int64_t ldb) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0) return 0;
  const i64 lines = Row ? rows : cols, len = Row ? cols : rows;
  for (i64 l = 0; l < lines; ++l)
    for (i64 x = 0; x < len; ++x)
      matcopy_detail::cscale<T, Conj, Fused>(ar, ai, a + 2 * (x + l * lda),
                                             b + 2 * (Trans ? l + x * ldb : x + l * ldb));
  return 0;
}

// A := f(A) in place, line by line; SkipOne returns at once for alpha
// (1, 0) (the column-major form without conjugation).
template <class T, bool Row, bool Conj, bool SkipOne, bool Fused = false>
inline int cimatcopy_n(std::int64_t rows, std::int64_t cols, T ar, T ai, T* a,
                       std::int64_t lda) {
  using i64 = std::int64_t;
  if (SkipOne && ar == T(1) && ai == T(0)) return 0;
  if (rows <= 0 || cols <= 0) return 0;
  const i64 lines = Row ? rows : cols, len = Row ? cols : rows;
  for (i64 l = 0; l < lines; ++l)
    for (i64 x = 0; x < len; ++x) {
      T* p = a + 2 * (x + l * lda);
      matcopy_detail::cscale<T, Conj, Fused>(ar, ai, p, p);
    }
  return 0;
}

// A := f(A^T) in place for a square matrix: the diagonal scaled, each
// mirror pair read and then written scaled in exchange. Both storage
// orders are this walk (each element is touched once); any other shape is
// left untouched.
template <class T, bool Conj, bool Fused = false>
inline int cimatcopy_t(std::int64_t rows, std::int64_t cols, T ar, T ai, T* a,
                       std::int64_t lda) {
  using i64 = std::int64_t;
  if (rows <= 0 || cols <= 0 || rows != cols) return 0;
  for (i64 i = 0; i < rows; ++i) {
    T* d = a + 2 * (i + i * lda);
    matcopy_detail::cscale<T, Conj, Fused>(ar, ai, d, d);
    for (i64 j = i + 1; j < rows; ++j) {
      T* lo = a + 2 * (j + i * lda);
      T* hi = a + 2 * (i + j * lda);
      const T u[2] = {lo[0], lo[1]}, v[2] = {hi[0], hi[1]};
      matcopy_detail::cscale<T, Conj, Fused>(ar, ai, u, hi);
      matcopy_detail::cscale<T, Conj, Fused>(ar, ai, v, lo);
    }
  }
  return 0;
}

}  // namespace TESMIRA_KNS
