// The complex matrix-vector products of one scalar step at a time
// (LINES_CGEMV_SCALAR) of both precisions, in the NEHALEM table and in
// PRESCOTT's single-complex slots (the same code built again), and
// SANDYBRIDGE's single-complex slots (the same order on vectors: the
// column forms of cgemv_4.h, the set's own row forms), bit for bit against
// a scalar model of their order: every row sum of the column forms from
// zero over the columns in order and one alpha step; the row forms' column
// sums per row block from zero, one alpha step a block (through a zero w
// where y is strided), the tail rows' sum from the first tail product. The model is compiled without contraction, so every product is
// rounded before it is added, as the kernels do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/table_runs.h"
#include "support/unfused_tile_model.h"

namespace {

using i64 = std::int64_t;
using unfused_tile_model::rng;
using unfused_tile_model::same_bits;

// The tables that hold these kernels: NEHALEM's; PRESCOTT's, whose
// single-complex gemv is the same code built again (its double-complex
// gemv has an order of its own, prescott_zl2_test.cpp); SANDYBRIDGE's
// single-complex gemv (its double-complex one: kernel_cgemv_test.cpp).
// sub: the single-complex conjugated alpha step's imaginary part a
// difference subtracted (y - (ar ti - ai tr)); else, as double complex
// always, y + (ai tr - ar ti).
struct table_row {
  const char* name;
  const tesmira::target_table& t;
  tesmira::target_id target;
  bool sub;
};
const table_row kTables[] = {{"NEHALEM", kolvane_NEHALEM, tesmira::target_NEHALEM, true},
                             {"PRESCOTT", kolvane_PRESCOTT, tesmira::target_PRESCOTT, true},
                             {"SANDYBRIDGE", kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE, false}};
template <class T> bool holds_this_code(const char* table) {
  return sizeof(T) == 4 || std::strcmp(table, "NEHALEM") == 0;
}
// The rows of kTables that hold the code of precision T and that this build
// runs here (support/table_runs.h).
template <class T> std::vector<const table_row*> rows_here() {
  std::vector<const table_row*> out;
  for (const table_row& row : kTables)
    if (holds_this_code<T>(row.name) && table_runs::rows_run_here(row.target)) out.push_back(&row);
  return out;
}

template <class T> struct letters {
  using fn = int (*)(i64, i64, i64, T, T, const T*, i64, const T*, i64, T*, i64, T*);
  const char* name;
  fn f;
  bool row_form, conj_a, conj_s;
};

template <class T> std::vector<letters<T>> gemv_letters(const tesmira::target_table& t) {
  if constexpr (sizeof(T) == 4)
    return {{"n", t.cgemv_n, false, false, false}, {"r", t.cgemv_r, false, true, false},
            {"o", t.cgemv_o, false, true, true},   {"s", t.cgemv_s, false, false, true},
            {"t", t.cgemv_t, true, false, false},  {"c", t.cgemv_c, true, true, false},
            {"u", t.cgemv_u, true, true, true},    {"d", t.cgemv_d, true, false, true}};
  else
    return {{"n", t.zgemv_n, false, false, false}, {"r", t.zgemv_r, false, true, false},
            {"o", t.zgemv_o, false, true, true},   {"s", t.zgemv_s, false, false, true},
            {"t", t.zgemv_t, true, false, false},  {"c", t.zgemv_c, true, true, false},
            {"u", t.zgemv_u, true, true, true},    {"d", t.zgemv_d, true, false, true}};
}

// The model's steps: p(a, v) and y := y + alpha (.) t; for conj(t) the
// imaginary part subtracts (ar ti - ai tr) (sub) or adds (ai tr - ar ti).
template <class T> void prod(bool conj, const T* a, const T* v, T& pr, T& pi) {
  pr = conj ? a[0] * v[0] + a[1] * v[1] : a[0] * v[0] - a[1] * v[1];
  pi = conj ? a[0] * v[1] - a[1] * v[0] : a[0] * v[1] + a[1] * v[0];
}
template <class T> void step(bool conj, bool sub, T* y, T ar, T ai, T tr, T ti) {
  if (!conj) {
    y[0] = y[0] + (ar * tr - ai * ti);
    y[1] = y[1] + (ar * ti + ai * tr);
  } else {
    y[0] = y[0] + (ar * tr + ai * ti);
    if (sub)
      y[1] = y[1] - (ar * ti - ai * tr);
    else
      y[1] = y[1] + (ai * tr - ar * ti);
  }
}

template <class T>
void model(const letters<T>& l, bool sub, i64 nb, i64 m, i64 n, T ar, T ai, const T* a,
           i64 lda, const T* x, i64 incx, T* y, i64 incy) {
  const i64 m4 = m / 4 * 4;
  auto to_y = [&](T* y, T tr, T ti) { step(l.conj_s, sub && sizeof(T) == 4, y, ar, ai, tr, ti); };
  auto A = [&](i64 i, i64 j) { return a + 2 * (i + j * lda); };
  if (!l.row_form) {
    for (i64 i = 0; i < m; ++i) {
      T tr = 0, ti = 0;
      for (i64 j = 0; j < n; ++j) {
        T pr, pi;
        prod(l.conj_a, A(i, j), x + 2 * j * incx, pr, pi);
        tr = tr + pr, ti = ti + pi;
      }
      to_y(y + 2 * i * incy, tr, ti);
    }
    return;
  }
  for (i64 j = 0; j < n; ++j) {
    T* yj = y + 2 * j * incy;
    for (i64 r0 = 0; r0 < m4; r0 += nb) {
      T tr = 0, ti = 0;
      for (i64 i = r0; i < std::min(m4, r0 + nb); ++i) {
        T pr, pi;
        prod(l.conj_a, A(i, j), x + 2 * i * incx, pr, pi);
        tr = tr + pr, ti = ti + pi;
      }
      if (incy == 1) {
        to_y(yj, tr, ti);
      } else {
        T w[2] = {0, 0};
        to_y(w, tr, ti);
        yj[0] = yj[0] + w[0], yj[1] = yj[1] + w[1];
      }
    }
    if (m4 < m) {
      T tr, ti;
      prod(l.conj_a, A(m4, j), x + 2 * m4 * incx, tr, ti);
      for (i64 i = m4 + 1; i < m; ++i) {
        T pr, pi;
        prod(l.conj_a, A(i, j), x + 2 * i * incx, pr, pi);
        tr = tr + pr, ti = ti + pi;
      }
      to_y(yj, tr, ti);
    }
  }
}

// Every letter on shapes across the row blocks (NB 2048 single, 1024
// double), with tails of one to three rows, four-column groups and their
// rest (SANDYBRIDGE's row forms: groups of eight, then four, then one to
// three columns), unit, strided and negative increments; y and the work buffer (its
// documented size) are checked to the last bit and for writes past them.
template <class T> void run_letters(i64 nb) {
  rng r(11);
  const T canary = T(-7.25);
  const i64 shapes[][3] = {{1, 1, 1},  {3, 5, 3},  {4, 4, 4},  {7, 6, 9},   {8, 3, 8},
                           {12, 9, 13}, {nb, 2, nb}, {2 * nb + 7, 5, 2 * nb + 7},
                           {10, 12, 11}, {16, 15, 17}, {nb + 6, 13, nb + 9}};
  const i64 incs[][2] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}, {3, 1}};
  const auto rows = rows_here<T>();
  SKIP_IF_NONE_RAN(rows.size());
  for (const table_row* row : rows)
    for (const auto& l : gemv_letters<T>(row->t))
    for (const auto& sh : shapes)
      for (const auto& in : incs) {
        const i64 m = sh[0], n = sh[1], lda = sh[2], incx = in[0], incy = in[1];
        const i64 lx = l.row_form ? m : n, ly = l.row_form ? n : m;
        std::vector<T> a = r.values<T>(2 * lda * n);
        std::vector<T> x = r.values<T>(2 * lx * std::abs(incx));
        std::vector<T> y = r.values<T>(2 * ly * std::abs(incy));
        const T ar = r.value<T>(), ai = r.value<T>();
        // The start of a vector with a negative increment is its last
        // element in memory.
        const T* xs = x.data() + (incx < 0 ? 2 * (lx - 1) * -incx : 0);
        std::vector<T> want = y;
        model(l, row->sub, nb, m, n, ar, ai, a.data(), lda, xs, incx,
              want.data() + (incy < 0 ? 2 * (ly - 1) * -incy : 0), incy);
        const i64 m4 = m / 4 * 4;
        const i64 words = (!l.row_form || incx != 1) ? 2 * std::min(m4, nb) : 0;
        std::vector<T> buf(words + 8, canary);
        l.f(m, n, 0, ar, ai, a.data(), lda, xs, incx,
            y.data() + (incy < 0 ? 2 * (ly - 1) * -incy : 0), incy, buf.data());
        EXPECT_TRUE(same_bits(y, want))
            << row->name << " " << l.name << " " << m << "x" << n << " incx " << incx << " incy " << incy;
        for (i64 k = words; k < words + 8; ++k)
          ASSERT_EQ(buf[k], canary) << l.name << " wrote past the buffer at " << m << "x" << n;
      }
}

