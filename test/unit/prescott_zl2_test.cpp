// The PRESCOTT double-complex matrix-vector products, the set's own code (no
// other table binds them), all eight letters,
// bit for bit against a scalar model of their order. Column forms (n, r,
// o, s): alpha folded into each column's multiplier t (alpha x_c, or alpha
// conj(x_c) as (xr ar + xi ai, -(xi ar - xr ai))) and t' = (ti, -tr) (n,
// r) or (-ti, tr) (o, s); each row's sum from +0.0 takes re(a) t, then
// -/+ im(a) t', column by column; y + sum. Row forms (t, c, u, d): per row
// block of 2^19 and column, (sum ar xr, sum ai xi) and the cross sums
// (sum ai xr, sum ar xi) (conj(A): subtracted from +0.0), one lane's sign
// flipped, the lanes added, alpha applied once, y + that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/model_operands.h"
#include "support/table_runs.h"

namespace {

using i64 = std::int64_t;
const tesmira::target_table& pr = kolvane_PRESCOTT;

struct letter {
  const char* name;
  tesmira::tf_cgemv<double>* f;
  bool row_form, conj_a, conj_x;
};

void model(const letter& l, i64 m, i64 n, double ar, double ai, const double* a, i64 lda,
           const double* x, i64 incx, double* y, i64 incy) {
  auto A = [&](i64 i, i64 j) { return a + 2 * (i + j * lda); };
  if (!l.row_form) {
    for (i64 i = 0; i < m; ++i) {
      double s0 = 0.0, s1 = 0.0;
      for (i64 c = 0; c < n; ++c) {
        const double xr = x[2 * c * incx], xi = x[2 * c * incx + 1];
        double t0, t1, u0, u1;
        if (l.conj_x) {
          t0 = xr * ar + xi * ai, t1 = -(xi * ar - xr * ai);
          u0 = -t1, u1 = t0;
        } else {
          t0 = xr * ar - xi * ai, t1 = xr * ai + xi * ar;
          u0 = t1, u1 = -t0;
        }
        const double re = A(i, c)[0], im = A(i, c)[1];
        s0 = s0 + re * t0, s1 = s1 + re * t1;
        if (l.conj_a == l.conj_x)
          s0 = s0 - im * u0, s1 = s1 - im * u1;
        else
          s0 = s0 + im * u0, s1 = s1 + im * u1;
      }
      y[2 * i * incy] = y[2 * i * incy] + s0;
      y[2 * i * incy + 1] = y[2 * i * incy + 1] + s1;
    }
    return;
  }
  const i64 block = i64(1) << 19;
  for (i64 r0 = 0; r0 < m; r0 += block) {
    const i64 r1 = std::min(m, r0 + block);
    for (i64 j = 0; j < n; ++j) {
      double p0 = 0.0, p1 = 0.0, q0 = 0.0, q1 = 0.0;
      for (i64 i = r0; i < r1; ++i) {
        const double er = A(i, j)[0], ei = A(i, j)[1];
        const double xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
        p0 = p0 + er * xr, p1 = p1 + ei * xi;
        q0 = l.conj_a ? q0 - ei * xr : q0 + ei * xr;
        q1 = l.conj_a ? q1 - er * xi : q1 + er * xi;
      }
      const double tr = l.conj_a == l.conj_x ? p0 + -p1 : p0 + p1;
      const double ti = l.conj_a == l.conj_x ? q0 + q1 : q0 + -q1;
      y[2 * j * incy] = y[2 * j * incy] + (ar * tr - ai * ti);
      y[2 * j * incy + 1] = y[2 * j * incy + 1] + (ar * ti + ai * tr);
    }
  }
}

const letter kLetters[] = {{"n", pr.zgemv_n, false, false, false}, {"r", pr.zgemv_r, false, true, false},
                           {"o", pr.zgemv_o, false, false, true},  {"s", pr.zgemv_s, false, true, true},
                           {"t", pr.zgemv_t, true, false, false},  {"c", pr.zgemv_c, true, true, false},
                           {"u", pr.zgemv_u, true, false, true},   {"d", pr.zgemv_d, true, true, true}};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), 8 * a.size()) == 0;
}

