// Complex symmetric and Hermitian matrix-vector kernels, y := y + alpha*M*x
// for the m x m matrix M that one stored triangle of column-major A defines
// (interleaved pairs), over a range of columns given by `offset`: the upper
// forms take the last `offset` columns, the lower forms the first `offset`;
// every stored entry of the range adds its own and its mirror's product, so
// calls on ranges that cover the columns once sum to the whole product.
//
// The matrix of each kind, from the stored entry s of (i, j), i != j:
//   sym       M(i, j) = M(j, i) = s, the diagonal as stored;
//   herm      M(i, j) = s, M(j, i) = conj(s), the diagonal (Re s, 0);
//   herm_rev  conj of herm: M(i, j) = conj(s), M(j, i) = s (the transpose of
//             a Hermitian matrix, as row-major callers hold it).
// The imaginary part of a Hermitian diagonal entry is never used.
//
// Two designs:
//  - blocked<T, Upper, Kind, slots..., B> (any element width): blocks of B
//    columns (8 by default); the entries beside each diagonal block go through two gemv
//    slots of the current table, the diagonal block is expanded into a full
//    square at `buffer` and goes through the plain gemv slot; strided x and
//    y are copied to contiguous areas first. All arithmetic is the gemv
//    kernels'.
//  - scaled<Upper, Herm> (double complex, one complex value to a 128-bit
//    register): x is scaled by alpha once into `buffer` as p = alpha*x
//    beside q = i*p, so that a*p is ar*p + ai*q and conj(a)*p is ar*p -
//    ai*q, two products of a broadcast real each rounded and added on its
//    own; columns go in pairs, each entry read once for the row update of y
//    and for the mirrored column sum.
#pragma once
#include <cstdint>

#include "kernel/shared/vec_ops.h"
#include "runtime/target_table.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace csymv {

using i64 = std::int64_t;
enum class kind { sym, herm, herm_rev };

inline std::uintptr_t round_up(std::uintptr_t p, std::uintptr_t to) {
  return (p + to - 1) & ~(to - 1);
}

// ---- blocked, through the gemv slots ---------------------------------------

// The w x w diagonal block at d (rows and columns b.. of A) expanded into a
// full square with leading dimension w; only the stored triangle is read.
// Conjugation flips the sign of the imaginary part.
template <class T, bool Upper, kind K>
inline void expand_block(const T* d, i64 lda, i64 w, T* out) {
  for (i64 c = 0; c < w; ++c) {
    const T* dc = d + 2 * c * lda;
    for (i64 r = Upper ? 0 : c + 1; r < (Upper ? c : w); ++r) {
      const T sr = dc[2 * r], si = dc[2 * r + 1];
      // (r, c) is the stored entry, (c, r) its mirror.
      out[2 * (r + c * w)] = sr;
      out[2 * (r + c * w) + 1] = K == kind::herm_rev ? -si : si;
      out[2 * (c + r * w)] = sr;
      out[2 * (c + r * w) + 1] = K == kind::herm ? -si : si;
    }
    out[2 * (c + c * w)] = dc[2 * c];
    out[2 * (c + c * w) + 1] = K == kind::sym ? dc[2 * c + 1] : T(0);
  }
}

