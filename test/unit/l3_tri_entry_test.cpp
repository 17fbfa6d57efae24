// The TRSM and TRMM entry points: error positions of both conventions and
// layouts, results against the naive reference (row-major checked on
// explicit transposes, not through the mapping), the split of B among
// threads at its size threshold, and the quick returns.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "include/public/cblas.h"
#include "interface/trsm_entry.h"
#include "l1_entry_support.h"
#include "l3_tri_support.h"
#include "support/table_runs.h"

extern "C" {
void dtrsm_(const char*, const char*, const char*, const char*, const int*,
            const int*, const double*, const double*, const int*, double*,
            const int*);
void dtrmm_(const char*, const char*, const char*, const char*, const int*,
            const int*, const double*, const double*, const int*, double*,
            const int*);
}

using namespace l3test;

namespace {


int cblas_code(char kind, char letter) {
  switch (kind) {
    case 's': return letter == 'L' ? CblasLeft : letter == 'R' ? CblasRight : 0;
    case 'u': return letter == 'U' ? CblasUpper : letter == 'L' ? CblasLower : 0;
    case 'd': return letter == 'U' ? CblasUnit : letter == 'N' ? CblasNonUnit : 0;
    default:
      switch (letter) {
        case 'N': return CblasNoTrans;
        case 'T': return CblasTrans;
        case 'C': return CblasConjTrans;
        case 'R': return CblasConjNoTrans;
        default: return 0;
      }
  }
}

// A call of one family in one convention: layout 0 is the Fortran-style
// entry point, else the CBLAS one with that layout.
void call_tri(int family, int layout, char side, char uplo, char trans,
              char diag, int m, int n, double alpha, const double* a, int lda,
              double* b, int ldb) {
  if (layout == 0) {
    (family == 0 ? dtrsm_ : dtrmm_)(&side, &uplo, &trans, &diag, &m, &n,
                                    &alpha, a, &lda, b, &ldb);
    return;
  }
  (family == 0 ? cblas_dtrsm : cblas_dtrmm)(
      CBLAS_LAYOUT(layout), CBLAS_SIDE(cblas_code('s', side)),
      CBLAS_UPLO(cblas_code('u', uplo)),
      CBLAS_TRANSPOSE(cblas_code('t', trans)),
      CBLAS_DIAG(cblas_code('d', diag)), m, n, alpha, a, lda, b, ldb);
}

struct tri_error_case {
  char side, uplo, trans, diag;
  int m, n, lda, ldb;
  int position;  // 0: no report
};

void expect_report(int family, int layout, const tri_error_case& e) {
  std::vector<double> a(64, 1);
  naive::guarded_matrix<double> b(8, 8, 8);
  b.fill_int(1);
  auto got = reports([&] {
    call_tri(family, layout, e.side, e.uplo, e.trans, e.diag, e.m, e.n, 2,
             a.data(), e.lda, b.data(), e.ldb);
  });
  const std::string what = std::string(family ? "trmm" : "trsm") +
                           " layout " + std::to_string(layout) + " " + e.side +
                           e.uplo + e.trans + e.diag + " m " +
                           std::to_string(e.m) + " n " + std::to_string(e.n) +
                           " lda " + std::to_string(e.lda) + " ldb " +
                           std::to_string(e.ldb);
  if (e.position == 0) {
    EXPECT_TRUE(got.empty()) << what;
    return;
  }
  ASSERT_EQ(got.size(), 1u) << what;
  EXPECT_EQ(got[0].first, family ? "DTRMM " : "DTRSM ") << what;
  EXPECT_EQ(got[0].second, e.position) << what;
  EXPECT_TRUE(b.unchanged()) << what;
}

TEST(L3TriEntry, ErrorPositionsColumnMajor) {
  const tri_error_case cases[] = {
      {'L', 'U', 'N', 'N', 3, 2, 3, 3, 0},  {'X', 'X', 'N', 'N', 3, 2, 3, 3, 1},
      {'L', 'X', 'N', 'N', 3, 2, 3, 3, 2},  {'L', 'U', 'X', 'N', 3, 2, 3, 3, 3},
      {'L', 'U', 'N', 'X', 3, 2, 3, 3, 4},  {'L', 'U', 'N', 'X', 3, 2, 3, 1, 4},
      {'L', 'U', 'N', 'N', -1, 2, 3, 3, 5}, {'L', 'U', 'N', 'N', 3, -1, 3, 3, 6},
      {'L', 'U', 'N', 'N', 3, 2, 2, 3, 9},  {'R', 'U', 'N', 'N', 3, 4, 3, 3, 9},
      {'R', 'L', 'T', 'U', 3, 2, 2, 3, 0},  {'L', 'U', 'N', 'N', 3, 2, 3, 2, 11},
      {'L', 'U', 'N', 'N', 0, 2, 1, 1, 0},  {'L', 'U', 'N', 'N', 0, 2, 0, 1, 9},
      {'R', 'U', 'C', 'U', 3, 0, 1, 3, 0},  {'L', 'L', 'R', 'U', 3, 2, 3, 3, 0},
  };
  for (int family : {0, 1})
    for (const auto& e : cases) {
      expect_report(family, 0, e);
      expect_report(family, CblasColMajor, e);
    }
  // Lower-case letters are read as upper-case ones.
  expect_report(0, 0, {'l', 'u', 'n', 'u', 3, 2, 3, 3, 0});
  expect_report(1, 0, {'r', 'l', 't', 'n', 3, 2, 1, 3, 9});
}

TEST(L3TriEntry, ErrorPositionsRowMajor) {
  // The caller's arguments; positions of the mapped column-major call:
  // m and n trade places, side and triangle keep theirs.
  const tri_error_case cases[] = {
      {'L', 'U', 'N', 'N', 3, 2, 3, 2, 0},  {'X', 'U', 'N', 'N', 3, 2, 3, 2, 1},
      {'L', 'X', 'N', 'N', 3, 2, 3, 2, 2},  {'L', 'U', 'N', 'N', -1, 2, 3, 2, 6},
      {'L', 'U', 'N', 'N', 3, -1, 3, 2, 5}, {'L', 'U', 'N', 'N', 3, 2, 3, 1, 11},
      {'L', 'U', 'N', 'N', 3, 2, 2, 2, 9},  {'R', 'U', 'N', 'N', 3, 2, 2, 2, 0},
      {'R', 'U', 'N', 'N', 3, 2, 1, 2, 9},
  };
  for (int family : {0, 1})
    for (const auto& e : cases) expect_report(family, CblasRowMajor, e);
  for (int layout : {100, 103}) {
    auto got = reports([&] {
      double x = 0;
      cblas_dtrsm(CBLAS_LAYOUT(layout), CblasLeft, CblasUpper, CblasNoTrans,
                  CblasUnit, 1, 1, 1, &x, 1, &x, 1);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "DTRSM ");
    EXPECT_EQ(got[0].second, 0);
  }
}

// Transposed copy of a rows x cols column-major matrix (ld) into one with
// leading dimension ld_t.
template <class E>
std::vector<E> transposed(const E* x, i64 rows, i64 cols, i64 ld, i64 ld_t) {
  std::vector<E> t(std::size_t(ld_t * (rows > 0 ? rows : 1)),
                   naive::marker<E>());
  for (i64 j = 0; j < cols; ++j)
    for (i64 i = 0; i < rows; ++i) t[std::size_t(j + i * ld_t)] = x[i + j * ld];
  return t;
}

// One call of a variant in one convention and layout on exact data, made by
// call(layout, a, lda, b, ldb, alpha) with the caller's m and n. In
// row-major layout the caller's A and B are the transposes of column-major
// ones, and the expected result is the transpose of the column-major answer.
template <class Pr, class Call>
::testing::AssertionResult check_layout(const tri_variant_code& v, int layout,
                                        int m, int n, Call call) {
  using E = elem<Pr>;
  const i64 ka = v.side == side_l ? m : n;
  const i64 lda = ka + 1, ldb = m + 2;
  std::vector<E> a = tri_matrix<E>(v, ka, lda, 3);
  naive::guarded_matrix<E> x(m, n, ldb);
  x.fill_int(9);
  std::vector<E> want = x.storage();
  const E alpha = v.family == 0 ? scalar<Pr>(0.5) : scalar<Pr>(-3, 2);
  std::vector<E> b = want;
  naive::trmm<E>(v.side_letter(), v.uplo_letter(), v.trans_letter(),
                 v.diag_letter(), m, n, v.family == 0 ? E(1) / alpha : alpha,
                 a.data(), lda, (v.family == 0 ? b : want).data(), ldb);
  const bool row = layout == CblasRowMajor;
  // Row-major: B has m rows of n, stored by rows; A likewise by rows.
  const i64 ldb_c = row ? n + 3 : ldb, lda_c = row ? ka + 2 : lda;
  if (row) {
    a = transposed(a.data(), ka, ka, lda, lda_c);
    b = transposed(b.data(), m, n, ldb, ldb_c);
    want = transposed(want.data(), m, n, ldb, ldb_c);
  }
  naive::guarded_matrix<E> g(row ? n : m, row ? m : n, ldb_c);
  for (i64 j = 0; j < g.cols(); ++j)
    for (i64 i = 0; i < g.rows(); ++i) g(i, j) = b[std::size_t(i + j * ldb_c)];
  g.snapshot();
  call(layout, a.data(), int(lda_c), g.data(), int(ldb_c), &alpha);
  return g.matches(want);
}

TEST(L3TriEntry, DoubleResultsBothConventionsAndLayouts) {
  current_table();
  const int m = 13, n = 9;
  for_all_variants<prec_d>([&](const tri_variant_code& v) {
    for (int layout : {0, int(CblasColMajor), int(CblasRowMajor)})
      EXPECT_TRUE(check_layout<prec_d>(
          v, layout, m, n,
          [&](int l, const double* a, int lda, double* b, int ldb,
              const double* alpha) {
            call_tri(v.family, l, v.side_letter(), v.uplo_letter(),
                     v.trans_letter(), v.diag_letter(), m, n, *alpha, a, lda,
                     b, ldb);
          }))
          << describe(v, {m, n}) << " layout " << layout;
  });
}

// The single and complex members on reference kernels:
// conjugated letters (R, C / 114, 113) and the row-major mapping, which
// conjugates nothing.
template <class Pr, int Family>
void run_member(int layout, const tri_variant_code& v, int m, int n,
                const elem<Pr>* a, int lda, elem<Pr>* b, int ldb,
                const elem<Pr>* alpha) {
  if (layout == 0) {
    const char s = v.side_letter(), u = char(v.uplo_letter() | 0x20),
               t = v.trans_letter(), d = v.diag_letter();
    tri_fortran<Pr, Family>(&s, &u, &t, &d, &m, &n, raw<Pr>(alpha), raw<Pr>(a),
                            &lda, raw<Pr>(b), &ldb, "test");
  } else {
    tri_cblas<Pr, Family>(layout, cblas_code('s', v.side_letter()),
                          cblas_code('u', v.uplo_letter()),
                          cblas_code('t', v.trans_letter()),
                          cblas_code('d', v.diag_letter()), m, n,
                          raw<Pr>(alpha), raw<Pr>(a), lda, raw<Pr>(b), ldb,
                          "test");
  }
}
template <class Pr> void other_precision_members() {
  const int m = 11, n = 7;
  for_all_variants<Pr>([&](const tri_variant_code& v) {
    for (int layout : {0, int(CblasColMajor), int(CblasRowMajor)})
      EXPECT_TRUE(check_layout<Pr>(
          v, layout, m, n,
          [&](int l, const elem<Pr>* a, int lda, elem<Pr>* b, int ldb,
              const elem<Pr>* alpha) {
            if (v.family == 0)
              run_member<Pr, 0>(l, v, m, n, a, lda, b, ldb, alpha);
            else
              run_member<Pr, 1>(l, v, m, n, a, lda, b, ldb, alpha);
          }))
          << Pr::letter << " " << describe(v, {m, n}) << " layout " << layout;
  });
}
TEST(L3TriEntry, OtherPrecisionsOnReferenceKernels) {
  current_table();
  target_table ref = tri_reference_table();
  ref3::scoped_table use(&ref);
  other_precision_members<prec_s>();
  other_precision_members<prec_c>();
  other_precision_members<prec_z>();
}

// The members of a precision on a kernel set's own kernels, at blocks small
// enough that 37 x 29 crosses every block edge and panel tail.
template <class Pr> void members_on_kernels(const target_table& set, ref3::ref_dims dims) {
  target_table t = set;
  ref3::set_dims<Pr>(t, dims);
  ref3::scoped_table use(&t);
  for (auto [m, n] : {std::pair<int, int>{37, 29}, {8, 45}, {1, 1}})
    for_all_variants<Pr>([&, m = m, n = n](const tri_variant_code& v) {
      for (int layout : {0, int(CblasColMajor), int(CblasRowMajor)})
        EXPECT_TRUE(check_layout<Pr>(
            v, layout, m, n,
            [&](int l, const elem<Pr>* a, int lda, elem<Pr>* b, int ldb,
                const elem<Pr>* alpha) {
              if (v.family == 0)
                run_member<Pr, 0>(l, v, m, n, a, lda, b, ldb, alpha);
              else
                run_member<Pr, 1>(l, v, m, n, a, lda, b, ldb, alpha);
            }))
            << Pr::letter << " " << describe(v, {m, n}) << " layout " << layout << " " << m
            << 'x' << n;
    });
}

TEST(L3TriEntry, SingleOnHaswellKernels) {
  SKIP_UNLESS_TABLE_RUNS(target_HASWELL, "HASWELL");
  members_on_kernels<prec_s>(kolvane_HASWELL, {24, 20, 48, 8, 4});
}

// Both complex precisions on the HASWELL and ZEN kernels (the conjugated
// letters included).
TEST(L3TriEntry, ComplexOnHaswellAndZenKernels) {
  int ran = 0;
  for (auto [set, target] : {std::pair{&kolvane_HASWELL, target_HASWELL},
                             std::pair{&kolvane_ZEN, target_ZEN}}) {
    if (!table_runs::rows_run_here(target)) continue;
    ++ran;
    members_on_kernels<prec_c>(*set, {24, 20, 48, 8, 2});
    members_on_kernels<prec_z>(*set, {24, 20, 48, 4, 2});
  }
  SKIP_IF_NONE_RAN(ran);
}

// m = 0 or n = 0 returns without reading alpha, A or B; alpha = 0 clears B
// without reading A.
TEST(L3TriEntry, QuickReturnsAndZeroAlpha) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int family : {0, 1})
    for (int layout : {0, int(CblasColMajor), int(CblasRowMajor)}) {
      naive::guarded_matrix<double> b(4, 3, 5);
      b.fill_int(2);
      call_tri(family, layout, 'L', 'U', 'N', 'N', 0, 3, nan, nullptr, 1,
               b.data(), 5);
      call_tri(family, layout, 'R', 'L', 'T', 'U', 4, 0, nan, nullptr, 1,
               b.data(), 5);
      EXPECT_TRUE(b.unchanged()) << family << " " << layout;
      b(1, 1) = nan;
      b.snapshot();
      std::vector<double> want = b.storage();
      for (i64 j = 0; j < 3; ++j)
        for (i64 i = 0; i < 4; ++i) want[std::size_t(i + j * 5)] = 0;
      const int m = layout == CblasRowMajor ? 3 : 4;
      const int n = layout == CblasRowMajor ? 4 : 3;
      call_tri(family, layout, 'R', 'U', 'C', 'N', m, n, 0, nullptr, 4,
               b.data(), 5);
      EXPECT_TRUE(b.matches(want)) << family << " " << layout;
    }
}

