// The triangular Level-2 drivers: x := op(A) x and the solve op(A) x = b for
// a triangle in full, packed or band storage, serial, and the threaded
// products. One template per storage; the variant is <precision, op, upper,
// unit> with op 0..3 = N (A), T (A^T), R (conj(A)), C (A^H).
//
// Every slot is reached through the current table and read again at each
// call: copy, axpy/axpyc (column updates), dot/dotu/dotc (column sums) and,
// for full storage, the gemv slot of the op (the blocks beside the diagonal
// blocks of `level2_block` columns).
//
// Vectors come with element 0 at the pointer, also for a negative increment.
// A strided x is gathered into the start of `buffer` and scattered back at
// the end, so every slot runs with unit increments; with incx = 1 the work
// is done in place.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"
#include "driver/level2/sym_common.h"

namespace tesmira::level2 {

template <class Pr, int Op, bool Upper, bool Unit> struct tri {
  using V = vec<Pr>;
  using R = typename Pr::real;
  using S = typename V::scalar;
  static constexpr i64 cs = Pr::comp;
  static constexpr bool conj = Op >= 2;
  static constexpr bool trans = (Op & 1) != 0;

  static R* at(R* p, i64 i) { return p + i * cs; }
  static const R* at(const R* p, i64 i) { return p + i * cs; }
  // Element (i, j) of a column-major array with leading dimension ld.
  static const R* el(const R* a, i64 i, i64 j, i64 ld) {
    return a + (i + j * ld) * cs;
  }

  static S neg(S v) {
    if constexpr (Pr::is_complex)
      return {-v.re, -v.im};
    else
      return -v;
  }
  static void store(R* p, S v) {
    if constexpr (Pr::is_complex) {
      p[0] = v.re;
      p[1] = v.im;
    } else {
      p[0] = v;
    }
  }
  // The diagonal element as op uses it (conjugated for R and C).
  static S diag(const R* d) {
    if constexpr (Pr::is_complex)
      return {d[0], conj ? -d[1] : d[1]};
    else
      return d[0];
  }
  // w := d w (product diagonal step).
  static S times_diag(const R* d, S w) { return V::mul(diag(d), w); }
  // w := w / d (solve diagonal step): one division for real data; for
  // complex data the reciprocal of d (of conj(d) for R and C) by the ratio
  // method, then the product.
  static S over_diag(const R* d, S w) {
    if constexpr (Pr::is_complex) {
      const R ar = d[0], ai = d[1];
      R pr, pi;
      if (__builtin_fabs(ar) >= __builtin_fabs(ai)) {
        const R r = ai / ar;
        const R q = (r * r + R(1)) * ar;
        pr = R(1) / q;
        pi = conj ? r * pr : -(r * pr);
      } else {
        const R r = ar / ai;
        const R q = (r * r + R(1)) * ai;
        const R t = R(1) / q;
        pr = r * t;
        pi = conj ? t : -t;
      }
      return {pr * w.re - pi * w.im, pr * w.im + pi * w.re};
    } else {
      return w / d[0];
    }
  }

  // y += s * col (R, C: s * conj(col)) over n elements, unit increments.
  static void axpy(i64 n, S s, const R* col, R* y) {
    V::template axpy<conj>(n, s, col, 1, y, 1);
  }
  // sum of col_i y_i (C: conj(col_i) y_i).
  static S dot(i64 n, const R* col, const R* y) {
    return V::template dot<conj>(n, col, 1, y, 1);
  }
  // y += alpha op(A) x for the m x n block at a (alpha +1 or -1).
  static void gemv(i64 m, i64 n, R alpha, const R* a, i64 lda, const R* x,
                   R* y, R* scratch) {
    const auto slot = current_table()->*l2_kernels<Pr>::gemv[Op];
    if constexpr (Pr::is_complex)
      slot(m, n, 0, alpha, R(0), a, lda, x, 1, y, 1, scratch);
    else
      slot(m, n, 0, alpha, a, lda, x, 1, y, 1, scratch);
  }
  static i64 block() {
    const i64 b = current_table()->level2_block;
    return b < 1 ? 1 : b;
  }

  // The work vector: x itself with incx = 1, else the gathered copy at the
  // start of buffer; *scratch is the gemv scratch behind it, on an
  // `align`-byte boundary.
  static R* gather(i64 n, R* x, i64 incx, R* buffer, R** scratch,
                   std::uintptr_t align) {
    if (incx == 1) {
      if (scratch) *scratch = buffer;
      return x;
    }
    V::copy(n, x, incx, buffer, 1);
    if (scratch) {
      const auto end = reinterpret_cast<std::uintptr_t>(at(buffer, n));
      *scratch = reinterpret_cast<R*>((end + align - 1) & ~(align - 1));
    }
    return buffer;
  }
  static void scatter(i64 n, R* x, i64 incx, const R* buffer) {
    if (incx != 1) V::copy(n, buffer, 1, x, incx);
  }

  // ---- full storage ----
  // Blocked: the blocks beside each diagonal block of `bs` columns in one
  // gemv, the diagonal block the same way with blocks of `small` columns,
  // and a triangle of at most `small` columns column by column in the
  // driver's own loops (the slots' call costs would outweigh their work on
  // stretches that short: the triangles of 64-column blocks through one
  // axpy or dot call a column took about half the time of dtrmv at n =
  // 256).
  static constexpr i64 small = 16;
  static void trmv_on(i64 n, const R* a, i64 lda, R* w, R* scratch, i64 bs) {
    if (!trans && Upper) {  // forward, rectangle above first
      for (i64 s = 0; s < n;) {
        const i64 b = bs < n - s ? bs : n - s;
        if (s > 0) gemv(s, b, R(1), el(a, 0, s, lda), lda, at(w, s), w, scratch);
        diag_block<false>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        s += b;
      }
    } else if (!trans) {  // lower, backward, rectangle below first
      for (i64 e = n; e > 0;) {
        const i64 b = bs < e ? bs : e;
        if (e < n)
          gemv(n - e, b, R(1), el(a, e, e - b, lda), lda, at(w, e - b), at(w, e),
               scratch);
        diag_block<false>(b, el(a, e - b, e - b, lda), lda, at(w, e - b), scratch, bs);
        e -= b;
      }
    } else if (Upper) {  // transposed upper: backward, rectangle above after
      for (i64 e = n; e > 0;) {
        const i64 b = bs < e ? bs : e;
        const i64 s = e - b;
        diag_block<false>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        if (s > 0) gemv(s, b, R(1), el(a, 0, s, lda), lda, w, at(w, s), scratch);
        e = s;
      }
    } else {  // transposed lower: forward, rectangle below after
      for (i64 s = 0; s < n;) {
        const i64 b = bs < n - s ? bs : n - s;
        diag_block<false>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        if (n - s > b)
          gemv(n - s - b, b, R(1), el(a, s + b, s, lda), lda, at(w, s + b), at(w, s),
               scratch);
        s += b;
      }
    }
  }
  static int trmv(i64 n, const R* a, i64 lda, R* x, i64 incx, R* buffer) {
    if (n <= 0) return 0;
    R* scratch;
    const std::uintptr_t align = Pr::is_complex ? 16 : 4096;
    R* w = gather(n, x, incx, buffer, &scratch, align);
    trmv_on(n, a, lda, w, scratch, block());
    scatter(n, x, incx, w);
    return 0;
  }

  // Solve, blocked: each solved block updates the rest of the vector in one
  // gemv (N, R), or each block first receives what is already solved (T, C).
  static void trsv_on(i64 n, const R* a, i64 lda, R* w, R* scratch, i64 bs) {
    if (!trans && Upper) {  // backward
      for (i64 e = n; e > 0;) {
        const i64 b = bs < e ? bs : e;
        const i64 s = e - b;
        diag_block<true>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        if (s > 0) gemv(s, b, R(-1), el(a, 0, s, lda), lda, at(w, s), w, scratch);
        e = s;
      }
    } else if (!trans) {  // lower, forward
      for (i64 s = 0; s < n;) {
        const i64 b = bs < n - s ? bs : n - s;
        diag_block<true>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        if (n - s > b)
          gemv(n - s - b, b, R(-1), el(a, s + b, s, lda), lda, at(w, s), at(w, s + b),
               scratch);
        s += b;
      }
    } else if (Upper) {  // transposed upper: forward
      for (i64 s = 0; s < n;) {
        const i64 b = bs < n - s ? bs : n - s;
        if (s > 0) gemv(s, b, R(-1), el(a, 0, s, lda), lda, w, at(w, s), scratch);
        diag_block<true>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        s += b;
      }
    } else {  // transposed lower: backward
      for (i64 e = n; e > 0;) {
        const i64 b = bs < e ? bs : e;
        const i64 s = e - b;
        if (e < n)
          gemv(n - e, b, R(-1), el(a, e, s, lda), lda, at(w, e), at(w, s), scratch);
        diag_block<true>(b, el(a, s, s, lda), lda, at(w, s), scratch, bs);
        e = s;
      }
    }
  }
  static int trsv(i64 n, const R* a, i64 lda, R* x, i64 incx, R* buffer) {
    if (n <= 0) return 0;
    R* scratch;
    R* w = gather(n, x, incx, buffer, &scratch, 4096);
    trsv_on(n, a, lda, w, scratch, block());
    scatter(n, x, incx, w);
    return 0;
  }

  // The b x b triangle at d (a diagonal block of the full array) on w:
  // blocked again at `small` while the blocks were wider, else column by
  // column in the driver's loops.
  template <bool Solve>
  static void diag_block(i64 b, const R* d, i64 lda, R* w, R* scratch, i64 bs) {
    if (bs > small && b > small) {
      if (Solve)
        trsv_on(b, d, lda, w, scratch, small);
      else
        trmv_on(b, d, lda, w, scratch, small);
      return;
    }
    if constexpr (!Pr::is_complex) {
      if (b == small) {
        triangle_in_registers<Solve>(d, lda, w);
        return;
      }
    }
    auto col = [&](i64 j) -> column {
      if (Upper) return {el(d, 0, j, lda), j, 0, el(d, j, j, lda)};
      return {el(d, j + 1, j, lda), b - 1 - j, j + 1, el(d, j, j, lda)};
    };
    if (Solve)
      solve_walk<true>(b, w, col);
    else
      product_walk<true>(b, w, col);
  }

  // A real triangle of `small` columns with the work elements in locals:
  // the operations of product_walk / solve_walk on the short stretches, in
  // the same order (every element's sum over the columns in the walk's
  // order, each term a rounded product and a rounded sum), with the loops
  // unrolled at compile-time bounds so the elements stay in registers.
  // Through memory, each column's stretch read the elements the column
  // before had just stored: a chain of store, reload and add per column,
  // about a quarter of dtrmv at n = 256.
  template <bool Solve>
  static void triangle_in_registers(const R* d, i64 lda, R* w) {
    constexpr int B = small;
    if constexpr (!Solve && !trans && std::is_same_v<R, double>) {
      product_pairs(d, lda, w);
      return;
    }
    R v[B], in[B];
#pragma GCC unroll 16
    for (int i = 0; i < B; ++i) v[i] = in[i] = w[i];
    const bool forward = Solve ? Upper == trans : Upper != trans;
    // Rows of column j's stored part off the diagonal.
    auto below = [](int i, int j) { return Upper ? i < j : i > j; };
#pragma GCC unroll 16
    for (int t = 0; t < B; ++t) {
      const int j = forward ? t : B - 1 - t;
      const R* c = d + j * lda;
      if (!trans) {
        // The column's multiplier: its input (product) or its solution. A
        // solve subtracts the product, v - s*c, the same value as the walk's
        // v + (-s)*c (negation is exact) without the negation in the chain
        // from one column's division to the next.
        if (Solve) {
          if (!Unit) v[j] = v[j] / c[j];
          const R s = v[j];
#pragma GCC unroll 16
          for (int i = 0; i < B; ++i)
            if (below(i, j)) v[i] = v[i] - s * c[i];
        } else {
          const R s = in[j];
#pragma GCC unroll 16
          for (int i = 0; i < B; ++i)
            if (below(i, j)) v[i] = v[i] + s * c[i];
          if (!Unit) v[j] = c[j] * in[j];
        }
      } else {
        // The column's sum over the unchanged (product) or solved elements.
        R acc{};
#pragma GCC unroll 16
        for (int i = 0; i < B; ++i)
          if (below(i, j)) acc = acc + c[i] * (Solve ? v[i] : in[i]);
        if (Solve) {
          v[j] = v[j] - acc;
          if (!Unit) v[j] = v[j] / c[j];
        } else {
          const R own = Unit ? in[j] : c[j] * in[j];
          v[j] = (Upper ? j > 0 : j < B - 1) ? acc + own : own;
        }
      }
    }
#pragma GCC unroll 16
    for (int i = 0; i < B; ++i) w[i] = v[i];
  }

  // The double product's triangle (op A) on pairs of rows in two-lane
  // vectors: each column's multiple added to the rows it reaches, then the
  // diagonal step, the same rounded product and rounded sum per element as
  // triangle_in_registers, so the same bits, with half the instructions (the
  // driver is built for the baseline set, whose sixteen registers held the
  // sixteen elements and their inputs with loads of each from memory again;
  // the triangles took a fifth of dtrmv at n = 256). A column's elements
  // outside the stored triangle are not read: a pair that the stretch
  // covers in one lane takes that lane alone.
  static void product_pairs(const double* d, i64 lda, double* w) {
    constexpr int B = small, P = small / 2;
    __m128d v[P];
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) v[p] = _mm_loadu_pd(w + 2 * p);
    // The diagonal step of row j: A(j, j) times its input, in lane j mod 2.
    auto diagonal = [&](int j, const double* c) __attribute__((always_inline)) {
      if (Unit) return;
      const __m128d e = _mm_set_sd(c[j] * w[j]);
      v[j / 2] = (j & 1) ? _mm_unpacklo_pd(v[j / 2], e) : _mm_move_sd(v[j / 2], e);
    };
#pragma GCC unroll 16
    for (int t = 0; t < B; ++t) {
      const int j = Upper ? t : B - 1 - t;
      const double* c = d + j * lda;
      const __m128d s = _mm_set1_pd(w[j]);
      if (Upper) {  // rows 0..j-1: whole pairs, then row j-1 alone for odd j
#pragma GCC unroll 8
        for (int p = 0; p < j / 2; ++p)
          v[p] = _mm_add_pd(v[p], _mm_mul_pd(s, _mm_loadu_pd(c + 2 * p)));
        if (j & 1) v[j / 2] = _mm_add_sd(v[j / 2], _mm_mul_sd(s, _mm_load_sd(c + j - 1)));
      } else {  // rows j+1..B-1: row j+1 alone for even j, then whole pairs
        if ((j & 1) == 0) {
          const __m128d u = _mm_add_pd(
              v[j / 2], _mm_mul_pd(s, _mm_loadh_pd(_mm_setzero_pd(), c + j + 1)));
          v[j / 2] = _mm_shuffle_pd(v[j / 2], u, 2);
        }
#pragma GCC unroll 8
        for (int p = j / 2 + 1; p < P; ++p)
          v[p] = _mm_add_pd(v[p], _mm_mul_pd(s, _mm_loadu_pd(c + 2 * p)));
      }
      diagonal(j, c);
    }
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) _mm_storeu_pd(w + 2 * p, v[p]);
  }

  // axpy and dot of a short stretch in the driver's own loop.
  static void axpy_short(i64 n, S s, const R* col, R* y) {
    for (i64 i = 0; i < n; ++i)
      store(at(y, i), V::add(V::load(at(y, i)), V::mul(s, diag(at(col, i)))));
  }
  static S dot_short(i64 n, const R* col, const R* y) {
    S acc{};
    for (i64 i = 0; i < n; ++i) acc = V::add(acc, V::mul(diag(at(col, i)), V::load(at(y, i))));
    return acc;
  }

  static S sub(S a, S b) {
    if constexpr (Pr::is_complex)
      return {a.re - b.re, a.im - b.im};
    else
      return a - b;
  }

  // ---- packed and band storage: one column step per index ----
  // Column j of a packed triangle of order n: where its stored part starts
  // and where its diagonal is.
  static const R* packed_column(const R* ap, i64 n, i64 j) {
    return Upper ? at(ap, j * (j + 1) / 2) : at(ap, j * n - j * (j - 1) / 2);
  }
  // The off-diagonal part of column j as (pointer, length, first row) and
  // its diagonal element, for packed (ld < 0) or band storage.
  struct column {
    const R* off;
    i64 len;
    i64 first;
    const R* diag;
  };
  static column packed_col(const R* ap, i64 n, i64 j) {
    const R* c = packed_column(ap, n, j);
    if (Upper) return {c, j, 0, at(c, j)};
    return {at(c, 1), n - 1 - j, j + 1, c};
  }
  static column band_col(const R* a, i64 n, i64 k, i64 lda, i64 j) {
    const R* c = a + j * lda * cs;
    if (Upper) {
      const i64 len = j < k ? j : k;
      return {at(c, k - len), len, j - len, at(c, k)};
    }
    const i64 len = n - 1 - j < k ? n - 1 - j : k;
    return {at(c, 1), len, j + 1, c};
  }

  // Product over columns (Col gives column j): N walks so that the column's
  // multiplier still holds its input value, T so that the sum reads only
  // unchanged elements.
  // Short: the stretches through the driver's own loops, not the slots.
  template <bool Short = false, class Col> static void product_walk(i64 n, R* w, Col col) {
    const bool forward = Upper != trans;
    for (i64 t = 0; t < n; ++t) {
      const i64 j = forward ? t : n - 1 - t;
      const column c = col(j);
      S v = V::load(at(w, j));
      if (!trans) {
        if (c.len > 0) Short ? axpy_short(c.len, v, c.off, at(w, c.first))
                            : axpy(c.len, v, c.off, at(w, c.first));
        if (!Unit) store(at(w, j), times_diag(c.diag, v));
      } else {
        if (!Unit) v = times_diag(c.diag, v);
        if (c.len > 0)
          v = V::add(Short ? dot_short(c.len, c.off, at(w, c.first))
                           : dot(c.len, c.off, at(w, c.first)),
                     v);
        store(at(w, j), v);
      }
    }
  }
  // Solve over columns, in the order that makes every multiplier and every
  // element a sum reads already solved.
  template <bool Short = false, class Col> static void solve_walk(i64 n, R* w, Col col) {
    const bool forward = Upper == trans;
    for (i64 t = 0; t < n; ++t) {
      const i64 j = forward ? t : n - 1 - t;
      const column c = col(j);
      if (!trans) {
        S v = V::load(at(w, j));
        if (!Unit) v = over_diag(c.diag, v);
        store(at(w, j), v);
        if (c.len > 0) Short ? axpy_short(c.len, neg(v), c.off, at(w, c.first))
                            : axpy(c.len, neg(v), c.off, at(w, c.first));
      } else {
        S v = V::load(at(w, j));
        if (c.len > 0)
          v = sub(v, Short ? dot_short(c.len, c.off, at(w, c.first))
                           : dot(c.len, c.off, at(w, c.first)));
        if (!Unit) v = over_diag(c.diag, v);
        store(at(w, j), v);
      }
    }
  }

  // The packed and band drivers: gather, one walk, scatter.
  template <bool Solve, class Col>
  static int columns(i64 n, R* x, i64 incx, R* buffer, Col col) {
    if (n <= 0) return 0;
    R* w = gather(n, x, incx, buffer, nullptr, 1);
    if (Solve)
      solve_walk(n, w, col);
    else
      product_walk(n, w, col);
    scatter(n, x, incx, w);
    return 0;
  }
  static int tpmv(i64 n, const R* ap, R* x, i64 incx, R* buffer) {
    return columns<false>(n, x, incx, buffer, [&](i64 j) { return packed_col(ap, n, j); });
  }
  static int tpsv(i64 n, const R* ap, R* x, i64 incx, R* buffer) {
    return columns<true>(n, x, incx, buffer, [&](i64 j) { return packed_col(ap, n, j); });
  }
  static int tbmv(i64 n, i64 k, const R* a, i64 lda, R* x, i64 incx, R* buffer) {
    return columns<false>(n, x, incx, buffer,
                          [&](i64 j) { return band_col(a, n, k, lda, j); });
  }
  static int tbsv(i64 n, i64 k, const R* a, i64 lda, R* x, i64 incx, R* buffer) {
    return columns<true>(n, x, incx, buffer,
                         [&](i64 j) { return band_col(a, n, k, lda, j); });
  }
};