// Copy: the table's copy slot; Beside: the slot for alpha*B^T*x (or B^H)
// into the block's own y, Mirror: the slot for alpha*B*x (or conj(B)) into
// the rows beside the block; Diag: the plain gemv slot. Buffer: the block
// square (2 B^2 reals), then from the next 4096-byte boundary the copy of y
// (incy != 1), then of x (incx != 1), each starting on a 4096-byte
// boundary, then the gemv kernels' scratch.
template <class T, bool Upper, kind K, auto Copy, auto Beside, auto Mirror, auto Diag, i64 B = 8>
inline int blocked(i64 m, i64 offset, T ar, T ai, const T* a, i64 lda, const T* x,
                   i64 incx, T* y, i64 incy, T* buffer) {
  T* square = buffer;
  auto next = round_up(reinterpret_cast<std::uintptr_t>(buffer + 2 * B * B), 4096);
  T* Y = y;
  if (incy != 1) {
    Y = reinterpret_cast<T*>(next);
    next = round_up(next + sizeof(T) * 2 * (m > 0 ? m : 0), 4096);
    (::kolvane->*Copy)(m, y, incy, Y, 1);
  }
  const T* X = x;
  if (incx != 1) {
    T* xc = reinterpret_cast<T*>(next);
    next = round_up(next + sizeof(T) * 2 * (m > 0 ? m : 0), 4096);
    (::kolvane->*Copy)(m, x, incx, xc, 1);
    X = xc;
  }
  T* scratch = reinterpret_cast<T*>(next);
  auto diagonal = [&](i64 b, i64 w) {
    expand_block<T, Upper, K>(a + 2 * (b + b * lda), lda, w, square);
    (::kolvane->*Diag)(w, w, 0, ar, ai, square, w, X + 2 * b, 1, Y + 2 * b, 1, scratch);
  };
  if (Upper) {
    for (i64 b = m - offset; b < m; b += B) {
      const i64 w = m - b < B ? m - b : B;
      if (b > 0) {
        const T* blk = a + 2 * b * lda;
        (::kolvane->*Beside)(b, w, 0, ar, ai, blk, lda, X, 1, Y + 2 * b, 1, scratch);
        (::kolvane->*Mirror)(b, w, 0, ar, ai, blk, lda, X + 2 * b, 1, Y, 1, scratch);
      }
      diagonal(b, w);
    }
  } else {
    for (i64 b = 0; b < offset; b += B) {
      const i64 w = offset - b < B ? offset - b : B;
      diagonal(b, w);
      const i64 r = m - b - w;
      if (r > 0) {
        const T* blk = a + 2 * (b + w + b * lda);
        (::kolvane->*Beside)(r, w, 0, ar, ai, blk, lda, X + 2 * (b + w), 1, Y + 2 * b, 1,
                             scratch);
        (::kolvane->*Mirror)(r, w, 0, ar, ai, blk, lda, X + 2 * b, 1, Y + 2 * (b + w), 1,
                             scratch);
      }
    }
  }
  if (incy != 1) (::kolvane->*Copy)(m, Y, 1, y, incy);
  return 0;
}

// ---- scaled x, double complex ----------------------------------------------

using d2 = simd::sse2<double>;

// Running sums of products of broadcast reals with (p, q) pairs.
struct pq {
  d2::reg p, q;
};
TK_SIMD pq load_pq(const double* s) { return {d2::loadu(s), d2::loadu(s + 2)}; }
// acc + re*p (+ or -) im*q, each product rounded and added on its own.
template <bool Conj>
TK_SIMD d2::reg madd(d2::reg acc, d2::reg re, d2::reg im, pq v) {
  acc = d2::add(acc, d2::mul(re, v.p));
  return Conj ? d2::sub(acc, d2::mul(im, v.q)) : d2::add(acc, d2::mul(im, v.q));
}
// acc + a*p (Real: the real part of a only; Conj: acc + conj(a)*p).
template <bool Conj, bool Real = false>
TK_SIMD d2::reg madd(d2::reg acc, const double* a, pq v) {
  acc = d2::add(acc, d2::mul(d2::set1(a[0]), v.p));
  if (Real) return acc;
  const auto im = d2::mul(d2::set1(a[1]), v.q);
  return Conj ? d2::sub(acc, im) : d2::add(acc, im);
}