// One Fortran-style call of a double variant on exact data.
::testing::AssertionResult check_tri_entry(const tri_variant_code& v, int m,
                                           int n) {
  return check_tri_call<prec_d>(
      v, {m, n}, 0, v.side == side_l ? n : m, 2, false, 4,
      [&](const double* a, i64 lda, double* b, i64 ldb, const double* alpha) {
        call_tri(v.family, 0, v.side_letter(), v.uplo_letter(),
                 v.trans_letter(), v.diag_letter(), m, n, *alpha, a, int(lda),
                 b, int(ldb));
      });
}

// The scaling slot of a table copy, counting its calls: every part of a
// split scales its own slice of B once.
std::atomic<int> beta_calls{0};
tf_beta<double>* real_beta = nullptr;
int counting_beta(i64 m, i64 n, i64 k, double beta, double* x, i64 y,
                  double* z, i64 w, double* c, i64 ldc) {
  beta_calls.fetch_add(1, std::memory_order_relaxed);
  return real_beta(m, n, k, beta, x, y, z, w, c, ldc);
}

// B is cut among the threads once m n reaches 1024 elements, by columns on
// the left side and by rows on the right, and gives the serial result.
TEST(L3TriEntry, SplitsAtTheThreshold) {
  current_table();
  target_table spy = *kolvane;
  real_beta = spy.dgemm_beta;
  spy.dgemm_beta = &counting_beta;
  ref3::scoped_table use(&spy);
  const struct {
    int threads, m, n, parts;
  } cases[] = {{4, 31, 33, 1}, {4, 32, 32, 4}, {1, 32, 32, 1}, {3, 40, 50, 3}};
  for (auto c : cases) {
    l1test::scoped_threads threads(c.threads);
    for (int family : {0, 1})
      for (char side : {'L', 'R'}) {
        const tri_variant_code v{family, side == 'L' ? 0 : 1, 1, 1, 1};
        beta_calls.store(0);
        EXPECT_TRUE(check_tri_entry(v, c.m, c.n))
            << describe(v, {c.m, c.n}) << " threads " << c.threads;
        EXPECT_EQ(beta_calls.load(), c.parts)
            << describe(v, {c.m, c.n}) << " threads " << c.threads;
      }
  }
}

}  // namespace