// The threaded products. The index range is cut so that every part holds
// about the same number of stored elements (equal-area cut; a narrow band,
// n >= 2k, the even cut); part 0 runs on the calling thread. For N and R a
// part is a range of columns whose contributions to every row go into a
// slice of its own of `buffer` (slice p at element p n), summed into slice 0
// in part order afterwards; for T and C a part is a range of result rows,
// written straight into the result vector at the start of `buffer`. The
// result is copied into x last, after every part has finished, so every
// part reads x as the caller passed it.
template <class Pr, int Op, bool Upper, bool Unit>
struct tri_thread : tri<Pr, Op, Upper, Unit> {
  using T = tri<Pr, Op, Upper, Unit>;
  using typename T::R;
  using typename T::S;
  using typename T::V;
  using typename T::column;
  using T::at;
  using T::el;
  using T::cs;
  using T::trans;
  enum storage { full, packed, band };

  // Elements of the buffer before part 0's work area.
  static i64 area_offset(i64 n, int parts) {
    return i64(parts) * (((n + 255) & ~i64(255)) + 16);
  }
  // Bytes of a part's work area: its copy of x and, for full storage, the
  // gemv scratch (a row and a column block of the gemv kernels' blocking).
  static i64 area_bytes(i64 n) {
    return (n * cs + 8) * i64(sizeof(R)) + 65536;
  }