// Every letter over column groups and their rest, row tails, A on and off
// a 16-byte boundary, strided and negative increments; signed zeros in
// some operands (the sums' +0.0 starts and the sign flips show there) and
// an infinity in A in others. Everything around y keeps its bits.
TEST(PrescottZgemv, LettersFollowTheirOrder) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  const i64 shapes[][3] = {{1, 1, 1}, {2, 3, 2}, {3, 5, 4}, {4, 4, 4}, {7, 6, 9}, {9, 7, 9}, {16, 2, 17}};
  const i64 incs[][2] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}};
  unsigned seed = 1;
  for (const letter& l : kLetters)
    for (const auto& sh : shapes)
      for (const auto& in : incs)
        for (int aoff : {0, 1}) {
          const i64 m = sh[0], n = sh[1], lda = sh[2], incx = in[0], incy = in[1];
          const i64 lx = l.row_form ? m : n, ly = l.row_form ? n : m;
          const i64 ax = std::abs(incx), ay = std::abs(incy);
          tesmira_test::operands<double> op(2 * lda * n + 1, 2 * lx * ax, 2 * ly * ay + 4, seed++);
          const double* a = op.a.data() + aoff;
          const double* x = op.b.data() + (incx < 0 ? 2 * (lx - 1) * ax : 0);
          std::vector<double> y = op.c, want = op.c;
          const i64 y0 = 2 + (incy < 0 ? 2 * (ly - 1) * ay : 0);
          model(l, m, n, op.alpha, op.beta, a, lda, x, incx, want.data() + y0, incy);
          std::vector<double> buf(2 * m + 16);
          l.f(m, n, 0, op.alpha, op.beta, a, lda, x, incx, y.data() + y0, incy, buf.data());
          EXPECT_TRUE(same_bits(y, want)) << l.name << " " << m << "x" << n << " incs " << incx << ","
                                          << incy << " a off " << aoff << " seed " << seed - 1;
        }
}

// The row forms give y one update per block of 2^19 rows; no columns leave
// y and the buffer untouched.
TEST(PrescottZgemv, RowBlocksAndEmptyShapes) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  const i64 m = (i64(1) << 19) + 3;
  tesmira_test::operands<double> op(2 * m, 2 * m, 4, 7);
  for (const letter& l : kLetters) {
    if (!l.row_form) continue;
    std::vector<double> y = op.c, want = op.c, buf(2 * m);
    model(l, m, 1, op.alpha, op.beta, op.a.data(), m, op.b.data(), 1, want.data(), 1);
    l.f(m, 1, 0, op.alpha, op.beta, op.a.data(), m, op.b.data(), 1, y.data(), 1, buf.data());
    EXPECT_TRUE(same_bits(y, want)) << l.name;
  }
  for (const letter& l : kLetters) {
    std::vector<double> y(8, 3.0), buf(16, 5.0);
    l.f(3, 0, 0, 1.0, 0.0, op.a.data(), 3, op.b.data(), 1, y.data(), 1, buf.data());
    l.f(0, 3, 0, 1.0, 0.0, op.a.data(), 3, op.b.data(), 1, y.data(), 1, buf.data());
    EXPECT_EQ(y, std::vector<double>(8, 3.0)) << l.name;
    EXPECT_EQ(buf, std::vector<double>(16, 5.0)) << l.name;
  }
}

