// The order of kernel/shared/symv_xcopy.h (the PILEDRIVER symmetric
// products of both real precisions, W = 2 or 4 lanes) on X = alpha x and
// Y = y: lane (i mod W) of column k's sum takes X_i A(i, k) and Y_i takes
// A(i, k) X_k column after column, W rows at a time; the rows left over in
// pieces of W/2 .. 1 rows from lane 0; the diagonal blocks as the header
// says; each sum's lanes added neighbours first.
//
// The check of a double pair of kernels against the model at two lanes, and
// the check both precisions' tests share on integer values, where every
// sum is exact: y + alpha A x over the columns a call names, against the
// plain definition (so that the model cannot share a fault with the
// kernels).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "unit/kernel_vectors.h"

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

// Random values bit for bit against the two-lane model, every path of both
// routines (the offsets of the threaded parts included), strided vectors,
// and nothing written outside y and the work area's 16m + 512 bytes.
inline void expect_dsymv_order(tesmira::tf_symv<double>* symv_U, tesmira::tf_symv<double>* symv_L,
                               std::uint64_t seed) {
  using namespace dl;
  rng r(seed);
  int failures = 0;
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 10, 12, 13, 16, 17, 22, 37})
    for (bool upper : {true, false})
      for (i64 offset = 1; offset <= m; ++offset) {
        // The callers' cuts: U leaves a multiple of 4 before its columns; L
        // takes a multiple of 4 or all of them.
        if (upper ? (m - offset) % 4 != 0 : (offset % 4 != 0 && offset != m)) continue;
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, -1}, {-1, 3}}) {
          const i64 lda = m + 2;
          std::vector<double> a(lda * m);
          for (i64 jj = 0; jj < m; ++jj)
            for (i64 i = 0; i < lda; ++i) {
              const bool stored = i < m && (upper ? i <= jj : i >= jj);
              a[i + jj * lda] = stored ? r.value() : kNaN;  // the other triangle is never read
            }
          strided x(m, ix, 1), y(m, iy, 0);
          fill_random(x, r);
          fill_random(y, r);
          const double alpha = 1.0 + r.value() / 8;
          symv_xcopy_model<double, 2> md{upper, m, lda, a.data(), std::vector<double>(m),
                                         y.values()};
          for (i64 i = 0; i < m; ++i) md.X[i] = alpha * x[i];
          md.run(offset);
          const i64 work = 2 * m + 64;
          std::vector<double> buffer(work + 16, kCanary);
          (upper ? symv_U : symv_L)(m, offset, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy,
                                    buffer.data());
          const auto result = same_vec(y.values().data(), md.Y.data(), m);
          bool outside = !y.canaries_intact();
          for (i64 e = work; e < work + 16; ++e) outside |= bits(buffer[e]) != bits(kCanary);
          if ((!result || outside) && ++failures <= 10)
            ADD_FAILURE() << (upper ? "U" : "L") << " m " << m << " offset " << offset << " incs "
                          << ix << "," << iy << (outside ? ": wrote outside" : "") << " "
                          << result.message();
        }
      }
  EXPECT_EQ(failures, 0);
}
