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
//    and for the mirrored column sum. With a wider backend W, the rows
//    that a pass's columns share go several at a time on W: two rows of
//    four columns on 256 bits, four rows of eight columns on 512 bits (the
//    same terms in the same order).
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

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

// rows_update<Herm, C> on the wider vectors W (L = W::width lanes, C a
// multiple of L), rows [from, to) L/2 at a time, the same terms in the same
// order; returns the first row not done (fewer than L/2 left, for the
// 128-bit loop). The y update takes L/2 rows of a column as one register,
// each real and imaginary part duplicated by a load (y(i..) += (re, re, ..)
// * (p(j), ..) + (im, im, ..) * (q(j), ..)); the column sums hold the real
// parts of L columns in one register and their imaginary parts in another,
// fed by the transpose of each L/2 x L block. The loads of the imaginary
// parts read one real past the block's last row: row i + L/2 of the same
// column, which the callers' columns have (the upper form's rows stop above
// the diagonal; in a lower pass the rows lie below all its columns, so the
// next column holds that real).
template <class W, bool Herm, int C>
TK_SIMD i64 rows_wide(i64 from, i64 to, const double* const* col, const double* Pj,
                      const double* P, double* Y, d2::reg* t) {
  using R = typename W::reg;
  constexpr int L = W::width, rows = L / 2, G = C / L;
  static_assert(C % L == 0);
  if (to - from < rows) return from;
  alignas(64) double s[2 * C], tr_[C], ti_[C];
  for (int c = 0; c < C; ++c) d2::storeu(s + 2 * c, t[c]);
  for (int c = 0; c < C; ++c) tr_[c] = s[2 * c], ti_[c] = s[2 * c + 1];
  R tr[G], ti[G], pj[C], qj[C];
  for (int g = 0; g < G; ++g) tr[g] = W::loadu(tr_ + L * g), ti[g] = W::loadu(ti_ + L * g);
  for (int c = 0; c < C; ++c) {
    pj[c] = W::broadcast_pair(Pj + 4 * c);
    qj[c] = W::broadcast_pair(Pj + 4 * c + 2);
  }
  i64 i = from;
  for (; i + rows <= to; i += rows) {
    R yi = W::loadu(Y + 2 * i);
    for (int c = 0; c < C; ++c) {
      yi = W::add(yi, W::mul(W::dup_even(W::loadu(col[c] + 2 * i)), pj[c]));
      yi = W::add(yi, W::mul(W::dup_even(W::loadu(col[c] + 2 * i + 1)), qj[c]));
    }
    W::storeu(Y + 2 * i, yi);
    for (int g = 0; g < G; ++g) {
      // l[2r], l[2r + 1]: the real and imaginary parts of row i + r of the
      // group's L columns.
      R l[L];
      const double* const* cg = col + L * g;
      if constexpr (L == 4) {
        // Two rows of four columns: each register takes one row of two
        // columns, a load into either half, and one unpack gives a row's
        // real or imaginary parts; the full transpose needs two cross-half
        // permutes, each the cost of three unpacks on Zen (one thread, n =
        // 256-1024: zhemv 1.08-1.10x from this alone).
        using H = typename W::half;
        const R r0 = W::combine(H::loadu(cg[0] + 2 * i), H::loadu(cg[2] + 2 * i));
        const R r1 = W::combine(H::loadu(cg[1] + 2 * i), H::loadu(cg[3] + 2 * i));
        const R s0 = W::combine(H::loadu(cg[0] + 2 * i + 2), H::loadu(cg[2] + 2 * i + 2));
        const R s1 = W::combine(H::loadu(cg[1] + 2 * i + 2), H::loadu(cg[3] + 2 * i + 2));
        l[0] = W::unpacklo(r0, r1);
        l[1] = W::unpackhi(r0, r1);
        l[2] = W::unpacklo(s0, s1);
        l[3] = W::unpackhi(s0, s1);
      } else {
        for (int k = 0; k < L; ++k) l[k] = W::loadu(cg[k] + 2 * i);
        W::transpose(l);
      }
      for (int r = 0; r < rows; ++r) {
        // q(i) = (-Im p(i), Re p(i)), so the terms of q take the same two
        // broadcasts as those of p: a*(-Im p) is -(a*Im p) exactly, and
        // adding it is subtracting a*Im p, one operation in IEEE arithmetic,
        // the same bits with two broadcasts a row rather than four.
        const double* p = P + 4 * (i + r);
        const R pr = W::broadcast(p), pi = W::broadcast(p + 1);
        tr[g] = W::add(tr[g], W::mul(l[2 * r], pr));
        ti[g] = W::add(ti[g], W::mul(l[2 * r], pi));
        const R u = W::mul(l[2 * r + 1], pi);
        const R v = W::mul(l[2 * r + 1], pr);
        tr[g] = Herm ? W::add(tr[g], u) : W::sub(tr[g], u);
        ti[g] = Herm ? W::sub(ti[g], v) : W::add(ti[g], v);
      }
    }
  }
  for (int g = 0; g < G; ++g) W::storeu(tr_ + L * g, tr[g]), W::storeu(ti_ + L * g, ti[g]);
  for (int c = 0; c < C; ++c) {
    s[2 * c] = tr_[c];
    s[2 * c + 1] = ti_[c];
    t[c] = d2::loadu(s + 2 * c);
  }
  return i;
}

