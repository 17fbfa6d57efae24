// The parts of the NEHALEM gemv orders that the single and double kernels
// share, over an element type T: the row blocks, gemv_n row by row and the
// last m mod 4 rows of gemv_t. A(i, j) reads the matrix, x(j) the vector,
// Y(i) is the result element.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace nehalem_gemv {

using i64 = std::int64_t;

// Blocks of `block` rows while whole blocks fit, then the rest down to a
// multiple of four.
inline std::vector<std::pair<i64, i64>> blocks_of(i64 m, i64 block) {
  std::vector<std::pair<i64, i64>> b;
  const i64 m1 = m & ~i64(3);
  for (i64 r0 = 0; r0 < m1; r0 += block) b.push_back({r0, std::min<i64>(block, m1 - r0)});
  return b;
}

// gemv_n, per block row: (with `eight` and contiguous x) eight columns e =
// ((a0 x0 + a2 x2) + a4 x4) + a6 x6, o the odd ones, acc = acc + alpha*(e +
// o); then four columns t = (((0 + a0 x0) + a1 x1) + a2 x2) + a3 x3, acc =
// t*alpha + acc; with contiguous x a pair (acc + a0 (x0 alpha)) + a1 (x1
// alpha) and a single column acc + a0 (x0 alpha), with strided x the last n
// mod 4 columns singly; acc is y (incy 1) or +0 then added to y. The last m
// mod 4 rows as sums from 0 in column order (in groups of four where the
// matrix is those rows alone with contiguous x), y = s*alpha + y.
template <class T, class FA, class FX, class FY>
void gemv_n(i64 m, i64 n, i64 lda, i64 incx, i64 incy, T alpha, FA A, FX x, FY Y, i64 block,
            bool eight) {
  const i64 m1 = m & ~i64(3), m3 = m - m1;
  for (auto [r0, nb] : blocks_of(m, block))
    for (i64 i = r0; i < r0 + nb; ++i) {
      T acc = incy == 1 ? Y(i) : T(0);
      i64 j = 0;
      if (eight && incx == 1)
        for (; j + 8 <= n; j += 8) {
          T e = T(0), o = T(0);
          for (int c = 0; c < 8; c += 2)
            e = e + A(i, j + c) * x(j + c), o = o + A(i, j + c + 1) * x(j + c + 1);
          acc = acc + alpha * (e + o);
        }
      for (; j + 4 <= n; j += 4) {
        T t = T(0);
        for (int c = 0; c < 4; ++c) t = t + A(i, j + c) * x(j + c);
        acc = t * alpha + acc;
      }
      if (incx == 1) {
        if (n & 2) {
          acc = (acc + A(i, j) * (x(j) * alpha)) + A(i, j + 1) * (x(j + 1) * alpha);
          j += 2;
        }
        if (n & 1) acc = acc + A(i, j) * (x(j) * alpha);
      } else {
        for (; j < n; ++j) acc = acc + A(i, j) * (x(j) * alpha);
      }
      Y(i) = incy == 1 ? acc : Y(i) + acc;
    }
  for (i64 i = m1; i < m; ++i) {
    T s = T(0);
    if (lda == m3 && incx == 1) {
      i64 j = 0;
      for (; j + 4 <= n; j += 4) {
        T p[4];
        for (int c = 0; c < 4; ++c) p[c] = A(i, j + c) * x(j + c);
        s = m3 == 1 ? s + (((p[0] + p[1]) + p[2]) + p[3]) : (s + (p[0] + p[1])) + (p[2] + p[3]);
      }
      for (; j < n; ++j) s = s + A(i, j) * x(j);
    } else {
      for (i64 j = 0; j < n; ++j) s = s + A(i, j) * x(j);
    }
    Y(i) = s * alpha + Y(i);
  }
}

// gemv_t, the last m mod 4 rows: ((a0 c0 + a1 c1) + a2 c2) + y, c_r =
// alpha*x_r.
template <class T, class FA, class FX, class FY>
void gemv_t_last_rows(i64 m, i64 n, T alpha, FA A, FX x, FY Y) {
  const i64 m1 = m & ~i64(3), m3 = m - m1;
  if (m3 == 0) return;
  for (i64 j = 0; j < n; ++j) {
    T s = A(m1, j) * (alpha * x(m1));
    if (m3 > 1) s = s + A(m1 + 1, j) * (alpha * x(m1 + 1));
    if (m3 > 2) s = s + A(m1 + 2, j) * (alpha * x(m1 + 2));
    Y(j) = s + Y(j);
  }
}

}  // namespace nehalem_gemv
