// Naive reference BLAS for tests: straightforward loops over column-major
// storage with explicit leading dimensions and increments, for float, double,
// std::complex<float> and std::complex<double>. Clarity over speed.
//
// Conventions, as the BLAS defines them:
// - Element i of a vector of n elements with increment inc lies at
//   x[i * inc] for inc >= 0 and at x[(n - 1 - i) * |inc|] for inc < 0 (the
//   pointer is the lowest address in both cases).
// - Options are the BLAS letters, upper or lower case: trans 'N', 'T', 'C'
//   and 'R' (conjugate without transposition), uplo 'U'/'L', diag 'N'/'U',
//   side 'L'/'R'.
// - beta = 0 means the output is not read (NaN or garbage there does not
//   propagate), alpha = 0 means A and B are not read; the quick returns of
//   the BLAS (m = 0 or n = 0, nothing to do) leave the output untouched.
// - Hermitian routines read only the real part of a diagonal element and
//   store a real diagonal.
//
// Test helpers at the end: small-integer data (exact in floating point,
// whatever order a blocked routine adds in), comparisons that name the first
// wrong element, and guarded buffers that find writes outside the region a
// routine may change.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace naive {

using idx = std::int64_t;

// ------------------------------------------------------------- precision

template <class T>
struct traits {
  using real = T;
  static constexpr bool complex = false;
};
template <class R>
struct traits<std::complex<R>> {
  using real = R;
  static constexpr bool complex = true;
};
template <class T>
using real_t = typename traits<T>::real;
template <class T>
inline constexpr bool is_complex_v = traits<T>::complex;
// Keeps a scalar parameter out of template deduction, so that gemm(...,
// 2.0, ...) works for complex T.
template <class T>
using same = std::type_identity_t<T>;

template <class T>
T conj(T v) {
  if constexpr (is_complex_v<T>) return std::conj(v);
  else return v;
}
template <class T>
real_t<T> re(T v) {
  if constexpr (is_complex_v<T>) return v.real();
  else return v;
}
template <class T>
real_t<T> im(T v) {
  if constexpr (is_complex_v<T>) return v.imag();
  else return real_t<T>(0);
}
// |re| + |im| for complex values, |v| for real ones: the measure of the
// BLAS sums and searches.
template <class T>
real_t<T> abs1(T v) {
  return std::abs(re(v)) + std::abs(im(v));
}

// s * v for a real or complex scalar s; a real s scales both parts of a
// complex v, as the BLAS does for its real-scalar forms.
template <class T, class S>
T scale(S s, T v) {
  if constexpr (is_complex_v<S>) return T(s) * v;
  else return real_t<T>(s) * v;
}

inline char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Offset of logical element i of a vector of n elements with increment inc.
inline idx vpos(idx i, idx n, idx inc) {
  return inc >= 0 ? i * inc : (n - 1 - i) * -inc;
}

// Element (i, j) of op(A) for trans 'N', 'T', 'R' (conj) or 'C' (conj
// transposed), A column-major with leading dimension lda.
template <class T>
T op_at(char trans, const T* a, idx lda, idx i, idx j) {
  switch (up(trans)) {
    case 'T': return a[j + i * lda];
    case 'C': return conj(a[j + i * lda]);
    case 'R': return conj(a[i + j * lda]);
    default: return a[i + j * lda];
  }
}
inline bool transposes(char trans) { return up(trans) == 'T' || up(trans) == 'C'; }

// --------------------------------------------------------------- Level 1