// The symmetric and Hermitian products: t = alpha x and i t per element;
// column pairs with the row pairs' eight steps, the lower form's odd last
// row, the diagonal block after (upper) or before (lower, its first
// products the start) the rows; an odd last column by its own sums (upper)
// or its diagonal (lower). Against this order bit for bit, and on small
// integers against the product with the full matrix.
struct cplx {
  double re, im;
};
void symv_model(bool upper, bool herm, i64 m, i64 offset, double ar, double ai, const double* a,
                i64 lda, const double* x, i64 incx, double* y, i64 incy) {
  const double s = herm ? -1.0 : 1.0;
  std::vector<cplx> t(m), it(m);
  for (i64 j = 0; j < m; ++j) {
    const double xr = x[2 * j * incx], xi = x[2 * j * incx + 1];
    t[j] = {ar * xr + (-ai) * xi, ai * xr + ar * xi};
    it[j] = {-t[j].im, t[j].re};
  }
  auto Y = [&](i64 r) -> cplx& { return *reinterpret_cast<cplx*>(y + 2 * r * incy); };
  auto re = [&](i64 r, i64 c) { return a[2 * (r + c * lda)]; };
  auto im = [&](i64 r, i64 c) { return a[2 * (r + c * lda) + 1]; };
  auto add = [](cplx& v, double f, const cplx& w) { v.re = v.re + f * w.re, v.im = v.im + f * w.im; };
  // Element (r, k) into acc (from t(r)) and y(r) (from t(k)).
  auto re_step = [&](cplx& acc, i64 r, i64 k) { add(acc, re(r, k), t[r]), add(Y(r), re(r, k), t[k]); };
  auto im_step = [&](cplx& acc, i64 r, i64 k) { add(acc, s * im(r, k), it[r]), add(Y(r), im(r, k), it[k]); };
  auto pair = [&](cplx& a0, cplx& a1, i64 r, i64 c) {
    re_step(a0, r, c), re_step(a1, r + 1, c + 1), im_step(a0, r, c), im_step(a1, r + 1, c + 1);
    re_step(a0, r + 1, c), re_step(a1, r, c + 1), im_step(a0, r + 1, c), im_step(a1, r, c + 1);
  };
  auto diag = [&](cplx& a0, cplx& a1, i64 c) {
    const i64 dr = upper ? c : c + 1, dc = upper ? c + 1 : c;
    const double sU = upper ? s : 1.0, sL = upper ? 1.0 : s;
    if (upper) {
      add(a0, re(c, c), t[c]), add(a1, re(dr, dc), t[c]);
    } else {
      a0 = {re(c, c) * t[c].re, re(c, c) * t[c].im};
      a1 = {re(dr, dc) * t[c].re, re(dr, dc) * t[c].im};
    }
    if (!herm) add(a0, im(c, c), it[c]);
    add(a1, sU * im(dr, dc), it[c]);
    add(a0, re(dr, dc), t[c + 1]), add(a1, re(c + 1, c + 1), t[c + 1]);
    add(a0, sL * im(dr, dc), it[c + 1]);
    if (!herm) add(a1, im(c + 1, c + 1), it[c + 1]);
  };
  auto finish = [&](const cplx& a0, const cplx& a1, i64 c) {
    Y(c).re = Y(c).re + a0.re, Y(c).im = Y(c).im + a0.im;
    Y(c + 1).re = Y(c + 1).re + a1.re, Y(c + 1).im = Y(c + 1).im + a1.im;
  };
  if (upper) {
    i64 c = m - offset;
    for (; c + 2 <= m; c += 2) {
      cplx a0{0.0, 0.0}, a1{0.0, 0.0};
      for (i64 r = 0; r < c; r += 2) pair(a0, a1, r, c);
      diag(a0, a1, c);
      finish(a0, a1, c);
    }
    if (c < m) {
      cplx p{0.0, 0.0}, q{0.0, 0.0};
      for (i64 r = 0; r < c; ++r) re_step(p, r, c), im_step(q, r, c);
      add(p, re(c, c), t[c]);
      if (!herm) add(q, im(c, c), it[c]);
      Y(c).re = Y(c).re + (p.re + q.re), Y(c).im = Y(c).im + (p.im + q.im);
    }
    return;
  }
  i64 c = 0;
  for (; c + 2 <= offset; c += 2) {
    cplx a0, a1;
    diag(a0, a1, c);
    i64 r = c + 2;
    for (; r + 1 < m; r += 2) pair(a0, a1, r, c);
    if (r < m) re_step(a0, r, c), im_step(a0, r, c), re_step(a1, r, c + 1), im_step(a1, r, c + 1);
    finish(a0, a1, c);
  }
  if (c < offset) {
    add(Y(c), re(c, c), t[c]);
    if (!herm) add(Y(c), im(c, c), it[c]);
  }
}

