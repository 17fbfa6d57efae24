// The order of kernel/shared/symv_xcopy.h (the PILEDRIVER symmetric
// products of both real precisions, W = 2 or 4 lanes) on X = alpha x and
// Y = y: lane (i mod W) of column k's sum takes X_i A(i, k) and Y_i takes
// A(i, k) X_k column after column, W rows at a time; the rows left over in
// pieces of W/2 .. 1 rows from lane 0; the diagonal blocks as the header
// says; each sum's lanes added neighbours first.
//
// And the check both precisions' tests share on integer values, where every
// sum is exact: y + alpha A x over the columns a call names, against the
// plain definition (so that the model cannot share a fault with the
// kernels).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/target_table.h"

template <class T, int W> struct symv_xcopy_model {
  using i64 = std::int64_t;
  bool upper;
  i64 m, lda;
  const T* a;
  std::vector<T> X, Y;
  T A(i64 i, i64 c) const { return a[i + c * lda]; }
  T S(i64 r, i64 c) const { return (upper ? r <= c : r >= c) ? A(r, c) : A(c, r); }
  struct sum {
    T l[W] = {};
  };
  void row(i64 i, int lane, i64 j, int nc, sum* s) {
    for (int k = 0; k < nc; ++k) {
      s[k].l[lane] = s[k].l[lane] + X[i] * A(i, j + k);
      Y[i] = Y[i] + A(i, j + k) * X[j + k];
    }
  }
  void rows(i64 from, i64 to, i64 j, int nc, sum* s) {
    i64 i = from;
    for (; i + W <= to; i += W)
      for (int l = 0; l < W; ++l) row(i + l, l, j, nc, s);
    for (int h = W / 2; h >= 1; h /= 2)
      if ((to - i) & h) {
        for (int l = 0; l < h; ++l) row(i + l, l, j, nc, s);
        i += h;
      }
  }
  static T lanes(const sum& s) {
    if constexpr (W == 2)
      return s.l[0] + s.l[1];
    else
      return (s.l[0] + s.l[1]) + (s.l[2] + s.l[3]);
  }
  void finish(i64 j, int nc, const sum* s) {
    for (int k = 0; k < nc; ++k) Y[j + k] = Y[j + k] + lanes(s[k]);
  }
  void diagonal(i64 j, sum* s, bool assign) {
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; c += W)
        for (int l = 0; l < W; ++l) {
          const T p = S(j + k, j + c + l) * X[j + c + l];
          s[k].l[l] = assign && c == 0 ? p : s[k].l[l] + p;
        }
  }
  void run(i64 offset) {
    if (upper) {
      i64 j = m - offset;
      for (; j + 4 <= m; j += 4) {
        sum s[4];
        rows(0, j, j, 4, s);
        diagonal(j, s, false);
        finish(j, 4, s);
      }
      if (m - j >= 2) {
        sum s[2];
        rows(0, j, j, 2, s);
        s[0].l[0] = s[0].l[0] + A(j, j) * X[j];
        s[0].l[1] = s[0].l[1] + A(j, j + 1) * X[j + 1];
        s[1].l[0] = s[1].l[0] + A(j, j + 1) * X[j];
        s[1].l[1] = s[1].l[1] + A(j + 1, j + 1) * X[j + 1];
        finish(j, 2, s);
        j += 2;
      }
      if (j < m) {
        T t = T(0);
        for (i64 i = 0; i < j; ++i) {
          t = t + X[i] * A(i, j);
          Y[i] = Y[i] + A(i, j) * X[j];
        }
        t = t + A(j, j) * X[j];
        Y[j] = Y[j] + t;
      }
      return;
    }
    i64 j = 0;
    for (; j + 4 <= offset; j += 4) {
      sum s[4];
      diagonal(j, s, true);
      rows(j + 4, m, j, 4, s);
      finish(j, 4, s);
    }
    if (offset - j >= 2) {
      sum s[2];
      s[0].l[0] = A(j, j) * X[j];
      s[0].l[1] = A(j + 1, j) * X[j + 1];
      s[1].l[0] = A(j + 1, j) * X[j];
      s[1].l[1] = A(j + 1, j + 1) * X[j + 1];
      rows(j + 2, m, j, 2, s);
      finish(j, 2, s);
      j += 2;
    }
    if (j < offset) Y[j] = Y[j] + A(j, j) * X[j];
  }
};

template <class T>
void expect_symv_shares(tesmira::tf_symv<T>* symv_U, tesmira::tf_symv<T>* symv_L) {
  using i64 = std::int64_t;
  for (i64 m : {1, 6, 7, 10, 12, 13, 29})
    for (bool upper : {true, false})
      for (i64 offset : {m, upper ? m - m / 8 * 4 : m / 8 * 4, i64(4)}) {
        if (offset < 1 || offset > m) continue;
        if (upper ? (m - offset) % 4 != 0 : (offset % 4 != 0 && offset != m)) continue;
        const i64 lda = m + 1;
        std::vector<T> a(lda * m), x(m), y(m), want;
        for (i64 i = 0; i < lda * m; ++i) a[i] = T(int(i * 7 % 9) - 4);
        for (i64 i = 0; i < m; ++i) x[i] = T(int(i * 5 % 7) - 3), y[i] = T(int(i % 5) - 2);
        want = y;
        const i64 j0 = upper ? m - offset : 0, j1 = upper ? m : offset;
        for (i64 j = j0; j < j1; ++j)
          for (i64 i = 0; i < m; ++i) {
            if (upper ? i > j : i < j) continue;
            want[i] += T(2) * a[i + j * lda] * x[j];
            if (i != j) want[j] += T(2) * a[i + j * lda] * x[i];
          }
        std::vector<T> buffer(2 * m + 256);
        (upper ? symv_U : symv_L)(m, offset, T(2), a.data(), lda, x.data(), 1, y.data(), 1,
                                  buffer.data());
        EXPECT_EQ(y, want) << (upper ? "U" : "L") << " m " << m << " offset " << offset;
      }
}