  // The part's copy of x at x's own indices [lo, hi), or x itself.
  static const R* part_x(driver_args* args, i64 lo, i64 hi, R* area, R** scratch) {
    R* x = static_cast<R*>(args->b);
    const i64 incx = args->ldb;
    const i64 n = args->m;
    if (incx == 1) {
      *scratch = area;
      return x;
    }
    if (hi > lo) V::copy(hi - lo, at(x, lo * incx), incx, at(area, lo), 1);
    const auto end = reinterpret_cast<std::uintptr_t>(at(area, n));
    *scratch = reinterpret_cast<R*>((end + 31) & ~std::uintptr_t(31));
    return area;
  }

  template <storage St>
  static int worker(driver_args* args, index_range* range_m, index_range* range_n,
                    void*, void* pack_b, std::int64_t) {
    const i64 n = args->m;
    const index_range r = part_range(range_m, n);
    const i64 from = r.begin, to = r.end;
    R* y = static_cast<R*>(args->c);
    if (!trans && range_n) y = at(y, *reinterpret_cast<i64*>(range_n));
    // The rows a part reads of x and writes of y.
    const i64 k = args->k;
    i64 x_lo = Upper ? 0 : from, x_hi = Upper ? to : n;
    i64 y_lo = trans ? from : x_lo, y_hi = trans ? to : x_hi;
    if (St == band) {
      x_lo = Upper ? (from > k ? from - k : 0) : from;
      x_hi = Upper ? to : (to + k < n ? to + k : n);
      // Band parts may be cut from the start whatever the triangle, so
      // slice 0 is cleared whole to receive the other slices.
      if (!trans) y_lo = 0, y_hi = n;
    }
    R* scratch;
    const R* x = part_x(args, x_lo, x_hi, static_cast<R*>(pack_b), &scratch);
    if (y_hi > y_lo) V::zero(y_hi - y_lo, at(y, y_lo));
    if (from >= to) return 0;
    const R* a = static_cast<const R*>(args->a);
    if constexpr (St == full)
      full_part(n, a, args->lda, x, y, from, to, scratch);
    else
      for (i64 j = from; j < to; ++j) {
        const column c = St == packed ? T::packed_col(a, n, j)
                                      : T::band_col(a, n, k, args->lda, j);
        column_step(j, c, x, y);
      }
    return 0;
  }