template <class T>
void axpy(idx n, same<T> alpha, const T* x, idx incx, T* y, idx incy) {
  for (idx i = 0; i < n; ++i) y[vpos(i, n, incy)] += alpha * x[vpos(i, n, incx)];
}
// y := alpha * conj(x) + y.
template <class T>
void axpyc(idx n, same<T> alpha, const T* x, idx incx, T* y, idx incy) {
  for (idx i = 0; i < n; ++i)
    y[vpos(i, n, incy)] += alpha * conj(x[vpos(i, n, incx)]);
}
// y := alpha * x + beta * y.
template <class T>
void axpby(idx n, same<T> alpha, const T* x, idx incx, same<T> beta, T* y,
           idx incy) {
  for (idx i = 0; i < n; ++i) {
    T& yi = y[vpos(i, n, incy)];
    yi = alpha * x[vpos(i, n, incx)] + beta * yi;
  }
}
// x := alpha * x; alpha may be real for complex x. Nothing for incx <= 0.
template <class T, class S>
void scal(idx n, S alpha, T* x, idx incx) {
  if (incx <= 0) return;
  for (idx i = 0; i < n; ++i) x[i * incx] = scale(alpha, x[i * incx]);
}
template <class T>
void copy(idx n, const T* x, idx incx, T* y, idx incy) {
  for (idx i = 0; i < n; ++i) y[vpos(i, n, incy)] = x[vpos(i, n, incx)];
}
template <class T>
void swap(idx n, T* x, idx incx, T* y, idx incy) {
  for (idx i = 0; i < n; ++i) std::swap(x[vpos(i, n, incx)], y[vpos(i, n, incy)]);
}
// sum of x_i * y_i (unconjugated for complex data).
template <class T>
T dot(idx n, const T* x, idx incx, const T* y, idx incy) {
  T s(0);
  for (idx i = 0; i < n; ++i) s += x[vpos(i, n, incx)] * y[vpos(i, n, incy)];
  return s;
}
template <class T>
T dotu(idx n, const T* x, idx incx, const T* y, idx incy) {
  return dot(n, x, incx, y, incy);
}
// sum of conj(x_i) * y_i.
template <class T>
T dotc(idx n, const T* x, idx incx, const T* y, idx incy) {
  T s(0);
  for (idx i = 0; i < n; ++i) s += conj(x[vpos(i, n, incx)]) * y[vpos(i, n, incy)];
  return s;
}
// Sum of |re| + |im|; 0 for incx <= 0.
template <class T>
real_t<T> asum(idx n, const T* x, idx incx) {
  real_t<T> s(0);
  if (incx <= 0) return s;
  for (idx i = 0; i < n; ++i) s += abs1(x[i * incx]);
  return s;
}
// Sum of all elements (complex: of all real and imaginary parts); 0 for
// incx <= 0.
template <class T>
real_t<T> sum(idx n, const T* x, idx incx) {
  real_t<T> s(0);
  if (incx <= 0) return s;
  for (idx i = 0; i < n; ++i) s += re(x[i * incx]) + im(x[i * incx]);
  return s;
}
// Euclidean norm of the n elements (any increment), accumulated in long
// double and rounded once.
template <class T>
real_t<T> nrm2(idx n, const T* x, idx incx) {
  long double s = 0;
  for (idx i = 0; i < n; ++i) {
    T v = x[vpos(i, n, incx)];
    s += (long double)re(v) * re(v) + (long double)im(v) * im(v);
  }
  return real_t<T>(std::sqrt(s));
}
// 1-based position of the first element with the largest (iamax) or
// smallest (iamin) |re| + |im|; 0 when n < 1 or incx <= 0.
template <class T>
idx iamax(idx n, const T* x, idx incx) {
  if (n < 1 || incx <= 0) return 0;
  idx best = 1;
  real_t<T> m = abs1(x[0]);
  for (idx i = 1; i < n; ++i)
    if (abs1(x[i * incx]) > m) m = abs1(x[i * incx]), best = i + 1;
  return best;
}
template <class T>
idx iamin(idx n, const T* x, idx incx) {
  if (n < 1 || incx <= 0) return 0;
  idx best = 1;
  real_t<T> m = abs1(x[0]);
  for (idx i = 1; i < n; ++i)
    if (abs1(x[i * incx]) < m) m = abs1(x[i * incx]), best = i + 1;
  return best;
}
// The same for the largest or smallest value of real data.
template <class T>
idx imax(idx n, const T* x, idx incx) {
  static_assert(!is_complex_v<T>);
  if (n < 1 || incx <= 0) return 0;
  idx best = 1;
  for (idx i = 1; i < n; ++i)
    if (x[i * incx] > x[(best - 1) * incx]) best = i + 1;
  return best;
}
template <class T>
idx imin(idx n, const T* x, idx incx) {
  static_assert(!is_complex_v<T>);
  if (n < 1 || incx <= 0) return 0;
  idx best = 1;
  for (idx i = 1; i < n; ++i)
    if (x[i * incx] < x[(best - 1) * incx]) best = i + 1;
  return best;
}
// Largest and smallest |re| + |im| (0 when n < 1 or incx <= 0).
template <class T>
real_t<T> amax(idx n, const T* x, idx incx) {
  idx p = iamax(n, x, incx);
  return p ? abs1(x[(p - 1) * incx]) : real_t<T>(0);
}
template <class T>
real_t<T> amin(idx n, const T* x, idx incx) {
  idx p = iamin(n, x, incx);
  return p ? abs1(x[(p - 1) * incx]) : real_t<T>(0);
}
// Every pair becomes (c*x + s*y, c*y - s*x); c and s are real (also for
// complex vectors).
template <class T, class S>
void rot(idx n, T* x, idx incx, T* y, idx incy, S c, S s) {
  for (idx i = 0; i < n; ++i) {
    T& xi = x[vpos(i, n, incx)];
    T& yi = y[vpos(i, n, incy)];
    T t = scale(c, xi) + scale(s, yi);
    yi = scale(c, yi) - scale(s, xi);
    xi = t;
  }
}

// ------------------------------------------- dense work matrices (internal)

namespace detail {

// A column-major rows x cols matrix with leading dimension rows.
template <class T>
struct dense {
  idx rows = 0, cols = 0;
  std::vector<T> v;
  dense(idx r, idx c) : rows(r), cols(c), v(std::size_t(r * c), T(0)) {}
  T& operator()(idx i, idx j) { return v[std::size_t(i + j * rows)]; }
  T operator()(idx i, idx j) const { return v[std::size_t(i + j * rows)]; }
  T* data() { return v.data(); }
  const T* data() const { return v.data(); }
};

inline bool stored(char uplo, idx i, idx j) { return up(uplo) == 'U' ? i <= j : i >= j; }

// The full n x n symmetric or Hermitian matrix whose uplo triangle is given
// by get(i, j) (called only for stored (i, j)).
template <class T, class Get>
dense<T> mirror(char uplo, idx n, bool herm, Get get) {
  dense<T> m(n, n);
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i) {
      T v = stored(uplo, i, j) ? get(i, j) : get(j, i);
      if (herm && !stored(uplo, i, j)) v = conj(v);
      if (herm && i == j) v = T(re(v));
      m(i, j) = v;
    }
  return m;
}

// The n x n triangular matrix whose uplo triangle is given by get(i, j),
// zero elsewhere, with a unit diagonal (not read) for diag 'U'.
template <class T, class Get>
dense<T> triangle(char uplo, char diag, idx n, Get get) {
  dense<T> m(n, n);
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i)
      if (i == j && up(diag) == 'U') m(i, j) = T(1);
      else if (stored(uplo, i, j)) m(i, j) = get(i, j);
  return m;
}

template <class T>
dense<T> apply_op(char trans, const dense<T>& a) {
  bool t = transposes(trans);
  dense<T> r(t ? a.cols : a.rows, t ? a.rows : a.cols);
  for (idx j = 0; j < r.cols; ++j)
    for (idx i = 0; i < r.rows; ++i) r(i, j) = op_at(trans, a.data(), a.rows, i, j);
  return r;
}

