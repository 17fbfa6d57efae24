// Scalar models of the orders of the FMA4 sets' shared Level-1 and
// Level-2 helpers, shared by the family tests of both real precisions:
//   the double dot product of kernel/shared/dl12_fused_2lane.h: below;
//   gemv_n (single, kernel/shared/sl2_fused_4lane.h): a group of four rows
//   of an eight-column group sums its
//   columns in one fused chain from +0.0, t := fma(alpha, chain, t), except
//   the first group of a block whose row count is 4 more than a multiple of
//   8, which sums the even and the odd columns apart (E, O) and takes E + O;
//   a four-column group always sums E over columns 0, 2 and O over 1, 3 and
//   takes O + E.
//   gemv_t (single): lane r mod 4 takes row r by fused multiply-adds from
//   +0.0; the sum is (l0 + l1) + (l2 + l3).
//   The single gemv under the frames of kernel/shared/sl2.h at a given row
//   block, and the symmetric products over L-lane fused helpers: below.
// The single dot product of the FMA4 sets is tesmira_test::sdot_model
// (support/l1_models.h) at four fused lanes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/l1_models.h"

namespace fma4_l12 {

using i64 = std::int64_t;

// Lane sum of L lanes: l0 + l1, or (l0 + l1) + (l2 + l3).
template <class T, int L> T lane_sum(const T* l) {
  if constexpr (L == 2)
    return l[0] + l[1];
  else
    return (l[0] + l[1]) + (l[2] + l[3]);
}

// The double dot product of kernel/shared/dl12_fused_2lane.h: with unit
// increments, a first product alone into lane 0 of P_0 where y is off its
// 16-byte boundary, then lane l of P_q takes element 2q + l of every
// sixteen (fused), the rest in blocks of 8, 4 and 2 into P_0.. and a last
// element into lane 0 of P_0; other increments element i of the whole
// groups of eight into lane 0 of P_(i mod 4), the rest into P_0. Lanes
// t_l = (P0_l + P1_l) + (P2_l + P3_l), then t_0 + t_1.
inline double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  double p[4][2] = {};
  if (incx == 1 && incy == 1) {
    if (reinterpret_cast<std::uintptr_t>(y) % 16 != 0) {
      p[0][0] = x[0] * y[0];
      ++x, ++y, --n;
    }
    const i64 nb = n / 16 * 16;
    i64 i = 0;
    for (; i < nb; ++i) p[(i / 2) % 4][i % 2] = std::fma(x[i], y[i], p[(i / 2) % 4][i % 2]);
    const i64 r = n - nb;
    auto pairs = [&](int count) {
      for (int q = 0; q < count; ++q, i += 2)
        for (int l = 0; l < 2; ++l) p[q][l] = std::fma(x[i + l], y[i + l], p[q][l]);
    };
    if (r & 8) pairs(4);
    if (r & 4) pairs(2);
    if (r & 2) pairs(1);
    if (r & 1) p[0][0] = std::fma(x[i], y[i], p[0][0]);
  } else {
    for (i64 i = 0; i < n; ++i) {
      const int q = i < (n & ~i64(7)) ? int(i % 4) : 0;
      p[q][0] = std::fma(x[i * incx], y[i * incy], p[q][0]);
    }
  }
  double t[2];
  for (int l = 0; l < 2; ++l) t[l] = (p[0][l] + p[1][l]) + (p[2][l] + p[3][l]);
  return t[0] + t[1];
}

// Row i (of nb in its block) of a W-column group from column j; A(c) and
// X(c) give the row's element of column c and x_c.
template <int W, class FA, class FX>
float gemv_n_group(i64 i, i64 nb, FA A, FX X, i64 j, float alpha, float t) {
  if (W == 4 || (i < 4 && (nb & 4))) {
    float e = 0.0f, o = 0.0f;
    for (int k = 0; k < W; k += 2) {
      e = std::fma(A(j + k), X(j + k), e);
      o = std::fma(A(j + k + 1), X(j + k + 1), o);
    }
    return std::fma(alpha, W == 4 ? o + e : e + o, t);
  }
  float s = 0.0f;
  for (int k = 0; k < W; ++k) s = std::fma(A(j + k), X(j + k), s);
  return std::fma(alpha, s, t);
}