  // Column j's share: N, R add x_j times the column into y and the diagonal
  // term into y_j; T, C set y_j to the column's sum with x plus the
  // diagonal term.
  static void column_step(i64 j, const column& c, const R* x, R* y) {
    const S xj = V::load(at(x, j));
    const S t = Unit ? xj : T::times_diag(c.diag, xj);
    if (!trans) {
      if (c.len > 0) T::axpy(c.len, xj, c.off, at(y, c.first));
      T::store(at(y, j), V::add(t, V::load(at(y, j))));
    } else {
      S v = V::add(t, V::load(at(y, j)));
      if (c.len > 0) v = V::add(T::dot(c.len, c.off, at(x, c.first)), v);
      T::store(at(y, j), v);
    }
  }

  // A part of the full-storage product in blocks of `level2_block`: the
  // rectangle beside each block in one gemv, the block's triangle column by
  // column.
  static void full_part(i64 n, const R* a, i64 lda, const R* x, R* y, i64 from,
                        i64 to, R* scratch) {
    for (i64 is = from; is < to;) {
      const i64 bw = T::block() < to - is ? T::block() : to - is;
      const i64 ie = is + bw;
      if (!trans && Upper && is > 0)
        T::gemv(is, bw, R(1), el(a, 0, is, lda), lda, at(x, is), y, scratch);
      if (trans && Upper && is > 0)
        T::gemv(is, bw, R(1), el(a, 0, is, lda), lda, x, at(y, is), scratch);
      for (i64 j = is; j < ie; ++j) {
        const column c = Upper ? column{el(a, is, j, lda), j - is, is, el(a, j, j, lda)}
                               : column{el(a, j + 1, j, lda), ie - j - 1, j + 1,
                                        el(a, j, j, lda)};
        column_step(j, c, x, y);
      }
      if (!trans && !Upper && ie < n)
        T::gemv(n - ie, bw, R(1), el(a, ie, is, lda), lda, at(x, is), at(y, ie),
                scratch);
      if (trans && !Upper && ie < n)
        T::gemv(n - ie, bw, R(1), el(a, ie, is, lda), lda, at(x, ie), at(y, is),
                scratch);
      is = ie;
    }
  }