// Solves m * v = b in place for a triangular m (lower or upper).
template <class T>
void solve(const dense<T>& m, bool lower, bool unit, std::vector<T>& v) {
  idx n = m.rows;
  for (idx s = 0; s < n; ++s) {
    idx i = lower ? s : n - 1 - s;
    T t = v[std::size_t(i)];
    for (idx l = 0; l < n; ++l)
      if (lower ? l < i : l > i) t -= m(i, l) * v[std::size_t(l)];
    v[std::size_t(i)] = unit ? t : t / m(i, i);
  }
}

template <class T>
std::vector<T> gather(idx n, const T* x, idx incx) {
  std::vector<T> v(std::size_t(n > 0 ? n : 0));
  for (idx i = 0; i < n; ++i) v[std::size_t(i)] = x[vpos(i, n, incx)];
  return v;
}
template <class T>
void scatter(const std::vector<T>& v, T* x, idx incx) {
  idx n = idx(v.size());
  for (idx i = 0; i < n; ++i) x[vpos(i, n, incx)] = v[std::size_t(i)];
}

// op(m) * x into x, or the solution of op(m) * v = x into x; m triangular
// with the given stored triangle.
template <class T>
void tri_vector(char uplo, char trans, char diag, const dense<T>& m, bool solve_it,
                T* x, idx incx) {
  dense<T> o = apply_op(trans, m);
  std::vector<T> v = gather(m.rows, x, incx);
  if (solve_it) {
    bool lower = (up(uplo) == 'L') != transposes(trans);
    solve(o, lower, up(diag) == 'U', v);
  } else {
    std::vector<T> r(v.size(), T(0));
    for (idx i = 0; i < o.rows; ++i)
      for (idx l = 0; l < o.cols; ++l) r[std::size_t(i)] += o(i, l) * v[std::size_t(l)];
    v = r;
  }
  scatter(v, x, incx);
}

}  // namespace detail

// Offset of stored element (i, j) of a packed triangle of order n.
inline idx packed_index(char uplo, idx n, idx i, idx j) {
  return up(uplo) == 'U' ? i + j * (j + 1) / 2 : i + j * (2 * n - j - 1) / 2;
}

// --------------------------------------------------------------- Level 2

// y := alpha * op(A) * x + beta * y, A m x n; trans 'N', 'T', 'C' or 'R'.
template <class T>
void gemv(char trans, idx m, idx n, same<T> alpha, const T* a, idx lda, const T* x,
          idx incx, same<T> beta, T* y, idx incy) {
  if (m == 0 || n == 0) return;
  bool t = transposes(trans);
  idx leny = t ? n : m, lenx = t ? m : n;
  for (idx i = 0; i < leny; ++i) {
    T s(0);
    if (alpha != T(0))
      for (idx l = 0; l < lenx; ++l) s += op_at(trans, a, lda, i, l) * x[vpos(l, lenx, incx)];
    T& yi = y[vpos(i, leny, incy)];
    yi = beta == T(0) ? alpha * s : alpha * s + beta * yi;
  }
}

// gemv for a band matrix with kl sub- and ku super-diagonals: element (i, j)
// at a[(ku + i - j) + j * lda].
template <class T>
void gbmv(char trans, idx m, idx n, idx kl, idx ku, same<T> alpha, const T* a, idx lda,
          const T* x, idx incx, same<T> beta, T* y, idx incy) {
  detail::dense<T> full(m, n);
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i)
      if (i >= j - ku && i <= j + kl) full(i, j) = a[(ku + i - j) + j * lda];
  gemv<T>(trans, m, n, alpha, full.data(), m, x, incx, beta, y, incy);
}

// Symmetric (herm = false) or Hermitian products y := alpha*A*x + beta*y in
// full, band and packed storage.
template <class T>
void symv(char uplo, idx n, same<T> alpha, const T* a, idx lda, const T* x, idx incx,
          same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, false, [&](idx i, idx j) { return a[i + j * lda]; });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}
template <class T>
void hemv(char uplo, idx n, same<T> alpha, const T* a, idx lda, const T* x, idx incx,
          same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, true, [&](idx i, idx j) { return a[i + j * lda]; });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}
// Band storage with k off-diagonals: upper (i, j) at a[(k + i - j) + j*lda],
// lower at a[(i - j) + j*lda].
template <class T>
T band_at(char uplo, idx k, const T* a, idx lda, idx i, idx j) {
  idx d = up(uplo) == 'U' ? j - i : i - j;
  if (d > k) return T(0);
  return up(uplo) == 'U' ? a[(k + i - j) + j * lda] : a[(i - j) + j * lda];
}
template <class T>
void sbmv(char uplo, idx n, idx k, same<T> alpha, const T* a, idx lda, const T* x,
          idx incx, same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, false,
                             [&](idx i, idx j) { return band_at(uplo, k, a, lda, i, j); });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}
template <class T>
void hbmv(char uplo, idx n, idx k, same<T> alpha, const T* a, idx lda, const T* x,
          idx incx, same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, true,
                             [&](idx i, idx j) { return band_at(uplo, k, a, lda, i, j); });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}
template <class T>
void spmv(char uplo, idx n, same<T> alpha, const T* ap, const T* x, idx incx,
          same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, false,
                             [&](idx i, idx j) { return ap[packed_index(uplo, n, i, j)]; });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}
template <class T>
void hpmv(char uplo, idx n, same<T> alpha, const T* ap, const T* x, idx incx,
          same<T> beta, T* y, idx incy) {
  auto m = detail::mirror<T>(uplo, n, true,
                             [&](idx i, idx j) { return ap[packed_index(uplo, n, i, j)]; });
  gemv<T>('N', n, n, alpha, m.data(), n, x, incx, beta, y, incy);
}