// One stored column pair's (or a single column's) off-diagonal rows
// [from, to): y(i) += a(i, j)*p(j) [+ a(i, j+1)*p(j+1)], the four terms in
// that order; t_c += op(a(i, j+c))*p(i) (op = conj for Hermitian).
template <bool Herm, int C>
TK_SIMD void rows_update(i64 from, i64 to, const double* const* col, const pq* pj,
                         const double* P, double* Y, d2::reg* t) {
  for (i64 i = from; i < to; ++i) {
    d2::reg re[C], im[C];
    for (int c = 0; c < C; ++c) {
      re[c] = d2::set1(col[c][2 * i]);
      im[c] = d2::set1(col[c][2 * i + 1]);
    }
    auto yi = d2::loadu(Y + 2 * i);
    for (int c = 0; c < C; ++c) yi = madd<false>(yi, re[c], im[c], pj[c]);
    d2::storeu(Y + 2 * i, yi);
    const pq pi = load_pq(P + 4 * i);
    for (int c = 0; c < C; ++c) t[c] = madd<Herm>(t[c], re[c], im[c], pi);
  }
}

template <bool Upper, bool Herm>
inline int scaled(i64 m, i64 offset, double ar, double ai, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buffer) {
  if (m < 1) return 0;
  double* P = buffer;
  for (i64 k = 0; k < m; ++k) {
    const double xr = x[2 * k * incx], xi = x[2 * k * incx + 1];
    const double pr = xr * ar - xi * ai, pi = xr * ai + xi * ar;
    P[4 * k] = pr;
    P[4 * k + 1] = pi;
    P[4 * k + 2] = -pi;
    P[4 * k + 3] = pr;
  }
  double* Y = y;
  if (incy != 1) {
    Y = reinterpret_cast<double*>(
        (reinterpret_cast<std::uintptr_t>(buffer + 4 * m) + 512) & ~std::uintptr_t(511));
    for (i64 k = 0; k < m; ++k) {
      Y[2 * k] = y[2 * k * incy];
      Y[2 * k + 1] = y[2 * k * incy + 1];
    }
  }
  auto col = [&](i64 j) { return a + 2 * j * lda; };
  auto add_y = [&](i64 j, d2::reg t) { d2::storeu(Y + 2 * j, d2::add(d2::loadu(Y + 2 * j), t)); };
  // Two column pairs at a time: their rows in common in one pass (each
  // y(i) takes the first pair's terms, then the second's; four column sums
  // in flight where one pair's two wait on the latency of their adds), the
  // rest of each pair as alone. Every y(i) and t_c takes the same terms in
  // the same order as with one pair at a time.
  if (Upper) {
    i64 j = m - offset;
    for (; j + 4 <= m; j += 4) {
      const double* c[4] = {col(j), col(j + 1), col(j + 2), col(j + 3)};
      const pq pj[4] = {load_pq(P + 4 * j), load_pq(P + 4 * j + 4), load_pq(P + 4 * j + 8),
                        load_pq(P + 4 * j + 12)};
      d2::reg t[4] = {d2::zero(), d2::zero(), d2::zero(), d2::zero()};
      rows_update<Herm, 4>(0, j, c, pj, P, Y, t);
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      t[0] = madd<false>(t[0], c[1] + 2 * j, pj[1]);
      t[1] = madd<Herm>(t[1], c[1] + 2 * j, pj[0]);
      t[1] = madd<false, Herm>(t[1], c[1] + 2 * j + 2, pj[1]);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
      // The second pair's rows j and j + 1, then its diagonal block.
      rows_update<Herm, 2>(j, j + 2, c + 2, pj + 2, P, Y, t + 2);
      const i64 k = j + 2;
      t[2] = madd<false, Herm>(t[2], c[2] + 2 * k, pj[2]);
      t[2] = madd<false>(t[2], c[3] + 2 * k, pj[3]);
      t[3] = madd<Herm>(t[3], c[3] + 2 * k, pj[2]);
      t[3] = madd<false, Herm>(t[3], c[3] + 2 * k + 2, pj[3]);
      add_y(k, t[2]);
      add_y(k + 1, t[3]);
    }
    for (; j + 2 <= m; j += 2) {
      const double* c[2] = {col(j), col(j + 1)};
      const pq pj[2] = {load_pq(P + 4 * j), load_pq(P + 4 * j + 4)};
      d2::reg t[2] = {d2::zero(), d2::zero()};
      rows_update<Herm, 2>(0, j, c, pj, P, Y, t);
      // The 2 x 2 diagonal block: t0 += a(j,j) p(j) + a(j,j+1) p(j+1),
      // t1 += op(a(j,j+1)) p(j) + a(j+1,j+1) p(j+1).
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      t[0] = madd<false>(t[0], c[1] + 2 * j, pj[1]);
      t[1] = madd<Herm>(t[1], c[1] + 2 * j, pj[0]);
      t[1] = madd<false, Herm>(t[1], c[1] + 2 * j + 2, pj[1]);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
    }
    if (j < m) {
      const double* c[1] = {col(j)};
      const pq pj[1] = {load_pq(P + 4 * j)};
      d2::reg t[1] = {d2::zero()};
      rows_update<Herm, 1>(0, j, c, pj, P, Y, t);
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      add_y(j, t[0]);
    }
  } else {
    i64 j = 0;
    for (; j + 4 <= offset; j += 4) {
      const double* c[4] = {col(j), col(j + 1), col(j + 2), col(j + 3)};
      const pq pj[4] = {load_pq(P + 4 * j), load_pq(P + 4 * j + 4), load_pq(P + 4 * j + 8),
                        load_pq(P + 4 * j + 12)};
      d2::reg t[4] = {d2::zero(), d2::zero(), d2::zero(), d2::zero()};
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      t[0] = madd<Herm>(t[0], c[0] + 2 * j + 2, pj[1]);
      t[1] = madd<false>(t[1], c[0] + 2 * j + 2, pj[0]);
      t[1] = madd<false, Herm>(t[1], c[1] + 2 * j + 2, pj[1]);
      const i64 k = j + 2;
      t[2] = madd<false, Herm>(t[2], c[2] + 2 * k, pj[2]);
      t[2] = madd<Herm>(t[2], c[2] + 2 * k + 2, pj[3]);
      t[3] = madd<false>(t[3], c[2] + 2 * k + 2, pj[2]);
      t[3] = madd<false, Herm>(t[3], c[3] + 2 * k + 2, pj[3]);
      // The first pair's rows j + 2 and j + 3, then the rows below both.
      rows_update<Herm, 2>(j + 2, j + 4, c, pj, P, Y, t);
      rows_update<Herm, 4>(j + 4, m, c, pj, P, Y, t);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
      add_y(k, t[2]);
      add_y(k + 1, t[3]);
    }
    for (; j + 2 <= offset; j += 2) {
      const double* c[2] = {col(j), col(j + 1)};
      const pq pj[2] = {load_pq(P + 4 * j), load_pq(P + 4 * j + 4)};
      // The 2 x 2 diagonal block: t0 = a(j,j) p(j) + op(a(j+1,j)) p(j+1),
      // t1 = a(j+1,j) p(j) + a(j+1,j+1) p(j+1).
      d2::reg t[2] = {d2::zero(), d2::zero()};
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      t[0] = madd<Herm>(t[0], c[0] + 2 * j + 2, pj[1]);
      t[1] = madd<false>(t[1], c[0] + 2 * j + 2, pj[0]);
      t[1] = madd<false, Herm>(t[1], c[1] + 2 * j + 2, pj[1]);
      rows_update<Herm, 2>(j + 2, m, c, pj, P, Y, t);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
    }
    if (j < offset) {
      // A single last column: its diagonal entry and the rows below it
      // (none when offset = m, the only odd offset the callers pass).
      const double* c[1] = {col(j)};
      const pq pj[1] = {load_pq(P + 4 * j)};
      d2::reg t[1] = {d2::zero()};
      t[0] = madd<false, Herm>(t[0], c[0] + 2 * j, pj[0]);
      rows_update<Herm, 1>(j + 1, m, c, pj, P, Y, t);
      add_y(j, t[0]);
    }
  }
  if (incy != 1)
    for (i64 k = 0; k < m; ++k) {
      y[2 * k * incy] = Y[2 * k];
      y[2 * k * incy + 1] = Y[2 * k + 1];
    }
  return 0;
}

}  // namespace csymv
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
