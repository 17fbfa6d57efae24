// The packing copies of every kernel table against their models at that
// table's own widths: the negating transposed copy (inner panel width, the
// precision's gemm_unroll_m) and the row-interchange copy (outer panel
// width, gemm_unroll_n; all of A against the table's walk) in all four
// precisions, and the complex 3M copies
// (GEMM3M in both source forms, SYMM3M and HEMM3M across the diagonal) at
// the table's 3M widths; bit for bit, nothing written past the panel. Then
// the double rotation of the AVX-512 tables, called through each table.
// A row runs where its table's instructions run: natively in the production
// build, on their emulation in the emulation build (only the tables the
// processor lacks).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "unit/l3_gemm3m_copy_checks.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "unit/table_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using table_rows::row_runs_here;
using table_rows::table_row;

// The slots of a precision that every table's copies fill.
template <class Pr> struct copy_slots;
#define TT_COPY_SLOTS(p)                                                    \
  template <> struct copy_slots<tesmira::prec_##p> {                        \
    static constexpr auto neg_tcopy = &target_table::p##neg_tcopy;          \
    static constexpr auto laswp_ncopy = &target_table::p##laswp_ncopy;      \
  };
TT_COPY_SLOTS(s)
TT_COPY_SLOTS(d)
TT_COPY_SLOTS(c)
TT_COPY_SLOTS(z)
#undef TT_COPY_SLOTS

template <class R> std::uint64_t bits_of(R v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof v);
  return u;
}
template <class R> R sentinel() {
  return sizeof(R) == 4 ? R(-7.75e30f) : R(-3.5e300);
}

// Source values: integers, -0.0, +0.0, infinities and a NaN with a payload.
template <class R> R source(i64 e) {
  switch (e % 17) {
    case 2: return R(-0.0);
    case 5: return R(0.0);
    case 9: return std::numeric_limits<R>::infinity();
    case 13: {
      R v;
      if constexpr (sizeof(R) == 4) {
        const std::uint32_t u = 0x7fc01234u;
        std::memcpy(&v, &u, 4);
      } else {
        const std::uint64_t u = 0xfff8000000abcdefull;
        std::memcpy(&v, &u, 8);
      }
      return v;
    }
    default: return R(e % 23) - R(11);
  }
}

template <class R>
::testing::AssertionResult same_buffer(const std::vector<R>& got, const std::vector<R>& want) {
  for (std::size_t e = 0; e < got.size(); ++e)
    if (bits_of(got[e]) != bits_of(want[e]))
      return ::testing::AssertionFailure() << "real " << e << " of " << got.size() << ": got "
                                           << got[e] << ", want " << want[e];
  return ::testing::AssertionSuccess();
}

// The negating copy: depth k (k_extent), positions w (width); position c
// of depth p read at a[c + p*lda], written negated (sign bit flipped,
// every part) in the inner-panel layout of width u.
template <class Pr> void neg_tcopy_rows(const target_table& t, const char* name) {
  using R = typename Pr::real;
  constexpr int cs = Pr::comp;
  const int u = t.*Pr::gemm_unroll_m;
  struct shape {
    i64 k, w;
  };
  for (shape s : {shape{3, 21}, shape{5, u + u / 2 + 1}, shape{2, 2 * u + u - 1}, shape{4, u - 1},
                  shape{1, 1}, shape{0, 3}, shape{4, 0}}) {
    const i64 lda = s.w + 3;
    std::vector<R> a(std::size_t(cs * lda * (s.k + 1)));
    for (std::size_t e = 0; e < a.size(); ++e) a[e] = source<R>(i64(e));
    std::vector<R> got(std::size_t(cs * s.k * s.w + 8), sentinel<R>()), want = got;
    for (i64 p = 0; p < s.k; ++p)
      for (i64 c = 0; c < s.w; ++c)
        for (int r = 0; r < cs; ++r)
          want[std::size_t(cs * tesmira_test::packed_offset(c, p, s.w, s.k, u) + r)] =
              -a[std::size_t(cs * (c + p * lda) + r)];
    (t.*copy_slots<Pr>::neg_tcopy)(s.k, s.w, a.data(), lda, got.data());
    EXPECT_TRUE(same_buffer(got, want)) << name << " " << Pr::letter << "neg_tcopy width " << u
                                        << " k " << s.k << " w " << s.w;
  }
}