// The rows that all C columns of a pass share: on W when given, the rest
// (all of them without W) on 128-bit vectors.
template <class W, bool Herm, int C>
TK_SIMD void rows_all(i64 from, i64 to, const double* const* col, const pq* pj,
                      const double* Pj, const double* P, double* Y, d2::reg* t) {
  if constexpr (!std::is_void_v<W>) from = rows_wide<W, Herm, C>(from, to, col, Pj, P, Y, t);
  rows_update<Herm, C>(from, to, col, pj, P, Y, t);
}

// K column pairs from column j in one pass, in the order of one pair at a
// time: every y(i) takes the pairs' terms in column order, every column sum
// its rows in increasing order, and y(j) its column's sum where the pair
// alone would have added it. Upper: the rows above all pairs (on W), then
// pair by pair its 2 x 2 diagonal block and the two rows it shares with
// the pairs after it. Lower: every pair's diagonal block, the rows below
// each pair that the pairs after it hold on their diagonal, then the rows
// below all pairs (on W).
template <bool Upper, bool Herm, int K, class W>
TK_SIMD void pass(i64 m, i64 j, const double* a, i64 lda, const double* P, double* Y) {
  constexpr int C = 2 * K;
  const double* c[C];
  pq pj[C];
  d2::reg t[C];
  for (int k = 0; k < C; ++k) {
    c[k] = a + 2 * (j + k) * lda;
    pj[k] = load_pq(P + 4 * (j + k));
    t[k] = d2::zero();
  }
  auto add_y = [&](i64 r, d2::reg v) { d2::storeu(Y + 2 * r, d2::add(d2::loadu(Y + 2 * r), v)); };
  if (Upper) {
    rows_all<W, Herm, C>(0, j, c, pj, P + 4 * j, P, Y, t);
    for (int k = 0; k < C; k += 2) {
      const i64 d = j + k;
      // The 2 x 2 diagonal block: t0 += a(d,d) p(d) + a(d,d+1) p(d+1),
      // t1 += op(a(d,d+1)) p(d) + a(d+1,d+1) p(d+1).
      t[k] = madd<false, Herm>(t[k], c[k] + 2 * d, pj[k]);
      t[k] = madd<false>(t[k], c[k + 1] + 2 * d, pj[k + 1]);
      t[k + 1] = madd<Herm>(t[k + 1], c[k + 1] + 2 * d, pj[k]);
      t[k + 1] = madd<false, Herm>(t[k + 1], c[k + 1] + 2 * d + 2, pj[k + 1]);
      add_y(d, t[k]);
      add_y(d + 1, t[k + 1]);
      // Rows d and d + 1 for the pairs after this one.
      [&]<int... N>(std::integer_sequence<int, N...>) {
        ((k == 2 * N ? rows_update<Herm, C - 2 - 2 * N>(d, d + 2, c + 2 * N + 2, pj + 2 * N + 2,
                                                          P, Y, t + 2 * N + 2)
                     : void()),
         ...);
      }(std::make_integer_sequence<int, K - 1>{});
    }
  } else {
    for (int k = 0; k < C; k += 2) {
      const i64 d = j + k;
      // The 2 x 2 diagonal block: t0 = a(d,d) p(d) + op(a(d+1,d)) p(d+1),
      // t1 = a(d+1,d) p(d) + a(d+1,d+1) p(d+1).
      t[k] = madd<false, Herm>(t[k], c[k] + 2 * d, pj[k]);
      t[k] = madd<Herm>(t[k], c[k] + 2 * d + 2, pj[k + 1]);
      t[k + 1] = madd<false>(t[k + 1], c[k] + 2 * d + 2, pj[k]);
      t[k + 1] = madd<false, Herm>(t[k + 1], c[k + 1] + 2 * d + 2, pj[k + 1]);
    }
    // Rows j + 2N + 2 and j + 2N + 3 for the pairs up to pair N.
    [&]<int... N>(std::integer_sequence<int, N...>) {
      (rows_update<Herm, 2 * N + 2>(j + 2 * N + 2, j + 2 * N + 4, c, pj, P, Y, t), ...);
    }(std::make_integer_sequence<int, K - 1>{});
    rows_all<W, Herm, C>(j + C, m, c, pj, P + 4 * j, P, Y, t);
    for (int k = 0; k < C; ++k) add_y(j + k, t[k]);
  }
}

// W: void (every row on 128-bit vectors, two column pairs a pass), or a
// wider double backend whose passes take K pairs (2K a multiple of its
// lanes) and the rows all of a pass's columns share on W.
template <bool Upper, bool Herm, class W = void, int K = 2>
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
  // K pairs a pass (pass()), then single pairs, then a last single column.
  if (Upper) {
    i64 j = m - offset;
    for (; j + 2 * K <= m; j += 2 * K) pass<true, Herm, K, W>(m, j, a, lda, P, Y);
    for (; j + 2 <= m; j += 2) pass<true, Herm, 1, void>(m, j, a, lda, P, Y);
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
    for (; j + 2 * K <= offset; j += 2 * K) pass<false, Herm, K, W>(m, j, a, lda, P, Y);
    for (; j + 2 <= offset; j += 2) pass<false, Herm, 1, void>(m, j, a, lda, P, Y);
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