// A := alpha * x * y^T + A (ger, geru) or alpha * x * y^H + A (gerc).
template <class T>
void geru(idx m, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy, T* a,
          idx lda) {
  if (m == 0 || n == 0 || alpha == T(0)) return;
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i)
      a[i + j * lda] += alpha * x[vpos(i, m, incx)] * y[vpos(j, n, incy)];
}
template <class T>
void ger(idx m, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy, T* a,
         idx lda) {
  geru<T>(m, n, alpha, x, incx, y, incy, a, lda);
}
template <class T>
void gerc(idx m, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy, T* a,
          idx lda) {
  if (m == 0 || n == 0 || alpha == T(0)) return;
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i)
      a[i + j * lda] += alpha * x[vpos(i, m, incx)] * conj(y[vpos(j, n, incy)]);
}

namespace detail {
// Adds upd(i, j) to every stored element of the uplo triangle reached by
// at(i, j); a Hermitian update keeps the diagonal real.
template <class T, class At, class Upd>
void update_triangle(char uplo, idx n, bool herm, At at, Upd upd) {
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i) {
      if (!stored(uplo, i, j)) continue;
      T& e = at(i, j);
      if (herm && i == j) e = T(re(e) + re(upd(i, j)));
      else e += upd(i, j);
    }
}
}  // namespace detail

// Rank-1 and rank-2 updates of one triangle, in full (syr, her, syr2, her2)
// and packed (spr, hpr, spr2, hpr2) storage. syr and syr2 also serve the
// complex symmetric forms (no conjugation).
template <class T>
void syr(char uplo, idx n, same<T> alpha, const T* x, idx incx, T* a, idx lda) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, false, [&](idx i, idx j) -> T& { return a[i + j * lda]; },
      [&](idx i, idx j) { return alpha * x[vpos(i, n, incx)] * x[vpos(j, n, incx)]; });
}
template <class T>
void her(char uplo, idx n, real_t<T> alpha, const T* x, idx incx, T* a, idx lda) {
  if (n == 0 || alpha == 0) return;
  detail::update_triangle<T>(
      uplo, n, true, [&](idx i, idx j) -> T& { return a[i + j * lda]; },
      [&](idx i, idx j) { return scale(alpha, x[vpos(i, n, incx)] * conj(x[vpos(j, n, incx)])); });
}
template <class T>
void syr2(char uplo, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy,
          T* a, idx lda) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, false, [&](idx i, idx j) -> T& { return a[i + j * lda]; },
      [&](idx i, idx j) {
        return alpha * x[vpos(i, n, incx)] * y[vpos(j, n, incy)] +
               alpha * y[vpos(i, n, incy)] * x[vpos(j, n, incx)];
      });
}
template <class T>
void her2(char uplo, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy,
          T* a, idx lda) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, true, [&](idx i, idx j) -> T& { return a[i + j * lda]; },
      [&](idx i, idx j) {
        return alpha * x[vpos(i, n, incx)] * conj(y[vpos(j, n, incy)]) +
               conj(alpha) * y[vpos(i, n, incy)] * conj(x[vpos(j, n, incx)]);
      });
}
template <class T>
void spr(char uplo, idx n, same<T> alpha, const T* x, idx incx, T* ap) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, false, [&](idx i, idx j) -> T& { return ap[packed_index(uplo, n, i, j)]; },
      [&](idx i, idx j) { return alpha * x[vpos(i, n, incx)] * x[vpos(j, n, incx)]; });
}
template <class T>
void hpr(char uplo, idx n, real_t<T> alpha, const T* x, idx incx, T* ap) {
  if (n == 0 || alpha == 0) return;
  detail::update_triangle<T>(
      uplo, n, true, [&](idx i, idx j) -> T& { return ap[packed_index(uplo, n, i, j)]; },
      [&](idx i, idx j) { return scale(alpha, x[vpos(i, n, incx)] * conj(x[vpos(j, n, incx)])); });
}
template <class T>
void spr2(char uplo, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy,
          T* ap) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, false, [&](idx i, idx j) -> T& { return ap[packed_index(uplo, n, i, j)]; },
      [&](idx i, idx j) {
        return alpha * x[vpos(i, n, incx)] * y[vpos(j, n, incy)] +
               alpha * y[vpos(i, n, incy)] * x[vpos(j, n, incx)];
      });
}
template <class T>
void hpr2(char uplo, idx n, same<T> alpha, const T* x, idx incx, const T* y, idx incy,
          T* ap) {
  if (n == 0 || alpha == T(0)) return;
  detail::update_triangle<T>(
      uplo, n, true, [&](idx i, idx j) -> T& { return ap[packed_index(uplo, n, i, j)]; },
      [&](idx i, idx j) {
        return alpha * x[vpos(i, n, incx)] * conj(y[vpos(j, n, incy)]) +
               conj(alpha) * y[vpos(i, n, incy)] * conj(x[vpos(j, n, incx)]);
      });
}