  template <storage St>
  static int run(i64 n, i64 k, const R* a, i64 lda, R* x, i64 incx, R* buffer,
                 int threads) {
    if (n <= 0) return 0;
    int t = clamp_threads(threads);
    // Every part's work area must fit a worker's own buffer, and the slices
    // with part 0's area the caller's buffer.
    if (area_bytes(n) > level2_worker_bytes<Pr>(current_table())) t = 1;
    while (t > 1 && (area_offset(n, t) * i64(sizeof(R)) * cs + area_bytes(n)) >
                        i64(pool_buffer_size))
      --t;
    const cut c = (St == band && n >= 2 * k) ? even_cut(n, t) : equal_area_cut(n, t);
    driver_args args{};
    args.a = const_cast<R*>(a);
    args.b = x;
    args.c = buffer;
    args.m = n;
    args.k = k;
    args.lda = lda;
    args.ldb = incx;
    job j;
    j.fill(c.parts, &worker<St>, &args, Pr::mode, !trans);
    j.place(c, n, Upper && !(St == band && n >= 2 * k));
    for (int p = 0; p < c.parts; ++p) j.offset[p] = trans ? 0 : p * n;
    j.run(c.parts, at(buffer, area_offset(n, c.parts)));
    if (!trans)
      for (int p = 1; p < c.parts; ++p) {
        // The rows part p can have written.
        i64 lo = Upper ? 0 : j.range[p].begin, hi = Upper ? j.range[p].end : n;
        if (St == band) {
          lo = Upper ? (j.range[p].begin > k ? j.range[p].begin - k : 0) : lo;
          hi = Upper ? hi : (j.range[p].end + k < n ? j.range[p].end + k : n);
        }
        if (hi > lo) V::axpy(hi - lo, V::one(), at(buffer, p * n + lo), 1, at(buffer, lo), 1);
      }
    V::copy(n, buffer, 1, x, incx);
    return 0;
  }

  static int trmv(i64 n, const R* a, i64 lda, R* x, i64 incx, R* buffer, int threads) {
    return run<full>(n, 0, a, lda, x, incx, buffer, threads);
  }
  static int tpmv(i64 n, const R* ap, R* x, i64 incx, R* buffer, int threads) {
    return run<packed>(n, 0, ap, 0, x, incx, buffer, threads);
  }
  static int tbmv(i64 n, i64 k, const R* a, i64 lda, R* x, i64 incx, R* buffer,
                  int threads) {
    return run<band>(n, k, a, lda, x, incx, buffer, threads);
  }
};

}  // namespace tesmira::level2