// The two walks of the row-interchange copies, as models of what each
// leaves in A. Both pack rows k1..k2 as the interchanges row r <-> ipiv[r-1]
// done in order leave them, and leave every other row as those do; rows
// k1..k2 of A keep intermediate values, which the walk decides:
// - one row at a time: the pivot row p of row r takes r's value at once
//   (so p = r+1 is written and read back at its own step);
// - two rows at a time, both pivots and all four rows read first: the rows
//   of the pair are never written, only pivot rows outside it.
// The 8-wide real copies (HASWELL's and ZEN's double, NEHALEM's single and
// double) take one row at a time, every other copy two.
enum class walk { one_row, row_pairs };
walk walk_of(const std::string& table, char letter) {
  const bool real = letter == 's' || letter == 'd';
  if (real && table == "NEHALEM") return walk::one_row;
  if (letter == 'd' && (table == "HASWELL" || table == "ZEN")) return walk::one_row;
  return walk::row_pairs;
}

// The walk over one column, on row labels: at[r] is the row (1-based, as
// the call found them) whose value row r holds; out[r - k1] the row packed
// for row r. Every column takes the same walk.
void walk_rows(walk w, i64 k1, i64 k2, const std::vector<int>& ipiv, std::vector<i64>& at,
               std::vector<i64>& out) {
  auto single = [&](i64 r) {
    const i64 p = ipiv[std::size_t(r - 1)];
    out[std::size_t(r - k1)] = at[std::size_t(p)];
    if (p != r) at[std::size_t(p)] = at[std::size_t(r)];
  };
  i64 r = k1;
  if (w == walk::row_pairs)
    for (; r + 1 <= k2; r += 2) {
      const i64 p1 = ipiv[std::size_t(r - 1)], p2 = ipiv[std::size_t(r)];
      const i64 a1 = at[std::size_t(r)], a2 = at[std::size_t(r + 1)];
      const i64 b1 = at[std::size_t(p1)], b2 = at[std::size_t(p2)];
      i64& o1 = out[std::size_t(r - k1)];
      i64& o2 = out[std::size_t(r + 1 - k1)];
      if (p1 == r || p1 == r + 1) {  // the first exchange stays inside the pair
        const i64 next = p1 == r ? a2 : a1;
        o1 = p1 == r ? a1 : a2;
        o2 = p2 == r + 1 ? next : b2;
        if (p2 != r + 1) at[std::size_t(p2)] = next;
      } else if (p2 == r + 1) {
        o1 = b1, o2 = a2;
        at[std::size_t(p1)] = a1;
      } else if (p2 == p1) {
        o1 = b1, o2 = a1;
        at[std::size_t(p1)] = a2;
      } else {
        o1 = b1, o2 = b2;
        at[std::size_t(p1)] = a1;
        at[std::size_t(p2)] = a2;
      }
    }
  for (; r <= k2; ++r) single(r);
}

