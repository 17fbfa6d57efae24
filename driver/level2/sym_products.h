// The column walks of the symmetric and Hermitian band and packed products,
// shared by the serial drivers and the parts of the threaded ones: for the
// columns [from, to) of the stored triangle, one axpy (the column times
// x_j into the rows it holds) and one dot (the column against x, into y_j)
// per column through the current table. The serial drivers scale by alpha
// per column; the threaded parts add with alpha 1 into their own slice
// (WithAlpha false: nothing is multiplied by alpha at all).
#pragma once
#include <cstdint>

#include "driver/level2/sym_common.h"

namespace tesmira::level2 {

// Band storage with k diagonals each side: upper A(i, j) in band row
// k + i - j of column j (diagonal in row k), lower in row i - j (diagonal
// in row 0). y_j gains alpha times the row sum, y_i the column update.
template <class Pr, bool Upper, kind K, bool WithAlpha>
void band_columns(i64 n, i64 k, i64 from, i64 to,
                  typename vec<Pr>::scalar alpha, const typename Pr::real* a,
                  i64 lda, const typename Pr::real* x, i64 incx,
                  typename Pr::real* y, i64 incy) {
  using V = vec<Pr>;
  using rules = kind_rules<Pr, K>;
  using scalar = typename V::scalar;
  constexpr i64 cs = Pr::comp;
  const auto add_to = [&](i64 j, scalar w) {
    V::template accumulate<WithAlpha>(y + j * incy * cs, alpha, w);
  };
  for (i64 j = from; j < to; ++j) {
    const typename Pr::real* col = a + j * lda * cs;
    const scalar xj = V::load(x + j * incx * cs);
    const scalar s = WithAlpha ? V::mul(alpha, xj) : xj;
    const i64 len = Upper ? (j < k ? j : k) : (k < n - 1 - j ? k : n - 1 - j);
    // The stored off-diagonal part of the column and the matching rows.
    const typename Pr::real* off = Upper ? col + (k - len) * cs : col + cs;
    const i64 row = Upper ? j - len : j + 1;
    if constexpr (!rules::real_diag) {
      // The diagonal inside the axpy: it starts at the diagonal (lower) or
      // ends there (upper).
      const typename Pr::real* with_diag = Upper ? off : col;
      V::axpy(len + 1, s, with_diag, 1, y + (Upper ? row : j) * incy * cs, incy);
      if (!Pr::is_complex || len > 0)
        add_to(j, V::dot(len, off, 1, x + row * incx * cs, incx));
    } else {
      if (len > 0)
        V::template axpy<rules::conj_update>(len, s, off, 1,
                                             y + row * incy * cs, incy);
      add_to(j, V::real_times(col + (Upper ? k : 0) * cs, xj));
      if (len > 0)
        add_to(j, V::template dot<rules::conj_dot>(len, off, 1,
                                                   x + row * incx * cs, incx));
    }
  }
}

// Offset of packed column j of order n: upper j(j+1)/2, lower
// j(2n - j + 1)/2.
inline i64 packed_column(bool upper, i64 n, i64 j) {
  return upper ? j * (j + 1) / 2 : j * (2 * n - j + 1) / 2;
}

// Packed storage, columns one after another: upper column j holds rows
// 0..j (diagonal last), lower rows j..n-1 (diagonal first). Per column the
// dot first, then the axpy.
template <class Pr, bool Upper, kind K, bool WithAlpha>
void packed_columns(i64 n, i64 from, i64 to, typename vec<Pr>::scalar alpha,
                    const typename Pr::real* ap, const typename Pr::real* x,
                    i64 incx, typename Pr::real* y, i64 incy) {
  using V = vec<Pr>;
  using rules = kind_rules<Pr, K>;
  using scalar = typename V::scalar;
  constexpr i64 cs = Pr::comp;
  const auto add_to = [&](i64 j, scalar w) {
    V::template accumulate<WithAlpha>(y + j * incy * cs, alpha, w);
  };
  const typename Pr::real* col = ap + packed_column(Upper, n, from) * cs;
  for (i64 j = from; j < to; ++j) {
    const scalar xj = V::load(x + j * incx * cs);
    const scalar s = WithAlpha ? V::mul(alpha, xj) : xj;
    if constexpr (Upper) {
      // Rows 0..j-1 above the diagonal col[j].
      if (j > 0)
        add_to(j, V::template dot<rules::conj_dot>(j, col, 1, x, incx));
      if constexpr (!rules::real_diag) {
        V::axpy(j + 1, s, col, 1, y, incy);
      } else {
        add_to(j, V::real_times(col + j * cs, xj));
        if (j > 0) V::template axpy<rules::conj_update>(j, s, col, 1, y, incy);
      }
      col += (j + 1) * cs;
    } else {
      // The diagonal col[0], rows j+1..n-1 below it.
      const i64 below = n - j - 1;
      const typename Pr::real* xb = x + (j + 1) * incx * cs;
      typename Pr::real* yb = y + (j + 1) * incy * cs;
      if constexpr (!rules::real_diag) {
        add_to(j, V::dot(below + 1, col, 1, x + j * incx * cs, incx));
      } else {
        if (below > 0)
          add_to(j, V::template dot<rules::conj_dot>(below, col + cs, 1, xb, incx));
        add_to(j, V::real_times(col, xj));
      }
      if (below > 0)
        V::template axpy<rules::conj_update>(below, s, col + cs, 1, yb, incy);
      col += (n - j) * cs;
    }
  }
}

// Where the serial products put their unit-stride copies in the work
// buffer (one pool buffer at address `base`): the y copy at the start, the
// x copy at the start or on the first 4096-byte boundary after the y copy.
// A copy that would not end within the buffer is not made (offset -1):
// that vector is then used in place with its own increment (the slots take
// any increment), so a long band vector never runs past the buffer.
struct copy_plan {
  i64 y_at, x_at;  // byte offsets from base, -1: in place
};
inline copy_plan product_copy_plan(std::uintptr_t base, i64 bytes, bool copy_y,
                                   bool copy_x) {
  const i64 room = i64(pool_buffer_size);
  copy_plan p{-1, -1};
  i64 next = 0;
  if (copy_y && bytes <= room) {
    p.y_at = 0;
    next = i64(((base + std::uintptr_t(bytes) + 4095) & ~std::uintptr_t(4095)) -
               base);
  }
  if (copy_x && next <= room && bytes <= room - next) p.x_at = next;
  return p;
}

// The vectors of a serial product, copied as product_copy_plan says.
template <class Pr> struct product_vectors {
  using R = typename Pr::real;
  const R* x;
  i64 incx;
  R* y;
  i64 incy;
  R* y_caller;
  i64 incy_caller;
  i64 n;

  product_vectors(i64 n_, const R* x_, i64 incx_, R* y_, i64 incy_, R* buffer)
      : x(x_), incx(incx_), y(y_), incy(incy_), y_caller(y_),
        incy_caller(incy_), n(n_) {
    char* const base = reinterpret_cast<char*>(buffer);
    const copy_plan p =
        product_copy_plan(reinterpret_cast<std::uintptr_t>(base),
                          n * elem_bytes<Pr>, incy != 1, incx != 1);
    if (p.y_at >= 0) {
      y = reinterpret_cast<R*>(base + p.y_at);
      vec<Pr>::copy(n, y_, incy_, y, 1);
      incy = 1;
    }
    if (p.x_at >= 0) {
      R* copy = reinterpret_cast<R*>(base + p.x_at);
      vec<Pr>::copy(n, x_, incx_, copy, 1);
      x = copy;
      incx = 1;
    }
  }
  // Writes a y copy back with the caller's increment.
  void finish() {
    if (y != y_caller) vec<Pr>::copy(n, y, 1, y_caller, incy_caller);
  }
};

// The serial products over all n columns, alpha applied per column.
template <class Pr, bool Upper, kind K>
int band_product(i64 n, i64 k, const typename Pr::real* alpha,
                 const typename Pr::real* a, i64 lda,
                 const typename Pr::real* x, i64 incx, typename Pr::real* y,
                 i64 incy, typename Pr::real* buffer) {
  if (n <= 0) return 0;
  product_vectors<Pr> v(n, x, incx, y, incy, buffer);
  band_columns<Pr, Upper, K, true>(n, k, 0, n, vec<Pr>::from(alpha), a, lda,
                                   v.x, v.incx, v.y, v.incy);
  v.finish();
  return 0;
}

template <class Pr, bool Upper, kind K>
int packed_product(i64 n, const typename Pr::real* alpha,
                   const typename Pr::real* ap, const typename Pr::real* x,
                   i64 incx, typename Pr::real* y, i64 incy,
                   typename Pr::real* buffer) {
  if (n <= 0) return 0;
  product_vectors<Pr> v(n, x, incx, y, incy, buffer);
  packed_columns<Pr, Upper, K, true>(n, 0, n, vec<Pr>::from(alpha), ap, v.x,
                                     v.incx, v.y, v.incy);
  v.finish();
  return 0;
}

}  // namespace tesmira::level2