// Triangular products x := op(A) * x and solves op(A) * v = x (v into x), in
// full, band (band_at layout) and packed storage.
template <class T>
void trmv(char uplo, char trans, char diag, idx n, const T* a, idx lda, T* x, idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n, [&](idx i, idx j) { return a[i + j * lda]; });
  detail::tri_vector(uplo, trans, diag, m, false, x, incx);
}
template <class T>
void trsv(char uplo, char trans, char diag, idx n, const T* a, idx lda, T* x, idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n, [&](idx i, idx j) { return a[i + j * lda]; });
  detail::tri_vector(uplo, trans, diag, m, true, x, incx);
}
template <class T>
void tbmv(char uplo, char trans, char diag, idx n, idx k, const T* a, idx lda, T* x,
          idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n,
                               [&](idx i, idx j) { return band_at(uplo, k, a, lda, i, j); });
  detail::tri_vector(uplo, trans, diag, m, false, x, incx);
}
template <class T>
void tbsv(char uplo, char trans, char diag, idx n, idx k, const T* a, idx lda, T* x,
          idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n,
                               [&](idx i, idx j) { return band_at(uplo, k, a, lda, i, j); });
  detail::tri_vector(uplo, trans, diag, m, true, x, incx);
}
template <class T>
void tpmv(char uplo, char trans, char diag, idx n, const T* ap, T* x, idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n,
                               [&](idx i, idx j) { return ap[packed_index(uplo, n, i, j)]; });
  detail::tri_vector(uplo, trans, diag, m, false, x, incx);
}
template <class T>
void tpsv(char uplo, char trans, char diag, idx n, const T* ap, T* x, idx incx) {
  auto m = detail::triangle<T>(uplo, diag, n,
                               [&](idx i, idx j) { return ap[packed_index(uplo, n, i, j)]; });
  detail::tri_vector(uplo, trans, diag, m, true, x, incx);
}

// --------------------------------------------------------------- Level 3

// C := alpha * op(A) * op(B) + beta * C, C m x n, op(A) m x k, op(B) k x n;
// transa, transb 'N', 'T', 'R' or 'C'.
template <class T>
void gemm(char transa, char transb, idx m, idx n, idx k, same<T> alpha, const T* a,
          idx lda, const T* b, idx ldb, same<T> beta, T* c, idx ldc) {
  if (m == 0 || n == 0) return;
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i) {
      T s(0);
      if (alpha != T(0))
        for (idx l = 0; l < k; ++l)
          s += op_at(transa, a, lda, i, l) * op_at(transb, b, ldb, l, j);
      T& cij = c[i + j * ldc];
      cij = beta == T(0) ? alpha * s : alpha * s + beta * cij;
    }
}

// gemm on the uplo triangle of the n x n matrix C only (diagonal included).
template <class T>
void gemmt(char uplo, char transa, char transb, idx n, idx k, same<T> alpha, const T* a,
           idx lda, const T* b, idx ldb, same<T> beta, T* c, idx ldc) {
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i) {
      if (!detail::stored(uplo, i, j)) continue;
      T s(0);
      if (alpha != T(0))
        for (idx l = 0; l < k; ++l)
          s += op_at(transa, a, lda, i, l) * op_at(transb, b, ldb, l, j);
      T& cij = c[i + j * ldc];
      cij = beta == T(0) ? alpha * s : alpha * s + beta * cij;
    }
}

namespace detail {
template <class T>
void symm_common(bool herm, char side, char uplo, idx m, idx n, T alpha, const T* a,
                 idx lda, const T* b, idx ldb, T beta, T* c, idx ldc) {
  idx ka = up(side) == 'L' ? m : n;
  auto s = mirror<T>(uplo, ka, herm, [&](idx i, idx j) { return a[i + j * lda]; });
  if (up(side) == 'L')
    gemm<T>('N', 'N', m, n, m, alpha, s.data(), m, b, ldb, beta, c, ldc);
  else
    gemm<T>('N', 'N', m, n, n, alpha, b, ldb, s.data(), n, beta, c, ldc);
}
}  // namespace detail

