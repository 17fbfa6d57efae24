// The PRESCOTT double-complex matrix-vector products, all eight letters,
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
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/model_operands.h"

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

}  // namespace