// The row-interchange copy: rows k1..k2 (1-based) of n columns after the
// interchanges row r <-> ipiv[r-1] in order, into the outer-panel layout of
// width u (depth: the rows); every other row of A as the interchanges leave
// it, and rows k1..k2 of A as the table's walk leaves them.
template <class Pr> void laswp_ncopy_rows(const target_table& t, const char* name) {
  using R = typename Pr::real;
  constexpr int cs = Pr::comp;
  const int u = t.*Pr::gemm_unroll_n;
  const walk w = walk_of(name, Pr::letter);
  const i64 rows_a = 11, lda = 13;
  struct pivots {
    i64 k1, k2;
    std::vector<int> ipiv;
  };
  const pivots cases[] = {
      {1, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {1, 2, {3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // (x, y, z) -> buffer (z, x), row 3 y
      {2, 8, {1, 5, 3, 9, 5, 11, 8, 8, 9, 10, 11}},
      // The pairs (1, 2), (3, 4) exchanged within, an odd last row.
      {1, 7, {2, 2, 4, 4, 9, 7, 10, 8, 9, 10, 11}},
      // Pivots into the next pair, read back there: buffer 3, 4, 1, 2.
      {1, 4, {3, 4, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // Pairs from an even row: the first pivot the second row, then a
      // pivot row taken by the first row of the next pair.
      {2, 7, {1, 3, 4, 4, 7, 6, 7, 8, 9, 10, 11}},
      // Pivots above k1 and in the range's last row.
      {4, 7, {1, 2, 3, 1, 7, 2, 7, 8, 9, 10, 11}},
      {3, 3, {1, 2, 6, 4, 5, 6, 7, 8, 9, 10, 11}},
      {4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // no rows
  };
  for (const pivots& pc : cases)
    for (i64 n : {i64(1), i64(2), i64(3), i64(7), i64(u + 1), i64(2 * u + 3)}) {
      std::vector<R> a(std::size_t(cs * lda * n));
      for (std::size_t e = 0; e < a.size(); ++e) a[e] = source<R>(i64(e) + 3);
      std::vector<R> model = a;
      const i64 depth = pc.k2 >= pc.k1 ? pc.k2 - pc.k1 + 1 : 0;
      for (i64 j = 0; j < n; ++j)
        for (i64 r = pc.k1; r <= pc.k2; ++r) {
          const i64 p = pc.ipiv[std::size_t(r - 1)];
          for (int q = 0; q < cs; ++q)
            std::swap(model[std::size_t(cs * ((r - 1) + j * lda) + q)],
                      model[std::size_t(cs * ((p - 1) + j * lda) + q)]);
        }
      std::vector<i64> at(static_cast<std::size_t>(lda + 1)), out(static_cast<std::size_t>(depth));
      for (i64 r = 0; r <= lda; ++r) at[std::size_t(r)] = r;
      walk_rows(w, pc.k1, pc.k2, pc.ipiv, at, out);
      std::vector<R> got(std::size_t(cs * depth * n + 8), sentinel<R>()), want = got;
      for (i64 j = 0; j < n; ++j)
        for (i64 r = pc.k1; r <= pc.k2; ++r)
          for (int q = 0; q < cs; ++q)
            want[std::size_t(cs * tesmira_test::packed_offset(j, r - pc.k1, n, depth, u) + q)] =
                model[std::size_t(cs * ((r - 1) + j * lda) + q)];
      const std::vector<R> before = a;
      (t.*copy_slots<Pr>::laswp_ncopy)(n, pc.k1, pc.k2, a.data(), lda, pc.ipiv.data(), got.data());
      std::string what = std::string(name) + " " + Pr::letter + "laswp_ncopy width " +
                         std::to_string(u) + (w == walk::one_row ? " one row" : " row pairs") +
                         " rows " + std::to_string(pc.k1) + ".." + std::to_string(pc.k2) +
                         " n " + std::to_string(n);
      EXPECT_TRUE(same_buffer(got, want)) << what;
      for (i64 j = 0; j < n; ++j)
        for (i64 r = 1; r <= lda; ++r) {
          const bool packed = depth > 0 && r >= pc.k1 && r <= pc.k2;
          const std::vector<R>& whole = depth > 0 && r <= rows_a ? model : before;
          for (int q = 0; q < cs; ++q) {
            const std::size_t e = std::size_t(cs * ((r - 1) + j * lda) + q);
            const std::size_t from = std::size_t(cs * ((at[std::size_t(r)] - 1) + j * lda) + q);
            EXPECT_EQ(bits_of(a[e]), bits_of(before[from])) << what << ": row " << r << " column " << j;
            if (!packed)
              EXPECT_EQ(bits_of(a[e]), bits_of(whole[e])) << what << ": row " << r << " column " << j;
          }
        }
    }
}

TEST(TableCopies, NegatingAndRowInterchangeCopiesAtTheTablesWidths) {
  int ran = 0;
  for (const table_row& row : table_rows::kRows) {
    if (!row_runs_here(row.target)) continue;
    ++ran;
    neg_tcopy_rows<tesmira::prec_s>(*row.t, row.name);
    neg_tcopy_rows<tesmira::prec_d>(*row.t, row.name);
    neg_tcopy_rows<tesmira::prec_c>(*row.t, row.name);
    neg_tcopy_rows<tesmira::prec_z>(*row.t, row.name);
    laswp_ncopy_rows<tesmira::prec_s>(*row.t, row.name);
    laswp_ncopy_rows<tesmira::prec_d>(*row.t, row.name);
    laswp_ncopy_rows<tesmira::prec_c>(*row.t, row.name);
    laswp_ncopy_rows<tesmira::prec_z>(*row.t, row.name);
  }
  if (ran == 0) GTEST_SKIP() << "no table of this build runs here";
}

TEST(TableCopies, ThreeMultiplicationCopiesAtTheTablesWidths) {
  int ran = 0;
  for (const table_row& row : table_rows::kRows) {
    if (!row_runs_here(row.target)) continue;
    ++ran;
    tesmira::ref3::scoped_table use(row.t);  // the models read the table's 3M widths
    l3test::copies3m::gemm_copies<tesmira::prec_c>(*row.t, row.name);
    l3test::copies3m::gemm_copies<tesmira::prec_z>(*row.t, row.name);
    l3test::copies3m::symm_copies<tesmira::prec_c, false>(*row.t, row.name);
    l3test::copies3m::symm_copies<tesmira::prec_c, true>(*row.t, row.name);
    l3test::copies3m::symm_copies<tesmira::prec_z, false>(*row.t, row.name);
    l3test::copies3m::symm_copies<tesmira::prec_z, true>(*row.t, row.name);
  }
  if (ran == 0) GTEST_SKIP() << "no table of this build runs here";
}

// The double rotation of the AVX-512 tables through each table (the last
// n mod 8 unit-stride pairs under a mask, or one by one on SAPPHIRERAPIDS):
// every pair (c x + s y, c y - s x) with the products of s rounded and c's
// fused onto them.
TEST(TableCopies, Avx512DoubleRotationThroughTheTable) {
  int ran = 0;
  for (const table_row& row : table_rows::kRows) {
    if (row.target != tesmira::target_SKYLAKEX && row.target != tesmira::target_COOPERLAKE &&
        row.target != tesmira::target_SAPPHIRERAPIDS)
      continue;
    if (!row_runs_here(row.target)) continue;
    ++ran;
    struct incs {
      i64 x, y;
    };
    for (incs in : {incs{1, 1}, incs{2, 3}, incs{-1, 1}, incs{1, -2}})
      for (i64 n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 40, 1001})
        for (auto [c, s] : {std::pair{0.8, 0.6}, std::pair{-0.3, 1.7}}) {
          const i64 ax = in.x < 0 ? -in.x : in.x, ay = in.y < 0 ? -in.y : in.y;
          std::vector<double> x(std::size_t(n * ax + 4)), y(std::size_t(n * ay + 4));
          for (std::size_t e = 0; e < x.size(); ++e) x[e] = std::sin(0.37 * double(e)) * 5;
          for (std::size_t e = 0; e < y.size(); ++e) y[e] = std::cos(0.61 * double(e)) * 3;
          std::vector<double> wx = x, wy = y;
          for (i64 i = 0; i < n; ++i) {
            const std::size_t px = std::size_t(in.x < 0 ? (n - 1 - i) * ax : i * ax);
            const std::size_t py = std::size_t(in.y < 0 ? (n - 1 - i) * ay : i * ay);
            const double xv = wx[px], yv = wy[py];
            wx[px] = std::fma(c, xv, s * yv);
            wy[py] = std::fma(c, yv, -(s * xv));
          }
          // A negative increment addresses the vector from its last element
          // in memory, the logical first.
          double* px = x.data() + (in.x < 0 ? (n > 0 ? (n - 1) * ax : 0) : 0);
          double* py = y.data() + (in.y < 0 ? (n > 0 ? (n - 1) * ay : 0) : 0);
          row.t->drot_k(n, px, in.x, py, in.y, c, s);
          EXPECT_TRUE(same_buffer(x, wx)) << row.name << " x n " << n << " incs " << in.x << ","
                                          << in.y;
          EXPECT_TRUE(same_buffer(y, wy)) << row.name << " y n " << n << " incs " << in.x << ","
                                          << in.y;
        }
  }
  if (ran == 0) GTEST_SKIP() << "no AVX-512 table runs in this build here";
}

}  // namespace