// C := alpha * A * B + beta * C (side 'L') or alpha * B * A + beta * C
// ('R'), A symmetric (symm) or Hermitian (hemm), only its uplo triangle read.
template <class T>
void symm(char side, char uplo, idx m, idx n, same<T> alpha, const T* a, idx lda,
          const T* b, idx ldb, same<T> beta, T* c, idx ldc) {
  detail::symm_common<T>(false, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}
template <class T>
void hemm(char side, char uplo, idx m, idx n, same<T> alpha, const T* a, idx lda,
          const T* b, idx ldb, same<T> beta, T* c, idx ldc) {
  detail::symm_common<T>(true, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

// Rank-k updates of the uplo triangle of the n x n matrix C:
// syrk: C := alpha * A * A^T + beta * C (trans 'N', A n x k) or
// alpha * A^T * A + beta * C ('T', A k x n; no conjugation, also for
// complex data). herk: the same with A^H ('N' or 'C') and real alpha, beta.
template <class T>
void syrk(char uplo, char trans, idx n, idx k, same<T> alpha, const T* a, idx lda,
          same<T> beta, T* c, idx ldc) {
  char ta = transposes(trans) ? 'T' : 'N', tb = transposes(trans) ? 'N' : 'T';
  gemmt<T>(uplo, ta, tb, n, k, alpha, a, lda, a, lda, beta, c, ldc);
}
template <class T>
void herk(char uplo, char trans, idx n, idx k, real_t<T> alpha, const T* a, idx lda,
          real_t<T> beta, T* c, idx ldc) {
  if (n == 0 || ((alpha == 0 || k == 0) && beta == 1)) return;
  char ta = transposes(trans) ? 'C' : 'N', tb = transposes(trans) ? 'N' : 'C';
  gemmt<T>(uplo, ta, tb, n, k, T(alpha), a, lda, a, lda, T(beta), c, ldc);
  for (idx j = 0; j < n; ++j) c[j + j * ldc] = T(re(c[j + j * ldc]));
}
// Rank-2k updates: syr2k C := alpha*A*B^T + alpha*B*A^T + beta*C ('N') or
// alpha*A^T*B + alpha*B^T*A + beta*C ('T'); her2k C := alpha*A*B^H +
// conj(alpha)*B*A^H + beta*C ('N') or alpha*A^H*B + conj(alpha)*B^H*A +
// beta*C ('C'), beta real.
template <class T>
void syr2k(char uplo, char trans, idx n, idx k, same<T> alpha, const T* a, idx lda,
           const T* b, idx ldb, same<T> beta, T* c, idx ldc) {
  bool t = transposes(trans);
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i) {
      if (!detail::stored(uplo, i, j)) continue;
      T s(0);
      if (alpha != T(0))
        for (idx l = 0; l < k; ++l)
          s += t ? a[l + i * lda] * b[l + j * ldb] + b[l + i * ldb] * a[l + j * lda]
                 : a[i + l * lda] * b[j + l * ldb] + b[i + l * ldb] * a[j + l * lda];
      T& cij = c[i + j * ldc];
      cij = beta == T(0) ? alpha * s : alpha * s + beta * cij;
    }
}
template <class T>
void her2k(char uplo, char trans, idx n, idx k, same<T> alpha, const T* a, idx lda,
           const T* b, idx ldb, real_t<T> beta, T* c, idx ldc) {
  if (n == 0 || ((alpha == T(0) || k == 0) && beta == 1)) return;
  bool t = transposes(trans);
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < n; ++i) {
      if (!detail::stored(uplo, i, j)) continue;
      T s1(0), s2(0);
      if (alpha != T(0))
        for (idx l = 0; l < k; ++l) {
          s1 += t ? conj(a[l + i * lda]) * b[l + j * ldb] : a[i + l * lda] * conj(b[j + l * ldb]);
          s2 += t ? conj(b[l + i * ldb]) * a[l + j * lda] : b[i + l * ldb] * conj(a[j + l * lda]);
        }
      T& cij = c[i + j * ldc];
      T v = alpha * s1 + conj(alpha) * s2;
      cij = beta == 0 ? v : v + T(beta) * cij;
      if (i == j) cij = T(re(cij));
    }
}

// Triangular products B := alpha * op(A) * B ('L') or alpha * B * op(A)
// ('R'), and solves op(A) * X = alpha * B ('L') or X * op(A) = alpha * B
// ('R') with X overwriting B; B m x n, A m x m ('L') or n x n ('R').
template <class T>
void trmm(char side, char uplo, char transa, char diag, idx m, idx n, same<T> alpha,
          const T* a, idx lda, T* b, idx ldb) {
  bool left = up(side) == 'L';
  idx ka = left ? m : n;
  auto t = detail::apply_op(
      transa, detail::triangle<T>(uplo, diag, ka, [&](idx i, idx j) { return a[i + j * lda]; }));
  detail::dense<T> r(m, n);
  if (alpha != T(0))
    for (idx j = 0; j < n; ++j)
      for (idx i = 0; i < m; ++i) {
        T s(0);
        for (idx l = 0; l < ka; ++l) s += left ? t(i, l) * b[l + j * ldb] : b[i + l * ldb] * t(l, j);
        r(i, j) = alpha * s;
      }
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i) b[i + j * ldb] = r(i, j);
}
template <class T>
void trsm(char side, char uplo, char transa, char diag, idx m, idx n, same<T> alpha,
          const T* a, idx lda, T* b, idx ldb) {
  bool left = up(side) == 'L';
  idx ka = left ? m : n;
  auto t = detail::apply_op(
      transa, detail::triangle<T>(uplo, diag, ka, [&](idx i, idx j) { return a[i + j * lda]; }));
  bool unit = up(diag) == 'U';
  bool lower = (up(uplo) == 'L') != transposes(transa);
  if (alpha == T(0)) {
    for (idx j = 0; j < n; ++j)
      for (idx i = 0; i < m; ++i) b[i + j * ldb] = T(0);
    return;
  }
  if (left) {
    // Each column of B: op(A) * x = alpha * b.
    for (idx j = 0; j < n; ++j) {
      std::vector<T> v(static_cast<std::size_t>(m));
      for (idx i = 0; i < m; ++i) v[std::size_t(i)] = alpha * b[i + j * ldb];
      detail::solve(t, lower, unit, v);
      for (idx i = 0; i < m; ++i) b[i + j * ldb] = v[std::size_t(i)];
    }
  } else {
    // Each row of B: x * op(A) = alpha * b, that is op(A)^T * x^T = alpha * b^T.
    detail::dense<T> tt(n, n);
    for (idx j = 0; j < n; ++j)
      for (idx i = 0; i < n; ++i) tt(i, j) = t(j, i);
    for (idx i = 0; i < m; ++i) {
      std::vector<T> v(static_cast<std::size_t>(n));
      for (idx j = 0; j < n; ++j) v[std::size_t(j)] = alpha * b[i + j * ldb];
      detail::solve(tt, !lower, unit, v);
      for (idx j = 0; j < n; ++j) b[i + j * ldb] = v[std::size_t(j)];
    }
  }
}

// =========================================================== test helpers

// Deterministic small integers (a 64-bit linear congruential generator, so
// that every platform and standard library sees the same data).
class int_source {
 public:
  explicit int_source(std::uint64_t seed) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
  int next(int lo, int hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + int((state_ >> 33) % std::uint64_t(hi - lo + 1));
  }
  template <class T>
  T value(int lo, int hi) {
    if constexpr (is_complex_v<T>) {
      real_t<T> r = real_t<T>(next(lo, hi));
      return T(r, real_t<T>(next(lo, hi)));
    } else {
      return T(next(lo, hi));
    }
  }

 private:
  std::uint64_t state_;
};

// The marker of storage a routine must neither read as data nor write: a
// quiet NaN with a payload of its own (so a read poisons the result and a
// write is told apart from any computed NaN), in both parts of a complex.
template <class T>
T marker() {
  using R = real_t<T>;
  R r;
  if constexpr (sizeof(R) == 8) {
    std::uint64_t bits = 0x7FFDEADBEEF0CAFEull;
    std::memcpy(&r, &bits, 8);
  } else {
    std::uint32_t bits = 0x7FDEAD5Au;
    std::memcpy(&r, &bits, 4);
  }
  if constexpr (is_complex_v<T>) return T(r, r);
  else return r;
}