// One column's sum over nb rows; A(i) and X(i) give row i's element and x_i.
template <class FA, class FX> float gemv_t_sum(i64 nb, FA A, FX X) {
  float l[4] = {};
  for (i64 i = 0; i < nb; ++i) l[i % 4] = std::fma(X(i), A(i), l[i % 4]);
  return lane_sum<float, 4>(l);
}

// gemv_n under the frame of kernel/shared/sl2.h: rows in blocks of `block` (of the first m -
// m mod 4; 4096 on the BULLDOZER and PILEDRIVER tables, 2048 on
// STEAMROLLER's); with y contiguous (direct) the helpers add into y itself, else
// into a cleared block then added to y. Contiguous x: groups of eight
// columns, one of four, a pair (t + c0 * alpha x0, then + c1 * alpha x1,
// rounded), a single column (t + c * alpha x); other increments: groups of
// four, the rest singly. The helpers' orders are those above.
// The last m mod 4 rows: a rounded sum over the columns, y + sum * alpha.
inline std::vector<float> gemv_n_model(i64 m, i64 n, float alpha, const std::vector<float>& a,
                                       i64 lda, const float* x, i64 incx, std::vector<float> y,
                                       bool direct, i64 block) {
  const i64 m1 = m & ~i64(3);
  for (i64 b0 = 0; b0 < m1; b0 += block) {
    const i64 nb = std::min<i64>(block, m1 - b0);
    for (i64 i = 0; i < nb; ++i) {
      const i64 r = b0 + i;
      float t = direct ? y[r] : 0.0f;
      auto A = [&](i64 j) { return a[r + j * lda]; };
      auto X = [&](i64 j) { return x[j * incx]; };
      i64 j = 0;
      if (incx == 1) {
        for (; n - j >= 8; j += 8) t = gemv_n_group<8>(i, nb, A, X, j, alpha, t);
        if (n - j >= 4) t = gemv_n_group<4>(i, nb, A, X, j, alpha, t), j += 4;
        if (n & 2) {
          t = (t + A(j) * (alpha * X(j))) + A(j + 1) * (alpha * X(j + 1));
          j += 2;
        }
        if (n & 1) t = t + A(j) * (alpha * X(j));
      } else {
        for (; n - j >= 4; j += 4) t = gemv_n_group<4>(i, nb, A, X, j, alpha, t);
        for (; j < n; ++j) t = t + A(j) * (alpha * X(j));
      }
      y[r] = direct ? t : y[r] + t;
    }
  }
  for (i64 r = m1; r < m; ++r) {
    float t = 0.0f;
    for (i64 j = 0; j < n; ++j) t = t + a[r + j * lda] * x[j * incx];
    y[r] = t * alpha + y[r];
  }
  return y;
}

// gemv_t under the frame of kernel/shared/sl2.h: per block of `block` rows each column's sum
// by the helper's order (every column, the last n mod 4 too), y + alpha * s;
// the last m mod 4 rows: s = ((ax0 a0 + ax1 a1) + ax2 a2) with ax = alpha
// x, rounded, y + s.
inline std::vector<float> gemv_t_model(i64 m, i64 n, float alpha, const std::vector<float>& a,
                                       i64 lda, const float* x, i64 incx, std::vector<float> y,
                                       i64 incy, i64 block) {
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  for (i64 b0 = 0; b0 < m1; b0 += block) {
    const i64 nb = std::min<i64>(block, m1 - b0);
    for (i64 j = 0; j < n; ++j) {
      const float s = gemv_t_sum(
          nb, [&](i64 i) { return a[b0 + i + j * lda]; },
          [&](i64 i) { return x[(b0 + i) * incx]; });
      y[j * incy] = alpha * s + y[j * incy];
    }
  }
  if (m3) {
    float ax[3];
    for (i64 r = 0; r < m3; ++r) ax[r] = alpha * x[(m1 + r) * incx];
    for (i64 j = 0; j < n; ++j) {
      const float* c = a.data() + m1 + j * lda;
      float s = ax[0] * c[0];
      if (m3 > 1) s = s + ax[1] * c[1];
      if (m3 > 2) s = s + ax[2] * c[2];
      y[j * incy] = s + y[j * incy];
    }
  }
  return y;
}