TEST(PrescottZsymv, ProductsFollowTheirOrder) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  unsigned seed = 3;
  for (bool upper : {true, false})
    for (bool herm : {false, true})
      for (i64 m : {1, 2, 3, 4, 5, 7, 8, 11, 16})
        for (i64 incx : {1, -2})
          for (i64 incy : {1, 3}) {
            std::vector<i64> offsets = {m};
            for (i64 q = 4; q < m; q += 4) offsets.push_back(upper ? m - q : q);
            for (i64 offset : offsets) {
              const i64 lda = m + 1;
              tesmira_test::operands<double> op(2 * lda * m, 2 * m * std::abs(incx), 2 * m * incy + 4, seed++);
              const double* x = op.b.data() + (incx < 0 ? 2 * (m - 1) * -incx : 0);
              std::vector<double> y = op.c, want = op.c;
              symv_model(upper, herm, m, offset, op.alpha, op.beta, op.a.data(), lda, x, incx,
                         want.data() + 2, incy);
              std::vector<double> buf(6 * m + 128, std::numeric_limits<double>::quiet_NaN());
              auto f = upper ? (herm ? pr.zhemv_U : pr.zsymv_U) : (herm ? pr.zhemv_L : pr.zsymv_L);
              f(m, offset, op.alpha, op.beta, op.a.data(), lda, x, incx, y.data() + 2, incy, buf.data() + 2);
              EXPECT_TRUE(same_bits(y, want)) << (herm ? "hemv " : "symv ") << (upper ? "U" : "L") << " m "
                                              << m << " offset " << offset << " incs " << incx << "," << incy;
            }
          }
}

// Small integers: the whole matrix's product exactly, the stored triangle
// mirrored (conjugated for the Hermitian forms, their diagonal real).
TEST(PrescottZsymv, WholeMatrixProductOnIntegers) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  for (bool upper : {true, false})
    for (bool herm : {false, true})
      for (i64 m : {1, 6, 9}) {
        const i64 lda = m;
        std::vector<double> a(2 * m * m), x(2 * m), y(2 * m), want;
        for (i64 k = 0; k < 2 * m * m; ++k) a[k] = double(int(k * 7 % 11) - 5);
        for (i64 k = 0; k < 2 * m; ++k) x[k] = double(int(k * 5 % 7) - 3), y[k] = double(k % 4);
        want = y;
        const double ar = 2, ai = -1;
        for (i64 r = 0; r < m; ++r)
          for (i64 c = 0; c < m; ++c) {
            const bool stored = upper ? r <= c : r >= c;
            const i64 sr = stored ? r : c, sc = stored ? c : r;
            double er = a[2 * (sr + sc * lda)], ei = a[2 * (sr + sc * lda) + 1];
            if (herm && !stored) ei = -ei;
            if (herm && r == c) ei = 0;
            const double pr_ = er * x[2 * c] - ei * x[2 * c + 1], pi = er * x[2 * c + 1] + ei * x[2 * c];
            want[2 * r] += ar * pr_ - ai * pi;
            want[2 * r + 1] += ar * pi + ai * pr_;
          }
        std::vector<double> buf(6 * m + 128);
        auto f = upper ? (herm ? pr.zhemv_U : pr.zsymv_U) : (herm ? pr.zhemv_L : pr.zsymv_L);
        f(m, m, ar, ai, a.data(), lda, x.data(), 1, y.data(), 1, buf.data());
        EXPECT_EQ(y, want) << (herm ? "hemv " : "symv ") << (upper ? "U" : "L") << " m " << m;
      }
}

}  // namespace
