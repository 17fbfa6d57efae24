// Band matrix-vector products y += alpha op(A) x for an m x n band matrix
// with ku super- and kl sub-diagonals in band storage (A(i, j) in row
// ku + i - j of column j), one Level-1 slot call per column:
//   column forms (n r o s): y rows max(0, j - ku) .. += s col_j, with
//     s = alpha x_j or alpha conj(x_j) and conj(A) through the axpyc slot;
//   row forms (t c u d): y_j += alpha r, r the column's dot with x, taken
//     with dotc when exactly one of A and x is conjugated and then
//     conjugated when x is.
// Columns from m + ku on hold no element of the m rows and are skipped.
//
// gbmv_serial runs on the calling thread. With copies on, a strided y is
// copied to `buffer` and a strided x after it (at the next 4096-byte
// boundary), so every slot call has unit stride; gbmv_copies_fit says
// whether the copies fit a buffer of a given size. With copies off the slots
// take the strided vectors as they are and the buffer is not used.
//
// gbmv_thread cuts the columns by the even split; part k clears and fills a
// partial vector of len = length of y at buffer + k len (without alpha),
// and the calling thread sums the partial vectors and adds alpha times the
// sum into y. gbmv_thread_fits says whether P parts fit the buffers.
#pragma once
#include <cstdint>

#include "driver/level1/level1.h"
#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"