// Equal values (NaN equal to NaN, part by part), or within tol relative to
// max(1, |want|) when tol > 0.
template <class T>
bool close(T got, T want, double tol) {
  auto part_same = [](real_t<T> g, real_t<T> w) { return g == w || (std::isnan(g) && std::isnan(w)); };
  if (part_same(re(got), re(want)) && part_same(im(got), im(want))) return true;
  if (tol <= 0) return false;
  double d = std::abs(std::complex<double>(double(re(got)) - re(want), double(im(got)) - im(want)));
  double w = std::abs(std::complex<double>(re(want), im(want)));
  return d <= tol * (w > 1 ? w : 1);
}

template <class T>
std::string show(T v) {
  std::ostringstream o;
  o.precision(std::numeric_limits<real_t<T>>::max_digits10);
  o << v;
  return o.str();
}

namespace detail {
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace detail
// Bit-for-bit equality (tells the marker from any other NaN).
using detail::same_bits;

// Fills the rows x cols matrix at a (leading dimension ld) with integers in
// [lo, hi]; rows ld - rows of each column are left as they are.
template <class T>
void fill_int(T* a, idx rows, idx cols, idx ld, std::uint64_t seed, int lo = -4, int hi = 4) {
  int_source g(seed);
  for (idx j = 0; j < cols; ++j)
    for (idx i = 0; i < rows; ++i) a[i + j * ld] = g.value<T>(lo, hi);
}

// A rows x cols integer matrix with leading dimension ld; the rows past
// `rows` hold the marker.
template <class T>
std::vector<T> int_matrix(idx rows, idx cols, idx ld, std::uint64_t seed, int lo = -4,
                          int hi = 4) {
  std::vector<T> v(std::size_t(ld * cols), marker<T>());
  fill_int(v.data(), rows, cols, ld, seed, lo, hi);
  return v;
}

// Storage of n elements with increment inc: 1 + (n - 1) * |inc| elements
// (1 for inc = 0, none for n = 0).
inline idx vector_extent(idx n, idx inc) {
  return n <= 0 ? 0 : 1 + (n - 1) * (inc < 0 ? -inc : inc);
}

// An integer vector of n elements with increment inc; the gaps hold the
// marker.
template <class T>
std::vector<T> int_vector(idx n, idx inc, std::uint64_t seed, int lo = -4, int hi = 4) {
  std::vector<T> v(std::size_t(vector_extent(n, inc)), marker<T>());
  int_source g(seed);
  for (idx i = 0; i < n; ++i) v[std::size_t(vpos(i, n, inc))] = g.value<T>(lo, hi);
  return v;
}

// Compares the m x n matrices got (ldg) and want (ldw); names the first
// differing element.
template <class T>
::testing::AssertionResult compare_matrix(idx m, idx n, const T* got, idx ldg, const T* want,
                                          idx ldw, double tol = 0) {
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i)
      if (!close(got[i + j * ldg], want[i + j * ldw], tol))
        return ::testing::AssertionFailure() << "element (" << i << ", " << j << "): got "
                                             << show(got[i + j * ldg]) << ", want "
                                             << show(want[i + j * ldw]);
  return ::testing::AssertionSuccess();
}
template <class T>
::testing::AssertionResult compare_vector(idx n, const T* got, idx incg, const T* want,
                                          idx incw, double tol = 0) {
  for (idx i = 0; i < n; ++i)
    if (!close(got[vpos(i, n, incg)], want[vpos(i, n, incw)], tol))
      return ::testing::AssertionFailure() << "element " << i << ": got "
                                           << show(got[vpos(i, n, incg)]) << ", want "
                                           << show(want[vpos(i, n, incw)]);
  return ::testing::AssertionSuccess();
}

// The elements (i, j) of a matrix that a routine may change.
using region = std::function<bool(idx i, idx j)>;
inline region all() {
  return [](idx, idx) { return true; };
}
inline region nothing() {
  return [](idx, idx) { return false; };
}
// The uplo triangle, diagonal included.
inline region triangle(char uplo) {
  return [uplo](idx i, idx j) { return detail::stored(uplo, i, j); };
}

// A rows x cols column-major matrix with leading dimension ld inside a
// buffer with guard regions before and after it. Guards and the rows past
// `rows` hold the marker. Typical use:
//
//   naive::guarded_matrix<double> c(m, n, ldc);
//   c.fill_int(3);                        // also takes the snapshot
//   auto want = c.storage();
//   naive::gemm<double>('N', 'N', m, n, k, 2, a, lda, b, ldb, 1, want.data(), ldc);
//   dgemm_(..., c.data(), &ldc);
//   EXPECT_TRUE(c.matches(want));         // or c.matches(want, naive::triangle('U'))
template <class T>
class guarded_matrix {
 public:
  guarded_matrix(idx rows, idx cols, idx ld, idx guard = 16)
      : rows_(rows), cols_(cols), ld_(ld), guard_(guard),
        buf_(std::size_t(2 * guard + ld * cols), marker<T>()) {
    if (ld < rows || rows < 0 || cols < 0) {
      std::fprintf(stderr, "guarded_matrix: bad shape %lld x %lld, ld %lld\n", (long long)rows,
                   (long long)cols, (long long)ld);
      std::abort();
    }
    snapshot();
  }
  T* data() { return buf_.data() + guard_; }
  const T* data() const { return buf_.data() + guard_; }
  idx rows() const { return rows_; }
  idx cols() const { return cols_; }
  idx ld() const { return ld_; }
  T& operator()(idx i, idx j) { return data()[i + j * ld_]; }
  const T& operator()(idx i, idx j) const { return data()[i + j * ld_]; }

