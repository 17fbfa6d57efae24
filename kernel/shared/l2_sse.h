// Real Level-2 kernels of both precisions on 128-bit vectors, every product
// rounded before it is added, over a 128-bit backend V of W lanes (two rows,
// or two columns, a register for double, four for float; the lane results
// are those of the scalar order written here). O gives the order of a
// precision: O::block, the rows of a block, and O::eight, whether gemv_n takes
// contiguous x eight columns at a time and gemv_t sums four-column groups
// in vectors (single) rather than four rows a step (double).
//
// gemv_n, y += alpha*A*x: rows in blocks (O::block rows while whole ones
// fit, then the rest down to a multiple of 4), accumulated in y (incy 1) or
// in the cleared buffer then added to y; per block, with contiguous x and
// O::eight, the columns eight at a time, e = ((a0 x0 + a2 x2) + a4 x4) +
// a6 x6 and o = ((a1 x1 + a3 x3) + a5 x5) + a7 x7 from +0.0, acc = acc +
// alpha*(e + o), then four columns if n mod 8 >= 4; otherwise the columns
// four at a time; four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) + a3 x3,
// acc = t*alpha + acc; with contiguous x then a pair, acc = (acc +
// a0 (x0 alpha)) + a1 (x1 alpha), and a single column, acc = acc +
// a0 (x0 alpha); with strided x the last n mod 4 columns singly. The last
// m mod 4 rows: a sum per row from 0.0 in column order (or, for a matrix of
// those rows alone with contiguous x, in groups of four: (s + (p0 + p1)) +
// (p2 + p3), one row s + (((p0 + p1) + p2) + p3)), y = s*alpha + y.
//
// gemv_t, y += alpha*A^T*x: the same row blocks (x copied to the buffer
// when incx != 1); per block the column sums of four-column groups go to
// the buffer after the x copy, at most O::block at a time, then
// y = s*alpha + y: with O::eight W-lane sums (lane l the rows l mod W in
// order), (l0 + l1) + (l2 + l3); otherwise s = s + (((a0 x0 + a1 x1) +
// a2 x2) + a3 x3) a group of four rows. A pair of columns as W-lane sums
// the same way; a single column as two W-lane sums P (the first W rows of
// each 2W, and a head of W rows when the block's rows are an odd number of
// W) and Q (the second W), the lane sum of P + Q. The last m mod 4 rows:
// c_r = alpha*x_r, y_j = ((a0j c0 + a1j c1) + a2j c2) + y_j.
//
// symv_U and symv_L: as their comments below say (W-lane column sums
// reduced by neighbours first).
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace l2_sse {

using i64 = std::int64_t;

// The row blocks of both gemv kernels: f(r0, nb) for each.
template <i64 B, class F>
inline void row_blocks(i64 m, F&& f) {
  const i64 m3 = m & 3;
  i64 c = m & ~i64(3), r0 = 0;
  for (;;) {
    c -= B;
    const i64 nb = c >= 0 ? B : (m & (B - 1)) - m3;
    if (nb <= 0) break;
    f(r0, nb);
    r0 += nb;
    if (c < 0) break;
  }
}

// The two orders: double, and single.
struct order_d {
  static constexpr i64 block = 2048;
  static constexpr bool eight = false;
};
struct order_s {
  static constexpr i64 block = 4096;
  static constexpr bool eight = true;
};

template <class V, class O>
struct real {
  using T = typename V::elem;
  using R = typename V::reg;
  static constexpr int W = V::width;
  static constexpr i64 B = O::block;

  // The lane sum, neighbours first.
  static T lanes(R v) {
    const auto l = V::spill(v);
    if constexpr (W == 2)
      return l.t[0] + l.t[1];
    else
      return (l.t[0] + l.t[1]) + (l.t[2] + l.t[3]);
  }

  // ---- gemv_n ----
  static void n_4x4(i64 nb, const T* const* ap, const T* xv, T* acc, T alpha) {
    const R x0 = V::set1(xv[0]), x1 = V::set1(xv[1]), x2 = V::set1(xv[2]), x3 = V::set1(xv[3]);
    const R va = V::set1(alpha);
    for (i64 i = 0; i < nb; i += W) {
      R t = V::add(V::zero(), V::mul(V::loadu(ap[0] + i), x0));
      t = V::add(t, V::mul(V::loadu(ap[1] + i), x1));
      t = V::add(t, V::mul(V::loadu(ap[2] + i), x2));
      t = V::add(t, V::mul(V::loadu(ap[3] + i), x3));
      V::storeu(acc + i, V::add(V::mul(t, va), V::loadu(acc + i)));
    }
  }
  static void n_4x2(i64 nb, const T* a0, const T* a1, const T* xv, T* acc, T alpha) {
    const R c0 = V::set1(xv[0] * alpha), c1 = V::set1(xv[1] * alpha);
    for (i64 i = 0; i < nb; i += W) {
      const R t = V::add(V::loadu(acc + i), V::mul(V::loadu(a0 + i), c0));
      V::storeu(acc + i, V::add(t, V::mul(V::loadu(a1 + i), c1)));
    }
  }
  static void n_4x1(i64 nb, const T* a0, T x0, T* acc, T alpha) {
    const R c = V::set1(x0 * alpha);
    for (i64 i = 0; i < nb; i += W)
      V::storeu(acc + i, V::add(V::loadu(acc + i), V::mul(V::loadu(a0 + i), c)));
  }
  // Eight columns (ap[0..3] and the four after them): even and odd columns
  // apart from +0.0, acc = acc + alpha*(e + o).
  static void n_4x8(i64 nb, const T* const* ap, i64 lda, const T* xv, T* acc, T alpha) {
    R xb[8];
    for (int c = 0; c < 8; ++c) xb[c] = V::set1(xv[c]);
    const R va = V::set1(alpha);
    const T* col[8];
    for (int c = 0; c < 4; ++c) col[c] = ap[c], col[c + 4] = ap[c] + 4 * lda;
    for (i64 i = 0; i < nb; i += W) {
      R e = V::zero(), o = V::zero();
      for (int c = 0; c < 8; c += 2) {
        e = V::add(e, V::mul(V::loadu(col[c] + i), xb[c]));
        o = V::add(o, V::mul(V::loadu(col[c + 1] + i), xb[c + 1]));
      }
      V::storeu(acc + i, V::add(V::loadu(acc + i), V::mul(va, V::add(e, o))));
    }
  }

  static int gemv_n(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x, i64 incx,
                    T* y, i64 incy, T* buffer) {
    if (m < 1 || n < 1) return 0;
    row_blocks<B>(m, [&](i64 r0, i64 nb) {
      const T* ap[4] = {a + r0, a + r0 + lda, a + r0 + 2 * lda, a + r0 + 3 * lda};
      T* acc = incy == 1 ? y + r0 : buffer;
      if (incy != 1) std::memset(buffer, 0, size_t(nb) * sizeof(T));
      const i64 groups = n >> 2;
      auto advance = [&](int cols) {
        for (auto& p : ap) p += cols * lda;
      };
      if (incx == 1) {
        if constexpr (O::eight) {
          for (i64 g = 0; g < n >> 3; ++g, advance(8)) n_4x8(nb, ap, lda, x + 8 * g, acc, alpha);
          if (n & 4) {
            n_4x4(nb, ap, x + (n & ~i64(7)), acc, alpha);
            advance(4);
          }
        } else {
          for (i64 g = 0; g < groups; ++g, advance(4)) n_4x4(nb, ap, x + 4 * g, acc, alpha);
        }
        if (n & 2) {
          n_4x2(nb, ap[0], ap[1], x + 4 * groups, acc, alpha);
          advance(2);
        }
        if (n & 1) n_4x1(nb, ap[0], x[n - 1], acc, alpha);
      } else {
        T xl[4];
        for (i64 g = 0; g < groups; ++g, advance(4)) {
          for (int c = 0; c < 4; ++c) xl[c] = x[(4 * g + c) * incx];
          n_4x4(nb, ap, xl, acc, alpha);
        }
        for (i64 j = 4 * groups; j < n; ++j, advance(1)) n_4x1(nb, ap[0], x[j * incx], acc, alpha);
      }
      if (incy != 1)
        for (i64 i = 0; i < nb; ++i) y[(r0 + i) * incy] = y[(r0 + i) * incy] + buffer[i];
    });
    const i64 m3 = m & 3, m1 = m - m3;
    if (m3 == 0) return 0;
    T s[3] = {T(0), T(0), T(0)};
    if (lda == m3 && incx == 1) {
      const T* ar = a + m1;
      const i64 n4 = n & ~i64(3);
      for (i64 j = 0; j < n4; j += 4)
        for (i64 r = 0; r < m3; ++r) {
          const T* p = ar + r + j * lda;
          const T p0 = p[0] * x[j], p1 = p[lda] * x[j + 1], p2 = p[2 * lda] * x[j + 2],
                  p3 = p[3 * lda] * x[j + 3];
          s[r] = m3 == 1 ? s[r] + (((p0 + p1) + p2) + p3) : (s[r] + (p0 + p1)) + (p2 + p3);
        }
      for (i64 j = n4; j < n; ++j)
        for (i64 r = 0; r < m3; ++r) s[r] = s[r] + ar[r + j * lda] * x[j];
    } else {
      for (i64 j = 0; j < n; ++j) {
        const T xj = x[j * incx];
        for (i64 r = 0; r < m3; ++r) s[r] = s[r] + a[m1 + r + j * lda] * xj;
      }
    }
    for (i64 r = 0; r < m3; ++r) y[(m1 + r) * incy] = s[r] * alpha + y[(m1 + r) * incy];
    return 0;
  }

  // ---- gemv_t ----
  static T t_pair_sum(i64 nb, const T* p, const T* xv) {
    R acc = V::zero();
    for (i64 i = 0; i < nb; i += W) acc = V::add(acc, V::mul(V::loadu(p + i), V::loadu(xv + i)));
    return lanes(acc);
  }
  static void t_4x4(i64 nb, const T* const* ap, const T* xv, T* out) {
    for (int c = 0; c < 4; ++c) {
      const T* p = ap[c];
      if constexpr (O::eight) {
        out[c] = t_pair_sum(nb, p, xv);
      } else {
        T s = T(0);
        for (i64 i = 0; i < nb; i += 4)
          s = s + (((p[i] * xv[i] + p[i + 1] * xv[i + 1]) + p[i + 2] * xv[i + 2]) +
                   p[i + 3] * xv[i + 3]);
        out[c] = s;
      }
    }
  }
  static T t_single_sum(i64 nb, const T* p, const T* xv) {
    R pp = V::zero(), q = V::zero();
    i64 i = 0;
    if (nb & W) {
      pp = V::add(pp, V::mul(V::loadu(p), V::loadu(xv)));
      i = W;
    }
    for (; i < nb; i += 2 * W) {
      pp = V::add(pp, V::mul(V::loadu(p + i), V::loadu(xv + i)));
      q = V::add(q, V::mul(V::loadu(p + i + W), V::loadu(xv + i + W)));
    }
    return lanes(V::add(pp, q));
  }

  static int gemv_t(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x, i64 incx,
                    T* y, i64 incy, T* buffer) {
    if (m < 1 || n < 1) return 0;
    T* results = buffer + (m < B ? m : B);
    row_blocks<B>(m, [&](i64 r0, i64 nb) {
      const T* xb = x + r0;
      if (incx != 1) {
        for (i64 i = 0; i < nb; ++i) buffer[i] = x[(r0 + i) * incx];
        xb = buffer;
      }
      const T* ap[4] = {a + r0, a + r0 + lda, a + r0 + 2 * lda, a + r0 + 3 * lda};
      auto advance = [&](int cols) {
        for (auto& p : ap) p += cols * lda;
      };
      T* yc = y;
      auto add_y = [&](i64 count) {
        for (i64 i = 0; i < count; ++i) yc[i * incy] = results[i] * alpha + yc[i * incy];
        yc += count * incy;
      };
      const i64 groups = n >> 2;
      for (i64 g = 0; g < groups;) {
        const i64 take = groups - g < B / 4 ? groups - g : B / 4;
        for (i64 t = 0; t < take; ++t, advance(4)) t_4x4(nb, ap, xb, results + 4 * t);
        add_y(4 * take);
        g += take;
      }
      if (n & 2) {
        const T r0s = t_pair_sum(nb, ap[0], xb), r1s = t_pair_sum(nb, ap[1], xb);
        yc[0] = r0s * alpha + yc[0];
        yc[incy] = yc[incy] + alpha * r1s;
        yc += 2 * incy;
        advance(2);
      }
      if (n & 1) yc[0] = alpha * t_single_sum(nb, ap[0], xb) + yc[0];
    });
    const i64 m3 = m & 3, m1 = m - m3;
    if (m3 == 0) return 0;
    T c[3] = {};  // the rows past m3 are never read (GCC cannot tell)
    for (i64 r = 0; r < m3; ++r) c[r] = alpha * x[(m1 + r) * incx];
    for (i64 j = 0; j < n; ++j) {
      const T* p = a + m1 + j * lda;
      T s = p[0] * c[0];
      if (m3 > 1) s = s + p[1] * c[1];
      if (m3 > 2) s = s + p[2] * c[2];
      y[j * incy] = s + y[j * incy];
    }
    return 0;
  }

  // ---- symv ----
  // Rows [from, to) of four columns (a multiple of W, W rows a step):
  // y_i = (((y_i + a_i0 t0) + a_i1 t1) + a_i2 t2) + a_i3 t3, and per column a
  // W-lane sum of a_ic x_i from +0.0 (lane l the rows from + l + tW),
  // returned as its lane sum.
  static void pair_rows(i64 from, i64 to, const T* const* col, const T* t, const T* x, T* y,
                        T* sums) {
    R acc[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
    R tv[4];
    for (int c = 0; c < 4; ++c) tv[c] = V::set1(t[c]);
    for (i64 i = from; i < to; i += W) {
      const R xv = V::loadu(x + i);
      R yv = V::loadu(y + i);
      for (int c = 0; c < 4; ++c) {
        const R av = V::loadu(col[c] + i);
        yv = V::add(yv, V::mul(av, tv[c]));
        acc[c] = V::add(acc[c], V::mul(av, xv));
      }
      V::storeu(y + i, yv);
    }
    for (int c = 0; c < 4; ++c) sums[c] = lanes(acc[c]);
  }

  // One column j by the general rule of U: t = alpha*x_j, u from 0.0; rows
  // above the diagonal y_i = t*a_ij + y_i, u = u + a_ij*x_i; then
  // y_j = (t*a_jj + alpha*u) + y_j.
  static void u_column(i64 j, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                       i64 incy) {
    const T* col = a + j * lda;
    const T t = alpha * x[j * incx];
    T u = T(0);
    for (i64 i = 0; i < j; ++i) {
      y[i * incy] = t * col[i] + y[i * incy];
      u = u + col[i] * x[i * incx];
    }
    y[j * incy] = (t * col[j] + alpha * u) + y[j * incy];
  }

  // symv_U: the last `offset` columns. Strided vectors or offset < 16: each
  // column by u_column. Else blocks of four columns j..j+3 (t_c = alpha*x_c,
  // s_c from 0.0): rows below j8 = j rounded down to 8 W a step,
  // y_i = (((y_i + a_ij t0) + a_ij+1 t1) + a_ij+2 t2) + a_ij+3 t3, the column
  // sums in W lanes from 0.0, s_c = their lane sum; rows
  // j8..j-1 singly, y_i = (((a_ij t0 + a_ij+1 t1) + a_ij+2 t2) + a_ij+3 t3) + y_i,
  // sums p_c from 0.0, s_c = s_c + p_c; the diagonal block column by column,
  // rows j..k-1 y_i = a_ik t_c + y_i, s_c = s_c + a_ik x_i, then
  // y_k = (t_c a_kk + alpha s_c) + y_k; the last offset mod 4 columns by
  // u_column.
  static int symv_U(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx,
                    T* y, i64 incy, T*) {
    if (offset <= 0) return 0;
    if (incx != 1 || incy != 1 || offset < 16) {
      for (i64 j = m - offset; j < m; ++j) u_column(j, alpha, a, lda, x, incx, y, incy);
      return 0;
    }
    const i64 jend = m - (offset & 3);
    i64 j = m - offset;
    for (; j < jend; j += 4) {
      const T* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      T t[4], s[4];
      for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
      const i64 j8 = j & ~i64(7);
      pair_rows(0, j8, col, t, x, y, s);
      T p[4] = {T(0), T(0), T(0), T(0)};
      for (i64 i = j8; i < j; ++i) {
        y[i] = (((col[0][i] * t[0] + col[1][i] * t[1]) + col[2][i] * t[2]) + col[3][i] * t[3]) +
               y[i];
        for (int c = 0; c < 4; ++c) p[c] = p[c] + col[c][i] * x[i];
      }
      for (int c = 0; c < 4; ++c) s[c] = s[c] + p[c];
      for (int c = 0; c < 4; ++c) {
        const i64 k = j + c;
        for (i64 i = j; i < k; ++i) {
          y[i] = col[c][i] * t[c] + y[i];
          s[c] = s[c] + col[c][i] * x[i];
        }
        y[k] = (t[c] * col[c][k] + alpha * s[c]) + y[k];
      }
    }
    for (; j < m; ++j) u_column(j, alpha, a, lda, x, 1, y, 1);
    return 0;
  }

  // One column j by the general rule of L: t = alpha*x_j, y_j = a_jj*t + y_j,
  // u from 0.0; rows below y_i = a_ij*t + y_i, u = u + a_ij*x_i; then
  // y_j = y_j + alpha*u.
  static void l_column(i64 m, i64 j, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                       i64 incy) {
    const T* col = a + j * lda;
    const T t = alpha * x[j * incx];
    y[j * incy] = col[j] * t + y[j * incy];
    T u = T(0);
    for (i64 i = j + 1; i < m; ++i) {
      y[i * incy] = col[i] * t + y[i * incy];
      u = u + col[i] * x[i * incx];
    }
    y[j * incy] = y[j * incy] + alpha * u;
  }

  // symv_L: the first `offset` columns. Strided vectors: each column by
  // l_column. Else blocks of four columns (t_c, s_c from 0.0): the diagonal
  // y_k = a_kk t_c + y_k; the rest of the diagonal block column by column
  // (y_i = a_ik t_c + y_i, s_c = s_c + a_ik x_i); the rows below,
  // y_i = (((y_i + a_ij t0) + a_ij+1 t1) + a_ij+2 t2) + a_ij+3 t3: with at least
  // 12 rows below the block's first column the rows up to m rounded down to 4
  // W a step with W-lane sums from 0.0, s_c = (lane sum) + s_c, the
  // others singly, s_c = s_c + a_ic x_i; then y_k = s_c*alpha + y_k; the last
  // offset mod 4 columns by l_column.
  static int symv_L(i64 m, i64 offset, T alpha, const T* a, i64 lda, const T* x, i64 incx,
                    T* y, i64 incy, T*) {
    if (offset <= 0) return 0;
    if (incx != 1 || incy != 1) {
      for (i64 j = 0; j < offset; ++j) l_column(m, j, alpha, a, lda, x, incx, y, incy);
      return 0;
    }
    const i64 jend = offset & ~i64(3), m4 = m & ~i64(3);
    i64 j = 0;
    for (; j < jend; j += 4) {
      const T* col[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda, a + (j + 3) * lda};
      T t[4], s[4] = {T(0), T(0), T(0), T(0)};
      for (int c = 0; c < 4; ++c) t[c] = alpha * x[j + c];
      for (int c = 0; c < 4; ++c) y[j + c] = col[c][j + c] * t[c] + y[j + c];
      for (int c = 0; c < 3; ++c)
        for (i64 i = j + c + 1; i < j + 4; ++i) {
          y[i] = col[c][i] * t[c] + y[i];
          s[c] = s[c] + col[c][i] * x[i];
        }
      auto row = [&](i64 i) {
        y[i] = (((y[i] + col[0][i] * t[0]) + col[1][i] * t[1]) + col[2][i] * t[2]) +
               col[3][i] * t[3];
        for (int c = 0; c < 4; ++c) s[c] = s[c] + col[c][i] * x[i];
      };
      i64 i = j + 4;
      if (m - j - 1 >= 12) {
        T k[4];
        pair_rows(i, m4, col, t, x, y, k);
        for (int c = 0; c < 4; ++c) s[c] = k[c] + s[c];
        i = m4;
      }
      for (; i < m; ++i) row(i);
      for (int c = 0; c < 4; ++c) y[j + c] = s[c] * alpha + y[j + c];
    }
    for (; j < offset; ++j) l_column(m, j, alpha, a, lda, x, 1, y, 1);
    return 0;
  }
};

template <class V, class O>
inline int gemv_n(i64 m, i64 n, i64 d, typename V::elem alpha, const typename V::elem* a,
                  i64 lda, const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return real<V, O>::gemv_n(m, n, d, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V, class O>
inline int gemv_t(i64 m, i64 n, i64 d, typename V::elem alpha, const typename V::elem* a,
                  i64 lda, const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return real<V, O>::gemv_t(m, n, d, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V, class O>
inline int symv_U(i64 m, i64 offset, typename V::elem alpha, const typename V::elem* a,
                  i64 lda, const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return real<V, O>::symv_U(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V, class O>
inline int symv_L(i64 m, i64 offset, typename V::elem alpha, const typename V::elem* a,
                  i64 lda, const typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                  typename V::elem* buffer) {
  return real<V, O>::symv_L(m, offset, alpha, a, lda, x, incx, y, incy, buffer);
}

}  // namespace l2_sse
}  // namespace TESMIRA_KNS
