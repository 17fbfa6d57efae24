// The complex matrix copy, add and packing kernels (the complex matrix
// copy lines, kernel/shared/lines/matcopy.h: out-of-place and in-place
// copies in every order and conjugation, the matrix add through the scal
// and axpby slots, the negating copy and the row-interchange copy), one row
// per table that binds them unfused at its own panel widths (tri_kernel_
// support.h, kCplxSets: HASWELL, ZEN, SANDYBRIDGE, NEHALEM, PRESCOTT, CORE2,
// BARCELONA), in single and double complex: bit for bit against their
// formulas (NaN compared as NaN where a value is computed), with
// infinities, NaNs and signed zeros in either part, and marker values where
// nothing may be written or read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "support/table_runs.h"
#include "tri_kernel_support.h"
#include "unit/table_rows.h"

using tesmira::target_table;
using dtri::i64;
using dtri::kCplxSets;
using dtri::marker;
using dtri::panel_of;
using dtri::same_arrays;
using dtri::same_bits;
using dtri::values;

namespace {

using tesmira::tf_comatcopy;
using tesmira::tf_cimatcopy;

// The copy slots by [row][trans][conj].
#define TT_MAT_SLOTS(p)                                                            \
  static constexpr tf_comatcopy<real>* target_table::*out[2][2][2] = {            \
      {{&target_table::p##omatcopy_k_cn, &target_table::p##omatcopy_k_cnc},        \
       {&target_table::p##omatcopy_k_ct, &target_table::p##omatcopy_k_ctc}},       \
      {{&target_table::p##omatcopy_k_rn, &target_table::p##omatcopy_k_rnc},        \
       {&target_table::p##omatcopy_k_rt, &target_table::p##omatcopy_k_rtc}}};      \
  static constexpr tf_cimatcopy<real>* target_table::*in[2][2][2] = {             \
      {{&target_table::p##imatcopy_k_cn, &target_table::p##imatcopy_k_cnc},        \
       {&target_table::p##imatcopy_k_ct, &target_table::p##imatcopy_k_ctc}},       \
      {{&target_table::p##imatcopy_k_rn, &target_table::p##imatcopy_k_rnc},        \
       {&target_table::p##imatcopy_k_rt, &target_table::p##imatcopy_k_rtc}}};
template <class T> struct mats;
template <> struct mats<float> {
  using real = float;
  TT_MAT_SLOTS(c)
};
template <> struct mats<double> {
  using real = double;
  TT_MAT_SLOTS(z)
};
#undef TT_MAT_SLOTS

// alpha z or alpha conj(z), each product rounded on its own.
template <class T> void model_scale(const T* al, bool conj, const T* z, T* d) {
  const T re = z[0], im = z[1];
  if (conj) {
    d[0] = al[0] * re + al[1] * im;
    d[1] = al[1] * re - al[0] * im;
  } else {
    d[0] = al[0] * re - al[1] * im;
    d[1] = al[0] * im + al[1] * re;
  }
}

template <class T> void matrix_copies_match_model() {
  const T alphas[][2] = {{1, 0}, {0, 0}, {T(0.5), T(-2)}, {T(-1.25), 0}};
  const i64 shapes[][2] = {{1, 1}, {2, 3}, {5, 4}, {4, 4}};
  for (const auto& set : dtri::cplx_sets_here())
    for (int row = 0; row < 2; ++row)
      for (int tr = 0; tr < 2; ++tr)
        for (int cj = 0; cj < 2; ++cj)
          for (const auto& al : alphas)
            for (const auto& sh : shapes) {
              const i64 rows = sh[0], cols = sh[1];
              // Lines of A (columns, or rows in row-major order) and of B.
              const i64 la = row ? rows : cols, na = row ? cols : rows;
              const i64 lb = tr ? na : la, nb = tr ? la : na;
              const i64 lda = na + 2, ldb = nb + 1;
              values<T> g(std::uint64_t(rows * 7 + cols + 50 * row + 100 * tr + 200 * cj), 5);
              const auto a = g.vec(std::size_t(2 * lda * la));
              std::vector<T> got(std::size_t(2 * ldb * lb), marker<T>()), want(got);
              for (i64 l = 0; l < la; ++l)
                for (i64 x = 0; x < na; ++x)
                  model_scale(al, cj != 0, a.data() + 2 * (x + l * lda),
                              want.data() + 2 * (tr ? l + x * ldb : x + l * ldb));
              (set.table->*mats<T>::out[row][tr][cj])(rows, cols, al[0], al[1], a.data(), lda,
                                                       got.data(), ldb);
              const std::string where = std::string(set.name) + (row ? " r" : " c") +
                                        (tr ? "t" : "n") + (cj ? "c " : " ") +
                                        std::to_string(rows) + "x" + std::to_string(cols) +
                                        " alpha (" + std::to_string(al[0]) + ", " +
                                        std::to_string(al[1]) + ")";
              ASSERT_TRUE(same_arrays(got, want, true)) << where << " out of place";
              // In place: the same values in A's own places (a transposition
              // only for a square matrix, anything else left as it is); the
              // column-major form without conjugation leaves A alone for
              // alpha (1, 0).
              auto ip = a;
              std::vector<T> ipwant = a;
              const bool skip = (tr && rows != cols) || (!row && !tr && !cj && al[0] == 1 && al[1] == 0);
              if (!skip)
                for (i64 l = 0; l < la; ++l)
                  for (i64 x = 0; x < na; ++x)
                    model_scale(al, cj != 0, a.data() + 2 * (x + l * lda),
                                ipwant.data() + 2 * (tr ? l + x * lda : x + l * lda));
              (set.table->*mats<T>::in[row][tr][cj])(rows, cols, al[0], al[1], ip.data(), lda);
              ASSERT_TRUE(same_arrays(ip, ipwant, true)) << where << " in place";
            }
}

TEST(CplxMatcopy, MatrixCopiesMatchTheirFormulas) {
  SKIP_IF_NONE_RAN(dtri::cplx_sets_here().size());
  matrix_copies_match_model<float>();
  matrix_copies_match_model<double>();
  // (1, inf) times (1, 0): only the column-major copy without conjugation
  // skips the product (HASWELL's, where this build runs it here).
  if (table_runs::rows_run_here(tesmira::target_HASWELL)) {
    double z[2] = {1, INFINITY};
    kolvane_HASWELL.zimatcopy_k_cn(1, 1, 1.0, 0.0, z, 1);
    EXPECT_TRUE(z[0] == 1 && z[1] == INFINITY);
    kolvane_HASWELL.zimatcopy_k_rn(1, 1, 1.0, 0.0, z, 1);
    EXPECT_TRUE(std::isnan(z[0]) && z[1] == INFINITY);
  }
}

// The add kernel's slot calls: with alpha zero only scal (never reading
// A), else one axpby a column, each on a column of C with increment 1.
struct slot_call {
  char slot;
  i64 n;
  double ar, ai, br, bi;
  const void *x, *y;
  i64 incx, incy;
};
std::vector<slot_call> calls;
template <class T>
int record_scal(i64 n, i64, i64, T br, T bi, T* y, i64 incy, T*, i64, T*, i64 flag, T*) {
  calls.push_back({'s', n, 0, 0, double(br), double(bi), nullptr, y, flag, incy});
  return 0;
}
template <class T>
int record_axpby(i64 n, T ar, T ai, const T* x, i64 incx, T br, T bi, T* y, i64 incy) {
  calls.push_back({'a', n, double(ar), double(ai), double(br), double(bi), x, y, incx, incy});
  return 0;
}

template <class T, class S, class A, class G>
void geadd_calls(S target_table::*scal, A target_table::*axpby, G target_table::*geadd) {
  for (const auto& set : dtri::cplx_sets_here()) {
    target_table table = *set.table;
    table.*scal = &record_scal<T>;
    table.*axpby = &record_axpby<T>;
    target_table* saved = kolvane;
    kolvane = &table;
    const i64 m = 3, n = 4, lda = 5, ldc = 6;
    std::vector<T> a(std::size_t(2 * lda * n)), c(std::size_t(2 * ldc * n));
    for (double ar : {0.0, -0.0, 2.0}) {
      calls.clear();
      (table.*geadd)(m, n, T(ar), T(0), a.data(), lda, T(3), T(-1), c.data(), ldc);
      ASSERT_EQ(calls.size(), std::size_t(n)) << set.name;
      for (i64 j = 0; j < n; ++j) {
        const slot_call& k = calls[std::size_t(j)];
        EXPECT_EQ(k.slot, ar == 0 ? 's' : 'a') << set.name;
        EXPECT_TRUE(k.n == m && k.y == c.data() + 2 * j * ldc && k.incy == 1 && k.br == 3 &&
                    k.bi == -1);
        if (ar == 0)
          EXPECT_EQ(k.incx, 0) << "scal_flag";
        else
          EXPECT_TRUE(k.x == a.data() + 2 * j * lda && k.incx == 1 && k.ar == ar && k.ai == 0);
      }
    }
    calls.clear();
    (table.*geadd)(0, n, T(1), T(0), a.data(), lda, T(1), T(0), c.data(), ldc);
    (table.*geadd)(m, 0, T(1), T(0), a.data(), lda, T(1), T(0), c.data(), ldc);
    EXPECT_TRUE(calls.empty());
    kolvane = saved;
  }
}

TEST(CplxMatcopy, MatrixAddCallsScalOrAxpbyPerColumn) {
  SKIP_IF_NONE_RAN(dtri::cplx_sets_here().size());
  geadd_calls<float>(&target_table::cscal_k, &target_table::caxpby_k, &target_table::cgeadd_k);
  geadd_calls<double>(&target_table::zscal_k, &target_table::zaxpby_k, &target_table::zgeadd_k);
}

// The negating copy: lines of n elements packed across in panels of W
// (then the tails), every part's sign bit flipped; the row-interchange
// copy: rows k1..k2 after the interchanges, in panels of N columns (then
// the tails).
template <class T>
void packing_copies(tesmira::tf_gcopy<T>* neg, tesmira::tf_laswp<T>* laswp,
                    int W, int N, i64 n, const char* name) {
  const i64 m = 3, lda = n + 2;
  values<T> g(std::uint64_t(W + n), 4);
  const auto a = g.vec(std::size_t(2 * lda * m));
  std::vector<T> got(std::size_t(2 * m * n + 6), marker<T>()), want(got);
  for (i64 e = 0; e < n; ++e) {
    i64 s, w;
    panel_of(n, W, e, &s, &w);
    for (i64 k = 0; k < m; ++k)
      for (int q = 0; q < 2; ++q)
        want[std::size_t(2 * (s * m + k * w + (e - s)) + q)] = -a[std::size_t(2 * (e + k * lda) + q)];
  }
  neg(m, n, a.data(), lda, got.data());
  EXPECT_TRUE(same_arrays(got, want, false)) << name << " neg_tcopy";

  // Five rows, five columns; pivots as a factorization makes them.
  const i64 rows = 5, cols = 5, ld = 6;
  std::vector<T> A(std::size_t(2 * ld * cols));
  for (std::size_t i = 0; i < A.size(); ++i) A[i] = g.next();
  for (auto [k1, k2, piv] : std::vector<std::tuple<i64, i64, std::vector<int>>>{
           {1, 4, {2, 3, 4, 4, 5}}, {1, 2, {5, 4, 3, 4, 5}}, {2, 5, {1, 5, 3, 5, 5}}, {3, 2, {3, 3, 3, 4, 5}}}) {
    auto B = A, ref = A;
    for (i64 r = k1; r <= k2; ++r)
      for (i64 c = 0; c < cols; ++c)
        for (int q = 0; q < 2; ++q)
          std::swap(ref[std::size_t(2 * (r - 1 + c * ld) + q)],
                    ref[std::size_t(2 * (piv[std::size_t(r - 1)] - 1 + c * ld) + q)]);
    const i64 len = k2 - k1 + 1;
    std::vector<T> buf(std::size_t(2 * rows * cols + 4), marker<T>()), bwant(buf);
    for (i64 c = 0; c < cols; ++c)
      for (i64 r = k1; r <= k2; ++r) {
        i64 pair, w;
        panel_of(cols, N, c, &pair, &w);
        for (int q = 0; q < 2; ++q)
          bwant[std::size_t(2 * (pair * len + (r - k1) * w + (c - pair)) + q)] =
              ref[std::size_t(2 * (r - 1 + c * ld) + q)];
      }
    laswp(cols, k1, k2, B.data(), ld, piv.data(), buf.data());
    EXPECT_TRUE(same_arrays(buf, bwant, false)) << name << " laswp_ncopy k1 " << k1 << " k2 " << k2;
    for (i64 c = 0; c < cols; ++c)
      for (i64 r = 1; r <= rows; ++r)
        if (r < k1 || r > k2)
          for (int q = 0; q < 2; ++q)
            EXPECT_TRUE(same_bits(B[std::size_t(2 * (r - 1 + c * ld) + q)],
                                  ref[std::size_t(2 * (r - 1 + c * ld) + q)]))
                << name << " row " << r << " outside the range";
  }
}

TEST(CplxMatcopy, NegatingAndRowInterchangeCopies) {
  SKIP_IF_NONE_RAN(dtri::cplx_sets_here().size());
  for (const auto& set : dtri::cplx_sets_here()) {
    // Every tail of the negating copy's panels (15 lines at width 8).
    const int cm = set.MR<float>(), zm = set.MR<double>();
    packing_copies<float>(set.table->cneg_tcopy, set.table->claswp_ncopy, cm, set.NR<float>(),
                          std::max(2 * cm - 1, 3), set.name);
    packing_copies<double>(set.table->zneg_tcopy, set.table->zlaswp_ncopy, zm, set.NR<double>(),
                           std::max(2 * zm - 1, 3), set.name);
  }
}

}  // namespace