namespace tesmira {

template <class Pr, int Code> struct gbmv_ops {
  using R = typename Pr::real;
  static constexpr int comp = Pr::comp;
  static constexpr bool row_form = (Code & 1) != 0;
  static constexpr bool conj_a = (Code & 2) != 0;
  static constexpr bool conj_x = (Code & 4) != 0;
  using K = l2_kernels<Pr>;

  // Rows [first, last) of band column j hold A(first - ku + j, j) ...
  struct column {
    l2_int first, len, row;  // band row, length, matrix row of the first
  };
  static column band_column(l2_int m, l2_int ku, l2_int kl, l2_int j) {
    const l2_int off = ku - j;
    const l2_int first = off > 0 ? off : 0;
    const l2_int last = m + off < ku + kl + 1 ? m + off : ku + kl + 1;
    return {first, last - first, first - off};
  }

  // y[0..len) += s * col (s = (sr, si); conj(col) for conj_a).
  static void axpy(l2_int len, R sr, R si, const R* col, R* y, l2_int incy) {
    l2_axpy<Pr, conj_a>(len, sr, si, col, 1, y, incy);
  }

  // The column's contribution r to y_j (before alpha).
  static l2_complex<R> dot(l2_int len, const R* col, const R* x,
                           l2_int incx) {
    const target_table* t = current_table();
    if constexpr (Pr::is_complex) {
      const auto r = conj_a != conj_x ? level1::cdot<Pr, true>(t, len, col, 1, x, incx)
                                      : level1::cdot<Pr, false>(t, len, col, 1, x, incx);
      return {r.re, conj_x ? -r.im : r.im};
    } else {
      return {level1::dot<Pr>(t, len, col, 1, x, incx), R(0)};
    }
  }

  // x_j scaled by alpha for a column form: alpha x_j or alpha conj(x_j).
  static l2_complex<R> scalar(const R* alpha, const R* xj) {
    if constexpr (Pr::is_complex)
      return conj_x ? l2_mul_conj(alpha[0], alpha[1], xj[0], xj[1])
                    : l2_mul(alpha[0], alpha[1], xj[0], xj[1]);
    else
      return {alpha[0] * xj[0], R(0)};
  }
};

// Bytes of the copies of the serial driver, the x copy placed at the first
// 4096-byte boundary after the y copy (counted for any buffer address).
template <class Pr>
inline bool gbmv_copies_fit(l2_int len_x, l2_int incx, l2_int len_y,
                            l2_int incy, l2_int bytes) {
  const l2_int e = elem_bytes<Pr>;
  const l2_int y_bytes = incy != 1 ? len_y * e : 0;
  if (incx == 1) return y_bytes <= bytes;
  const l2_int x_at = y_bytes > 0 ? y_bytes + 4095 : 0;
  return x_at + len_x * e <= bytes;
}

template <class Pr, int Code>
int gbmv_serial(l2_int m, l2_int n, l2_int ku, l2_int kl,
                const typename Pr::real* alpha, const typename Pr::real* a,
                l2_int lda, const typename Pr::real* x, l2_int incx,
                typename Pr::real* y, l2_int incy, typename Pr::real* buffer,
                bool copies) {
  using ops = gbmv_ops<Pr, Code>;
  using R = typename Pr::real;
  constexpr int comp = Pr::comp;
  const l2_int len_x = ops::row_form ? m : n;
  const l2_int len_y = ops::row_form ? n : m;
  R* Y = y;
  l2_int incY = incy;
  const R* X = x;
  l2_int incX = incx;
  if (copies && incy != 1) {
    (current_table()->*l2_kernels<Pr>::copy)(len_y, y, incy, buffer, 1);
    Y = buffer;
    incY = 1;
  }
  if (copies && incx != 1) {
    R* xc = buffer;
    if (Y == buffer) {
      const auto at = reinterpret_cast<std::uintptr_t>(buffer + len_y * comp);
      xc = reinterpret_cast<R*>((at + 4095) & ~std::uintptr_t(4095));
    }
    (current_table()->*l2_kernels<Pr>::copy)(len_x, x, incx, xc, 1);
    X = xc;
    incX = 1;
  }
  const l2_int cols = n < m + ku ? n : m + ku;
  for (l2_int j = 0; j < cols; ++j) {
    const auto c = ops::band_column(m, ku, kl, j);
    const R* col = a + (j * lda + c.first) * comp;
    if constexpr (!ops::row_form) {
      const auto s = ops::scalar(alpha, X + j * incX * comp);
      ops::axpy(c.len, s.re, s.im, col, Y + c.row * incY * comp, incY);
    } else {
      const auto r = ops::dot(c.len, col, X + c.row * incX * comp, incX);
      R* yj = Y + j * incY * comp;
      if constexpr (Pr::is_complex) {
        const auto p = l2_mul(alpha[0], alpha[1], r.re, r.im);
        yj[0] = p.re + yj[0];
        yj[1] = p.im + yj[1];
      } else {
        yj[0] = r.re * alpha[0] + yj[0];
      }
    }
  }
  if (Y != y) (current_table()->*l2_kernels<Pr>::copy)(len_y, Y, 1, y, incy);
  return 0;
}

// The threaded band product: the buffer layout and its fit.
template <class Pr> struct gbmv_thread_layout {
  // Reals from `buffer` to part 0's scratch, after P partial vectors.
  static l2_int scratch_at(int parts, l2_int len) {
    return parts * (((len + 255) & ~l2_int(255)) + 16) * Pr::comp;
  }
};

// Whether `parts` parts fit: the partial vectors and part 0's copy of x in
// the caller's buffer of `bytes`, and every other part's copy of x in its
// worker's area (at least `worker_bytes`).
template <class Pr>
inline bool gbmv_thread_fits(bool row_form, int parts, l2_int m, l2_int n,
                             l2_int incx, l2_int bytes, l2_int worker_bytes) {
  const l2_int e = elem_bytes<Pr>;
  const l2_int len = row_form ? n : m;
  const l2_int x_copy = row_form && incx != 1 ? m * e : 0;
  const l2_int at =
      gbmv_thread_layout<Pr>::scratch_at(parts, len) * l2_int(sizeof(
                                                         typename Pr::real));
  return at + x_copy <= bytes && x_copy <= worker_bytes;
}

template <class Pr, int Code> struct gbmv_thread {
  using ops = gbmv_ops<Pr, Code>;
  using R = typename Pr::real;
  static constexpr int comp = Pr::comp;

  // One part: columns [j0, j1) into its partial vector, without alpha.
  static int worker(driver_args* args, index_range*, index_range* range_n,
                    void*, void* pack_b, l2_int part_index) {
    const l2_int m = args->m, n = args->n, lda = args->lda;
    const l2_int incx = args->ldb, ku = args->ldc, kl = args->ldd;
    const R* a = static_cast<const R*>(args->a);
    const R* x = static_cast<const R*>(args->b);
    const l2_int len = ops::row_form ? n : m;
    R* yp = static_cast<R*>(args->c) + part_index * len * comp;
    l2_int j0 = 0, j1 = n;
    if (range_n != nullptr) {
      j0 = range_n->begin;
      j1 = range_n->end;
    }
    if (j1 > m + ku) j1 = m + ku;
    l2_int incX = incx;
    if (ops::row_form && incx != 1) {
      (current_table()->*l2_kernels<Pr>::copy)(m, x, incx, static_cast<R*>(pack_b),
                                       1);
      x = static_cast<const R*>(pack_b);
      incX = 1;
    }
    l2_clear<Pr>(len, yp);
    for (l2_int j = j0; j < j1; ++j) {
      const auto c = ops::band_column(m, ku, kl, j);
      const R* col = a + (j * lda + c.first) * comp;
      if constexpr (!ops::row_form) {
        const R* xj = x + j * incX * comp;
        if constexpr (Pr::is_complex)
          ops::axpy(c.len, xj[0], ops::conj_x ? -xj[1] : xj[1], col,
                    yp + c.row * comp, 1);
        else
          ops::axpy(c.len, xj[0], R(0), col, yp + c.row, 1);
      } else {
        const auto r = ops::dot(c.len, col, x + c.row * incX * comp, incX);
        yp[j * comp] += r.re;
        if constexpr (Pr::is_complex) yp[j * comp + 1] += r.im;
      }
    }
    return 0;
  }

  static int run(l2_int m, l2_int n, l2_int ku, l2_int kl, const R* alpha,
                 const R* a, l2_int lda, const R* x, l2_int incx, R* y,
                 l2_int incy, R* buffer, int num_threads) {
    if (m <= 0 || n <= 0) return 0;
    const int threads = level2_parts_cap(num_threads);
    driver_args args{};
    args.a = const_cast<R*>(a);
    args.b = const_cast<R*>(x);
    args.c = buffer;
    args.m = m;
    args.n = n;
    args.lda = lda;
    args.ldb = incx;
    args.ldc = ku;
    args.ldd = kl;
    level2_job job;
    const int parts = level2_even_split(n, threads, job.bounds);
    const l2_int len = ops::row_form ? n : m;
    job.run(parts, &worker, &args, false, Pr::mode,
            buffer + gbmv_thread_layout<Pr>::scratch_at(parts, len));
    for (int k = 1; k < parts; ++k)
      l2_axpy<Pr>(len, R(1), R(0), buffer + k * len * comp, 1, buffer, 1);
    l2_axpy<Pr>(len, alpha[0], Pr::is_complex ? alpha[Pr::comp - 1] : R(0),
                buffer, 1, y, incy);
    return 0;
  }
};

}  // namespace tesmira
