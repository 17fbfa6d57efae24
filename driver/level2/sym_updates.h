// The column walk of the symmetric and Hermitian rank-1 and rank-2 updates,
// shared by the serial drivers and the parts of the threaded ones, so that
// every column gets the same axpy calls whatever the thread count: for the
// columns [from, to) of the stored triangle (full or packed storage), one
// axpy per term into the stored part of the column. x and y are unit-stride
// vectors holding element i at position i.
//
// A rank-1 term whose element x_j compares equal to zero is skipped, for
// every kind (-0.0 counts as zero, NaN does not). Both rank-2 terms run for
// every column, also where x_j or y_j is zero, so that an infinity or NaN in
// the other vector reaches A. The Hermitian kinds then set the imaginary
// part of the diagonal element to 0.0, skipped or not.
#pragma once
#include "driver/level2/sym_common.h"
#include "driver/level2/sym_products.h"

namespace tesmira::level2 {

// The multipliers of column j. Rank-1: alpha x_j (symmetric), alpha
// conj(x_j) (Hermitian, alpha real), alpha x_j (reversed). Rank-2, term on
// y then term on x: alpha x_j, alpha y_j (symmetric); conj(alpha x_j),
// alpha conj(y_j) (Hermitian); alpha x_j, conj(alpha) y_j (reversed).
template <class Pr, kind K> struct update_scalars {
  using R = typename Pr::real;
  using V = vec<Pr>;
  using scalar = typename V::scalar;

  static scalar rank1(const R* alpha, scalar xj) {
    if constexpr (!Pr::is_complex || K == kind::sym) {
      return V::mul(V::from(alpha), xj);
    } else {
      const R a = alpha[0];
      if constexpr (K == kind::herm)
        return {a * xj.re, (-a) * xj.im};
      else
        return {a * xj.re, a * xj.im};
    }
  }
  static scalar on_y(const R* alpha, scalar xj) {
    if constexpr (Pr::is_complex && K == kind::herm) {
      const R ar = alpha[0], ai = alpha[1];
      return {ar * xj.re - ai * xj.im, (-ai) * xj.re - ar * xj.im};
    } else {
      return V::mul(V::from(alpha), xj);
    }
  }
  static scalar on_x(const R* alpha, scalar yj) {
    if constexpr (Pr::is_complex && K == kind::herm) {
      const R ar = alpha[0], ai = alpha[1];
      return {ar * yj.re + ai * yj.im, ai * yj.re - ar * yj.im};
    } else if constexpr (Pr::is_complex && K == kind::herm_rev) {
      const R ar = alpha[0], ai = alpha[1];
      return {ar * yj.re + ai * yj.im, ar * yj.im + (-ai) * yj.re};
    } else {
      return V::mul(V::from(alpha), yj);
    }
  }
};

// Full storage: column j at a + j lda; packed: see packed_column. Upper
// columns get rows 0..j, lower rows j..n-1. Y is read only for Rank2.
template <class Pr, bool Packed, bool Upper, kind K, bool Rank2>
void update_columns(i64 n, i64 from, i64 to, const typename Pr::real* alpha,
                    const typename Pr::real* x, const typename Pr::real* y,
                    typename Pr::real* a, i64 lda) {
  using V = vec<Pr>;
  using Sc = update_scalars<Pr, K>;
  constexpr bool conj = kind_rules<Pr, K>::conj_update;
  constexpr bool herm = Pr::is_complex && K != kind::sym;
  constexpr i64 cs = Pr::comp;
  for (i64 j = from; j < to; ++j) {
    // The first stored element of the column and its row.
    const i64 row = Upper ? 0 : j;
    const i64 len = Upper ? j + 1 : n - j;
    typename Pr::real* col = Packed ? a + packed_column(Upper, n, j) * cs
                                    : a + (j * lda + row) * cs;
    const auto xj = V::load(x + j * cs);
    if constexpr (Rank2) {
      // Both updates run for every column, also where x_j or y_j is zero:
      // an infinity or NaN in the other vector reaches A.
      const auto yj = V::load(y + j * cs);
      V::template axpy<conj>(len, Sc::on_y(alpha, xj), y + row * cs, 1, col, 1);
      V::template axpy<conj>(len, Sc::on_x(alpha, yj), x + row * cs, 1, col, 1);
    } else {
      if (!V::is_zero(xj))
        V::template axpy<conj>(len, Sc::rank1(alpha, xj), x + row * cs, 1, col, 1);
    }
    if constexpr (herm) col[(Upper ? j : 0) * cs + 1] = 0;
  }
}

}  // namespace tesmira::level2