// The symmetric products' order with unit increments (the shared routines
// over the set's L-lane helpers): blocks of four columns; the helper rows
// L at a time, y_i := fma(a3, t3, fma(a2, t2, fma(a1, t1, fma(a0, t0,
// y_i)))) and per column lane (i mod L) of its accumulator := fma(a_c, x_i,
// ...), its lane sum added to the column sum; the other rows with rounded
// products.
template <class T, int L> struct symv_model {
  i64 m;
  T alpha;
  const T* a;
  i64 lda;
  const T* x;
  T* y;
  T A(i64 i, i64 j) const { return a[i + j * lda]; }
  void helper(i64 from, i64 to, i64 j, const T* t1, T* t2) const {
    T acc[4][L] = {};
    for (i64 i = from; i < to; ++i) {
      T v = y[i];
      for (int c = 0; c < 4; ++c) v = std::fma(A(i, j + c), t1[c], v);
      y[i] = v;
      for (int c = 0; c < 4; ++c) acc[c][i % L] = std::fma(A(i, j + c), x[i], acc[c][i % L]);
    }
    for (int c = 0; c < 4; ++c) t2[c] = lane_sum<T, L>(acc[c]) + t2[c];
  }
  void upper_column(i64 j) const {
    const T t1 = alpha * x[j];
    T t2 = T(0);
    for (i64 i = 0; i < j; ++i) {
      y[i] = y[i] + t1 * A(i, j);
      t2 = t2 + A(i, j) * x[i];
    }
    y[j] = y[j] + (t1 * A(j, j) + alpha * t2);
  }
  void lower_column(i64 j) const {
    const T t1 = alpha * x[j];
    y[j] = y[j] + t1 * A(j, j);
    T t2 = T(0);
    for (i64 i = j + 1; i < m; ++i) {
      y[i] = y[i] + t1 * A(i, j);
      t2 = t2 + A(i, j) * x[i];
    }
    y[j] = y[j] + alpha * t2;
  }
  void upper(i64 offset) const {
    const i64 j0 = m - offset, jend = offset < 16 ? j0 : m - (offset & 3);
    for (i64 j = j0; j < jend; j += 4) {
      T t1[4], t2[4] = {};
      for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
      const i64 j1 = j & ~i64(7);
      if (j1 > 0) helper(0, j1, j, t1, t2);
      T part[4] = {};
      for (i64 i = j1; i < j; ++i) {
        y[i] = y[i] + (((A(i, j) * t1[0] + A(i, j + 1) * t1[1]) + A(i, j + 2) * t1[2]) +
                       A(i, j + 3) * t1[3]);
        for (int c = 0; c < 4; ++c) part[c] = part[c] + A(i, j + c) * x[i];
      }
      for (int c = 0; c < 4; ++c) t2[c] = t2[c] + part[c];
      for (int c = 0; c < 4; ++c) {
        for (i64 i = j; i < j + c; ++i) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
        y[j + c] = y[j + c] + (t1[c] * A(j + c, j + c) + alpha * t2[c]);
      }
    }
    for (i64 j = jend; j < m; ++j) upper_column(j);
  }
  void lower(i64 offset) const {
    const i64 off4 = offset & ~i64(3), m4 = m & ~i64(3);
    for (i64 j = 0; j < off4; j += 4) {
      T t1[4], t2[4] = {};
      for (int c = 0; c < 4; ++c) {
        t1[c] = alpha * x[j + c];
        y[j + c] = y[j + c] + t1[c] * A(j + c, j + c);
      }
      for (int c = 0; c < 3; ++c)
        for (i64 i = j + c + 1; i < j + 4; ++i) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
      i64 i = j + 4;
      if (m - j >= 13) {
        helper(i, m4, j, t1, t2);
        i = m4;
      }
      for (; i < m; ++i)
        for (int c = 0; c < 4; ++c) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
      for (int c = 0; c < 4; ++c) y[j + c] = y[j + c] + alpha * t2[c];
    }
    for (i64 j = off4; j < offset; ++j) lower_column(j);
  }
};

}  // namespace fma4_l12