  // Integer values in the logical elements, then a snapshot.
  void fill_int(std::uint64_t seed, int lo = -4, int hi = 4) {
    naive::fill_int(data(), rows_, cols_, ld_, seed, lo, hi);
    snapshot();
  }
  // Remembers the whole buffer; matches() compares what may not change
  // against it. Take it after the last change made before the call.
  void snapshot() { before_ = buf_; }
  // A copy of the ld x cols storage, to compute the expected result in.
  std::vector<T> storage() const {
    return std::vector<T>(buf_.begin() + guard_, buf_.end() - guard_);
  }

  ::testing::AssertionResult guards_intact() const {
    for (idx p = 0; p < guard_; ++p) {
      if (!detail::same_bits(buf_[std::size_t(p)], marker<T>()))
        return ::testing::AssertionFailure() << "guard written " << guard_ - p
                                             << " element(s) before the matrix";
      if (!detail::same_bits(buf_[buf_.size() - 1 - std::size_t(p)], marker<T>()))
        return ::testing::AssertionFailure() << "guard written " << p
                                             << " element(s) after the end of the storage";
    }
    return ::testing::AssertionSuccess();
  }

  // The elements of `may_change` equal `want` (the expected ld x cols
  // storage, within tol); every other element, the padding rows and the
  // guards are bit for bit as at the snapshot.
  ::testing::AssertionResult matches(const std::vector<T>& want, region may_change = all(),
                                     double tol = 0) const {
    auto g = guards_intact();
    if (!g) return g;
    for (idx j = 0; j < cols_; ++j)
      for (idx i = 0; i < ld_; ++i) {
        std::size_t p = std::size_t(i + j * ld_);
        const T& got = data()[p];
        if (i < rows_ && may_change(i, j)) {
          if (!close(got, want[p], tol))
            return ::testing::AssertionFailure() << "element (" << i << ", " << j << "): got "
                                                 << show(got) << ", want " << show(want[p]);
        } else if (!detail::same_bits(got, before_[std::size_t(guard_) + p])) {
          return ::testing::AssertionFailure()
                 << (i < rows_ ? "element outside the region" : "padding row")
                 << " (" << i << ", " << j << ") changed from "
                 << show(before_[std::size_t(guard_) + p]) << " to " << show(got);
        }
      }
    return ::testing::AssertionSuccess();
  }
  // Nothing changed at all since the snapshot.
  ::testing::AssertionResult unchanged() const { return matches(storage(), nothing()); }

 private:
  idx rows_, cols_, ld_, guard_;
  std::vector<T> buf_, before_;
};

// A vector of n elements with increment inc (negative allowed) inside a
// buffer with guard regions; guards and the gaps between elements hold the
// marker. data() is the pointer a BLAS routine takes (lowest address).
template <class T>
class guarded_vector {
 public:
  guarded_vector(idx n, idx inc, idx guard = 16)
      : n_(n), inc_(inc), guard_(guard),
        buf_(std::size_t(2 * guard + vector_extent(n, inc)), marker<T>()) {
    snapshot();
  }
  T* data() { return buf_.data() + guard_; }
  const T* data() const { return buf_.data() + guard_; }
  idx size() const { return n_; }
  idx inc() const { return inc_; }
  // Logical element i.
  T& operator[](idx i) { return data()[vpos(i, n_, inc_)]; }
  const T& operator[](idx i) const { return data()[vpos(i, n_, inc_)]; }

  void fill_int(std::uint64_t seed, int lo = -4, int hi = 4) {
    int_source g(seed);
    for (idx i = 0; i < n_; ++i) (*this)[i] = g.value<T>(lo, hi);
    snapshot();
  }
  void snapshot() { before_ = buf_; }
  // A copy of the storage (gaps included), to compute the expected result in.
  std::vector<T> storage() const {
    return std::vector<T>(buf_.begin() + guard_, buf_.end() - guard_);
  }

  ::testing::AssertionResult guards_intact() const {
    for (idx p = 0; p < guard_; ++p) {
      if (!detail::same_bits(buf_[std::size_t(p)], marker<T>()))
        return ::testing::AssertionFailure() << "guard written " << guard_ - p
                                             << " element(s) before the vector";
      if (!detail::same_bits(buf_[buf_.size() - 1 - std::size_t(p)], marker<T>()))
        return ::testing::AssertionFailure() << "guard written " << p
                                             << " element(s) after the end of the vector";
    }
    return ::testing::AssertionSuccess();
  }
  // The logical elements equal `want` (expected storage, within tol); gaps
  // and guards are as at the snapshot.
  ::testing::AssertionResult matches(const std::vector<T>& want, double tol = 0) const {
    auto g = guards_intact();
    if (!g) return g;
    idx ext = vector_extent(n_, inc_);
    std::vector<bool> element(std::size_t(ext), false);
    for (idx i = 0; i < n_; ++i) element[std::size_t(vpos(i, n_, inc_))] = true;
    for (idx p = 0; p < ext; ++p) {
      const T& got = data()[p];
      if (element[std::size_t(p)]) {
        if (!close(got, want[std::size_t(p)], tol))
          return ::testing::AssertionFailure() << "element at offset " << p << ": got "
                                               << show(got) << ", want " << show(want[std::size_t(p)]);
      } else if (!detail::same_bits(got, before_[std::size_t(guard_ + p)])) {
        return ::testing::AssertionFailure() << "gap at offset " << p << " changed";
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult unchanged() const {
    auto g = guards_intact();
    if (!g) return g;
    for (std::size_t p = 0; p < buf_.size(); ++p)
      if (!detail::same_bits(buf_[p], before_[p]))
        return ::testing::AssertionFailure() << "offset " << idx(p) - guard_ << " changed";
    return ::testing::AssertionSuccess();
  }

 private:
  idx n_, inc_, guard_;
  std::vector<T> buf_, before_;
};

}  // namespace naive