TEST(CplxGemvScalar, SingleLettersFollowTheirOrder) { run_letters<float>(2048); }
TEST(CplxGemvScalar, DoubleLettersFollowTheirOrder) { run_letters<double>(1024); }

// A zero part's sign shows where a sum starts: the column forms' sums and
// the row forms' block sums start at +0.0, the row forms' tail sum at its
// first product, and a strided y takes the step through +0.0 first.
TEST(CplxGemvScalar, SumsStartWhereTheirOrderSays) {
  auto check = [](auto zero) {
    using T = decltype(zero);
    const auto rows = rows_here<T>();
    for (const table_row* row : rows)
    for (const auto& l : gemv_letters<T>(row->t))
      for (i64 m : {3, 4, 7})
        for (i64 n : {2, 12})
        for (i64 incy : {1, 2}) {
          const i64 ly = l.row_form ? n : m;
          std::vector<T> a(2 * m * n, T(-0.0)), x(2 * (l.row_form ? m : n), T(1));
          std::vector<T> y(2 * ly * incy, T(-0.0)), want = y, buf(2 * m + 8);
          model(l, row->sub, 4096, m, n, T(1), T(-0.0), a.data(), m, x.data(), 1, want.data(), incy);
          l.f(m, n, 0, T(1), T(-0.0), a.data(), m, x.data(), 1, y.data(), incy, buf.data());
          for (size_t k = 0; k < y.size(); ++k)
            EXPECT_EQ(std::signbit(y[k]), std::signbit(want[k]))
                << row->name << " " << l.name << " m " << m << " n " << n << " incy " << incy
                << " at " << k;
        }
    return rows.size();
  };
  const std::size_t ran = check(0.0f) + check(0.0);
  SKIP_IF_NONE_RAN(ran);
}

}  // namespace
