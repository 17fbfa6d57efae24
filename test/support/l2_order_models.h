// Scalar models of real Level-2 orders whose sums are fixed element by
// element, for both precisions. A(i, j), x(i) and y(i) are accessors of the
// logical elements (y by reference).
//  - symv_lanes_model: y += A*(alpha*x) over `offset` columns of the
//    symmetric A (upper: the last ones, lower: the first ones), columns in
//    groups of four, then two, then one; each column's dot product in W lane
//    sums from +0.0, the term of x' index r in lane r mod W, the lane sums
//    added neighbours first; the lower form's rows below a group that come
//    one at a time, and the rows below its two-column block, into lane 0;
//    the upper form's single last column one sum, its diagonal term last.
//  - gemv_n_buffered_model: acc from +0.0 gains a(i, c)*(alpha*x_c) in
//    column order, then y_i + acc.
//  - sgemv_elem_n_model / _t_model: the first m - m mod 16 rows in blocks
//    of `block` rows, the rest in a pass of their own (see each).
//  - symv_share_exact: y + alpha*A*x over the same `offset` columns as
//    symv_lanes_model, summed plainly: on small integer data every order
//    gives these values exactly.
#pragma once
#include <cstdint>
#include <vector>

namespace tesmira_test {

using l2_i64 = std::int64_t;

template <class T> T lanes_neighbours(const std::vector<T>& p) {
  if (p.size() == 2) return p[0] + p[1];
  return (p[0] + p[1]) + (p[2] + p[3]);
}

// y (increment inc) after a symmetric product over the `offset` columns of
// the share (upper: the last ones, lower: the first ones): each stored
// element a(i, j) of those columns adds alpha*a*x_j to y_i and, off the
// diagonal, alpha*a*x_i to y_j.
template <class T>
std::vector<T> symv_share_exact(bool upper, l2_i64 m, l2_i64 offset, T alpha, const T* a,
                                l2_i64 lda, const T* x, std::vector<T> y, l2_i64 inc) {
  const l2_i64 j0 = upper ? m - offset : 0, j1 = upper ? m : offset;
  for (l2_i64 j = j0; j < j1; ++j)
    for (l2_i64 i = 0; i < m; ++i) {
      const bool stored = upper ? i <= j : i >= j;
      if (!stored) continue;
      const T v = a[i + j * lda];
      y[i * inc] += alpha * v * x[j * inc];
      if (i != j) y[j * inc] += alpha * v * x[i * inc];
    }
  return y;
}

template <class T, class FA, class FX, class FY>
void symv_lanes_model(bool upper, int W, l2_i64 m, l2_i64 offset, T alpha, FA A, FX x, FY y) {
  std::vector<T> xp(m);
  for (l2_i64 r = 0; r < m; ++r) xp[r] = alpha * x(r);
  auto sym = [&](l2_i64 i, l2_i64 j) {
    const bool stored = upper ? i <= j : i >= j;
    return stored ? A(i, j) : A(j, i);
  };
  // Row i of columns j..j+g-1: y_i gains each column's product, the dot
  // products their terms in lane `lane`.
  auto row = [&](l2_i64 i, l2_i64 j, int g, std::vector<std::vector<T>>& P, int lane) {
    for (int c = 0; c < g; ++c) {
      y(i) = y(i) + A(i, j + c) * xp[j + c];
      P[c][lane] = P[c][lane] + A(i, j + c) * xp[i];
    }
  };
  auto diag = [&](l2_i64 j, int g, std::vector<std::vector<T>>& P) {
    for (int k = 0; k < g; ++k)
      for (int r = 0; r < g; ++r)
        P[k][(j + r) % W] = P[k][(j + r) % W] + sym(j + k, j + r) * xp[j + r];
  };
  auto finish = [&](l2_i64 j, int g, const std::vector<std::vector<T>>& P) {
    for (int k = 0; k < g; ++k) y(j + k) = y(j + k) + lanes_neighbours(P[k]);
  };
  auto zeros = [&](int g) { return std::vector<std::vector<T>>(g, std::vector<T>(W, T(0))); };
  if (upper) {
    l2_i64 j = m - offset;
    for (int g : {4, 2}) {
      while (j + g <= m) {
        auto P = zeros(g);
        for (l2_i64 i = 0; i < j; ++i) row(i, j, g, P, int(i % W));
        diag(j, g, P);
        finish(j, g, P);
        j += g;
        if (g == 2) break;
      }
    }
    if (j == m - 1) {
      T d = T(0);
      for (l2_i64 i = 0; i < j; ++i) {
        y(i) = y(i) + A(i, j) * xp[j];
        d = d + A(i, j) * xp[i];
      }
      d = d + A(j, j) * xp[j];
      y(j) = y(j) + d;
    }
    return;
  }
  l2_i64 j = 0;
  for (; j + 4 <= offset; j += 4) {
    auto P = zeros(4);
    diag(j, 4, P);
    l2_i64 i = j + 4;
    const l2_i64 whole = j + 4 + (m - j - 4) / W * W;
    for (; i < whole; ++i) row(i, j, 4, P, int(i % W));
    if (W == 4 && m - i >= 2)
      for (int k = 0; k < 2; ++k, ++i) row(i, j, 4, P, int(i % W));
    if (i < m) row(i, j, 4, P, 0);
    finish(j, 4, P);
  }
  if (offset - j >= 2) {
    auto P = zeros(2);
    diag(j, 2, P);
    for (l2_i64 i = j + 2; i < m; ++i) row(i, j, 2, P, 0);
    finish(j, 2, P);
    j += 2;
  }
  if (offset - j == 1) y(j) = y(j) + xp[j] * A(j, j);
}

template <class T, class FA, class FX, class FY>
void gemv_n_buffered_model(l2_i64 m, l2_i64 n, T alpha, FA A, FX x, FY y) {
  for (l2_i64 i = 0; i < m; ++i) {
    T acc = T(0);
    for (l2_i64 c = 0; c < n; ++c) acc = acc + A(i, c) * (alpha * x(c));
    y(i) = y(i) + acc;
  }
}

// Blocked rows: four-column groups acc = (((a0 t0 + a1 t1) + a2 t2) +
// a3 t3) + acc, the last columns acc = a t + acc, t = x*alpha, y + acc; the
// last rows s = sum of a x from 0.0, y = s*alpha + y.
template <class T, class FA, class FX, class FY>
void sgemv_elem_n_model(l2_i64 m, l2_i64 n, T alpha, FA A, FX x, FY y) {
  const l2_i64 m16 = m - m % 16;
  for (l2_i64 i = 0; i < m; ++i) {
    if (i < m16) {
      T acc = T(0);
      l2_i64 c = 0;
      for (; c + 4 <= n; c += 4)
        acc = (((A(i, c) * (x(c) * alpha) + A(i, c + 1) * (x(c + 1) * alpha)) +
                A(i, c + 2) * (x(c + 2) * alpha)) +
               A(i, c + 3) * (x(c + 3) * alpha)) +
              acc;
      for (; c < n; ++c) acc = A(i, c) * (x(c) * alpha) + acc;
      y(i) = y(i) + acc;
    } else {
      T s = T(0);
      for (l2_i64 c = 0; c < n; ++c) s = s + A(i, c) * x(c);
      y(i) = s * alpha + y(i);
    }
  }
}

// Per block of the first m - m mod 16 rows each column's sum from 0.0 over
// groups of four rows ((a0 x0 + a1 x1) + a2 x2) + a3 x3, y = s*alpha + y;
// then the last rows one at a time likewise.
template <class T, class FA, class FX, class FY>
void sgemv_elem_t_model(l2_i64 m, l2_i64 n, T alpha, l2_i64 block, FA A, FX x, FY y) {
  const l2_i64 m16 = m - m % 16;
  for (l2_i64 r0 = 0; r0 < m16; r0 += block) {
    const l2_i64 r1 = r0 + block < m16 ? r0 + block : m16;
    for (l2_i64 c = 0; c < n; ++c) {
      T s = T(0);
      for (l2_i64 r = r0; r < r1; r += 4)
        s = s + (((A(r, c) * x(r) + A(r + 1, c) * x(r + 1)) + A(r + 2, c) * x(r + 2)) +
                 A(r + 3, c) * x(r + 3));
      y(c) = s * alpha + y(c);
    }
  }
  if (m16 == m) return;
  for (l2_i64 c = 0; c < n; ++c) {
    T s = T(0);
    for (l2_i64 r = m16; r < m; ++r) s = s + A(r, c) * x(r);
    y(c) = s * alpha + y(c);
  }
}

}  // namespace tesmira_test
