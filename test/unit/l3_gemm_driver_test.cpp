// The serial GEMM, SYMM and HEMM drivers against the naive reference on
// integer data (exact whatever the blocking): double precision on the
// selected table's kernels, the other precisions on reference kernels with
// small blocks, the block rules through the call log, and the special
// values of alpha and beta.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "driver/level3/gemm_loop.h"
#include "interface/level3_tables.h"
#include "l3_gemm_support.h"

using namespace l3test;
using tesmira::ref3::ref_call;
using tesmira::ref3::ref_log;
using tesmira::ref3::ref_op;

namespace {

struct shape {
  i64 m, n, k;
};

// One GEMM driver call on guarded C, optionally limited to a sub-rectangle,
// checked against the naive product on the whole C restricted to it.
template <class Pr>
::testing::AssertionResult check_gemm(int ta, int tb, shape s,
                                      index_range* rm = nullptr,
                                      index_range* rn = nullptr,
                                      double alpha = 2, double beta = -1,
                                      std::uint64_t seed = 1) {
  using E = elem<Pr>;
  const i64 ra = stored_rows(ta, s.m, s.k), ca = stored_cols(ta, s.m, s.k);
  const i64 rb = stored_rows(tb, s.k, s.n), cb = stored_cols(tb, s.k, s.n);
  const i64 lda = ra + 3, ldb = rb + 1, ldc = s.m + 2;
  auto a = naive::int_matrix<E>(ra, ca, lda, seed);
  auto b = naive::int_matrix<E>(rb, cb, ldb, seed + 7);
  naive::guarded_matrix<E> c(s.m, s.n, ldc);
  c.fill_int(seed + 11);
  auto want = c.storage();
  const E al = scalar<Pr>(alpha, Pr::is_complex ? 1 : 0);
  const E be = scalar<Pr>(beta, Pr::is_complex ? -2 : 0);
  naive::gemm<E>(trans_letter[ta], trans_letter[tb], s.m, s.n, s.k, al,
                 a.data(), lda, b.data(), ldb, be, want.data(), ldc);

  driver_args args{};
  args.a = a.data(), args.b = b.data(), args.c = c.data();
  args.alpha = const_cast<E*>(&al), args.beta = const_cast<E*>(&be);
  args.m = s.m, args.n = s.n, args.k = s.k;
  args.lda = lda, args.ldb = ldb, args.ldc = ldc;
  run_driver<Pr>(gemm_drivers<Pr>::table[ta | tb << 2], &args, rm, rn);

  const i64 i0 = rm ? rm->begin : 0, i1 = rm ? rm->end : s.m;
  const i64 j0 = rn ? rn->begin : 0, j1 = rn ? rn->end : s.n;
  return c.matches(want, [=](i64 i, i64 j) {
    return i >= i0 && i < i1 && j >= j0 && j < j1;
  });
}

// Shapes around every block edge of the selected table's double precision
// (P rows, Q depth, the unroll widths, sub-panels of 3 x UN).
std::vector<shape> double_edge_shapes() {
  const i64 p = kolvane->dgemm_block_m, q = kolvane->dgemm_block_k;
  const i64 um = kolvane->dgemm_unroll_m, un = kolvane->dgemm_unroll_n;
  std::vector<shape> v;
  for (i64 k : {i64(1), q - 1, q, q + 1, 2 * q - 1, 2 * q, 2 * q + 88})
    v.push_back({p + 1, 3 * un + 6, k});
  for (i64 m : {i64(1), um - 1, um + 1, p - 1, p, p + 1, p + 188, 2 * p + 1})
    v.push_back({m, 3 * un + 1, q + 1});
  for (i64 n : {i64(1), un - 1, un, 3 * un - 4, 3 * un, 3 * un + 1, 4 * un - 2})
    v.push_back({p + 188, n, q + 44});
  return v;
}

TEST(L3GemmDriver, DoubleAllVariantsAtBlockEdges) {
  current_table();
  for (int ta = 0; ta < 2; ++ta)
    for (int tb = 0; tb < 2; ++tb)
      for (shape s : double_edge_shapes())
        EXPECT_TRUE(check_gemm<prec_d>(ta, tb, s))
            << trans_letter[ta] << trans_letter[tb] << " m " << s.m << " n "
            << s.n << " k " << s.k;
}

// Column counts around one column block (R) of the selected table.
TEST(L3GemmDriver, DoubleAroundOneColumnBlock) {
  current_table();
  const i64 r = kolvane->dgemm_block_n;
  for (i64 n : {r - 1, r, r + 17})
    EXPECT_TRUE(check_gemm<prec_d>(0, 1, {5, n, 3})) << "n " << n;
}

// Sub-ranges of rows and columns write only their rectangle (the beta
// scaling included); the canaries around C stay.
TEST(L3GemmDriver, RangesTouchOnlyTheirRectangle) {
  current_table();
  const i64 p = kolvane->dgemm_block_m;
  index_range rm{3, p + 9}, rn{5, 29};
  EXPECT_TRUE(check_gemm<prec_d>(1, 0, {p + 20, 40, 33}, &rm, &rn));

  target_table ref = reference_table();
  ref3::scoped_table use(&ref);
  index_range rm2{2, 19}, rn2{1, 14}, rm3{7, 8}, rn3{13, 13};
  EXPECT_TRUE(check_gemm<prec_z>(3, 2, {21, 17, 11}, &rm2, &rn2));
  EXPECT_TRUE(check_gemm<prec_c>(0, 3, {21, 17, 11}, &rm3, &rn3));
}

// All sixteen complex variants (copy choice and kernel letter) and the four
// real single-precision ones, on reference kernels with small blocks.
template <class Pr> void all_variants_small_blocks(int codes) {
  for (int ta = 0; ta < codes; ++ta)
    for (int tb = 0; tb < codes; ++tb)
      for (shape s : {shape{1, 1, 1}, shape{7, 5, 3}, shape{19, 27, 11},
                      shape{9, 13, 8}})
        EXPECT_TRUE(check_gemm<Pr>(ta, tb, s))
            << trans_letter[ta] << trans_letter[tb] << " m " << s.m << " n "
            << s.n << " k " << s.k;
}

TEST(L3GemmDriver, OtherPrecisionsAllVariants) {
  current_table();
  target_table ref = reference_table();
  ref3::scoped_table use(&ref);
  all_variants_small_blocks<prec_s>(2);
  all_variants_small_blocks<prec_c>(4);
  all_variants_small_blocks<prec_z>(4);
}

// The block sequence of the selected table's double-precision sizes,
// recorded through reference kernels: depth 600 runs as 256, 172, 172 and
// 700 rows as 352 and 348 (at P 512, Q 256, UM 4); 30 columns as
// sub-panels of 24 and 6 (UN 8); B sub-panels overlay each other at the
// start of pack_b when the rows fit one block and follow each other
// otherwise. Below a depth of Q the row blocks after the first hold the
// rows that fill P x Q elements of pack_a (at most 8 P, whole UM): depth 64
// 2048 rows, depth 100 1308, depth 16 4096; the first keeps P.
TEST(L3GemmDriver, BlockSequenceOfWorkedExample) {
  current_table();
  target_table ref = *kolvane;
  ref3::use_reference<prec_d>(ref, {512, 256, 4096, 4, 8});
  ref3::scoped_table use(&ref);

  struct expect_blocks {
    shape s;
    std::vector<i64> depths, rows, subpanels;
    bool overlay;
  };
  const expect_blocks cases[] = {
      {{700, 30, 600}, {256, 172, 172}, {352, 348}, {24, 6}, false},
      {{512, 20, 300}, {152, 148}, {512}, {8, 8, 4}, true},
      {{513, 30, 257}, {128, 129}, {256, 257}, {24, 6}, false},
      {{1800, 30, 64}, {64}, {512, 1288}, {24, 6}, false},
      {{2600, 30, 100}, {100}, {512, 1044, 1044}, {24, 6}, false},
      {{5000, 20, 16}, {16}, {512, 2244, 2244}, {8, 8, 4}, false},
  };
  for (const auto& e : cases) {
    ref_log().calls.clear();
    ref_log().on = true;
    EXPECT_TRUE(check_gemm<prec_d>(0, 0, e.s)) << e.s.m;
    ref_log().on = false;

    // A depth block starts with a pack of A followed at once by a pack of
    // B; the rows and sub-panels are those of the first depth block.
    std::vector<i64> depths, rows, subpanels;
    std::vector<const void*> b_dst;
    const auto& calls = ref_log().calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const ref_call& c = calls[i];
      if (c.op == ref_op::pack_a && i + 1 < calls.size() &&
          calls[i + 1].op == ref_op::pack_b)
        depths.push_back(c.k);
      if (c.op == ref_op::pack_a) EXPECT_LE(c.m * c.k, 512 * 256) << e.s.m;
      if (depths.size() != 1) continue;
      if (c.op == ref_op::pack_a) rows.push_back(c.m);
      if (c.op == ref_op::pack_b) {
        subpanels.push_back(c.m);
        b_dst.push_back(c.target);
      }
    }
    EXPECT_EQ(depths, e.depths) << e.s.m;
    EXPECT_EQ(rows, e.rows) << e.s.m;
    EXPECT_EQ(subpanels, e.subpanels) << e.s.m;
    ASSERT_EQ(b_dst.size(), e.subpanels.size());
    const double* base = static_cast<const double*>(b_dst[0]);
    i64 offset = 0;
    for (std::size_t i = 0; i < b_dst.size(); ++i) {
      EXPECT_EQ(static_cast<const double*>(b_dst[i]),
                base + (e.overlay ? 0 : offset * e.depths[0]))
          << "sub-panel " << i << " of m " << e.s.m;
      offset += e.subpanels[i];
    }
  }
}

// A depth block never exceeds Q, also when Q is not a multiple of the
// unroll (Q 168, UM 16: a remainder of 330 would round to 176): pack_a,
// exactly P x Q elements, is followed by canaries that must survive.
TEST(L3GemmDriver, DepthBlockNeverExceedsQ) {
  current_table();
  const ref3::ref_dims dims{32, 168, 16, 16, 4};
  target_table ref = *kolvane;
  ref3::use_reference<prec_s>(ref, dims);
  ref3::scoped_table use(&ref);

  const i64 m = 40, n = 9;
  for (i64 k : {i64(322), i64(330), i64(335)}) {
    auto a = naive::int_matrix<float>(m, k, m, 3);
    auto b = naive::int_matrix<float>(k, n, k, 4);
    naive::guarded_matrix<float> c(m, n, m);
    c.fill_int(5);
    auto want = c.storage();
    naive::gemm<float>('N', 'N', m, n, k, 1, a.data(), m, b.data(), k, 1,
                       want.data(), m);

    const float canary = naive::marker<float>();
    std::vector<float> pack_a(dims.p * dims.q + dims.um * dims.p + 64, canary);
    std::vector<float> pack_b(dims.q * dims.r + 64, canary);
    const float one = 1;
    driver_args args{};
    args.a = a.data(), args.b = b.data(), args.c = c.data();
    args.alpha = const_cast<float*>(&one), args.beta = const_cast<float*>(&one);
    args.m = m, args.n = n, args.k = k, args.lda = m, args.ldb = k, args.ldc = m;
    ref_log().calls.clear();
    ref_log().on = true;
    sgemm_nn(&args, nullptr, nullptr, pack_a.data(), pack_b.data(), 0);
    ref_log().on = false;

    for (const ref_call& call : ref_log().calls) {
      if (call.op == ref_op::pack_a) {
        EXPECT_LE(call.k, dims.q) << "k " << k;
      }
    }
    for (std::size_t i = dims.p * dims.q; i < pack_a.size(); ++i)
      ASSERT_TRUE(naive::detail::same_bits(pack_a[i], canary)) << "k " << k;
    for (std::size_t i = dims.q * dims.r; i < pack_b.size(); ++i)
      ASSERT_TRUE(naive::detail::same_bits(pack_b[i], canary)) << "k " << k;
    EXPECT_TRUE(c.matches(want)) << "k " << k;
  }
}

// alpha and beta special values. `calls_beta` says whether the beta slot
// must run; `product` whether the product is added.
template <class Pr> struct special_case {
  const char* what;
  bool null_alpha, null_beta;
  elem<Pr> alpha, beta;
  i64 k;
  bool nan_c;
  bool calls_beta;
  bool product;
};

template <class Pr> void check_special(const special_case<Pr>& sc) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  const i64 m = 6, n = 5, k = sc.k, ld = 7;
  auto a = naive::int_matrix<E>(m, k > 0 ? k : 1, ld, 21);
  auto b = naive::int_matrix<E>(k > 0 ? k : 1, n, ld, 22);
  naive::guarded_matrix<E> c(m, n, ld);
  c.fill_int(23);
  if (sc.nan_c) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) c(i, j) = E(std::numeric_limits<R>::quiet_NaN());
    c.snapshot();
  }
  // Expected: C scaled (or zeroed) by beta when the slot runs, then the
  // product when it is added.
  auto want = c.storage();
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      E& w = want[i + j * ld];
      if (sc.calls_beta) w = sc.beta == E(0) ? E(0) : sc.beta * w;
      if (sc.product) {
        E s(0);
        for (i64 l = 0; l < k; ++l) s += a[i + l * ld] * b[l + j * ld];
        w += sc.alpha * s;
      }
    }
  driver_args args{};
  args.a = a.data(), args.b = b.data(), args.c = c.data();
  args.alpha = sc.null_alpha ? nullptr : const_cast<E*>(&sc.alpha);
  args.beta = sc.null_beta ? nullptr : const_cast<E*>(&sc.beta);
  args.m = m, args.n = n, args.k = k, args.lda = ld, args.ldb = ld, args.ldc = ld;
  ref_log().calls.clear();
  ref_log().on = true;
  run_driver<Pr>(gemm_drivers<Pr>::table[0], &args);
  ref_log().on = false;
  int beta_calls = 0;
  for (const ref_call& call : ref_log().calls) beta_calls += call.op == ref_op::beta;
  EXPECT_EQ(beta_calls, sc.calls_beta ? 1 : 0) << sc.what;
  EXPECT_TRUE(c.matches(want)) << sc.what;
}

TEST(L3GemmDriver, AlphaBetaSpecialValues) {
  current_table();
  target_table ref = reference_table();
  ref3::use_reference<prec_d>(ref, {8, 4, 8, 4, 2});
  ref3::scoped_table use(&ref);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using D = special_case<prec_d>;
  const D real_cases[] = {
      {"beta 1: no scaling", false, false, 2, 1, 3, false, false, true},
      {"null beta: no scaling", false, true, 2, 0, 3, false, false, true},
      {"beta 0 clears NaN", false, false, 2, 0, 3, true, true, true},
      {"beta -0.0 clears NaN", false, false, 2, -0.0, 3, true, true, true},
      {"beta NaN", false, false, 2, nan, 3, false, true, true},
      {"k 0 with null alpha", true, false, 0, 3, 0, false, true, false},
      {"null alpha", true, false, 0, 3, 3, false, true, false},
      {"alpha 0", false, false, 0, 3, 3, false, true, false},
      {"alpha -0.0", false, false, -0.0, 3, 3, false, true, false},
  };
  for (const auto& sc : real_cases) check_special<prec_d>(sc);

  using Z = special_case<prec_z>;
  using C = std::complex<double>;
  const Z complex_cases[] = {
      {"beta (1, -0)", false, false, C(2, 1), C(1, -0.0), 3, false, false, true},
      {"beta (1, NaN)", false, false, C(2, 1), C(1, nan), 3, false, true, true},
      {"beta (0, 0) clears NaN", false, false, C(2, 1), C(0, 0), 3, true, true, true},
      {"beta (0, 1)", false, false, C(2, 1), C(0, 1), 3, false, true, true},
      {"alpha (-0, 0)", false, false, C(-0.0, 0), C(2, 0), 3, false, true, false},
      {"alpha (0, 1)", false, false, C(0, 1), C(2, 0), 3, false, true, true},
  };
  for (const auto& sc : complex_cases) check_special<prec_z>(sc);

  // alpha (0, NaN) is not zero: the product runs and poisons C.
  const i64 m = 3, n = 2, k = 2;
  std::vector<C> a(m * k, C(1, 0)), b(k * n, C(1, 0)), c(m * n, C(1, 0));
  const C alpha(0, nan), beta(1, 0);
  driver_args args{};
  args.a = a.data(), args.b = b.data(), args.c = c.data();
  args.alpha = const_cast<C*>(&alpha), args.beta = const_cast<C*>(&beta);
  args.m = m, args.n = n, args.k = k, args.lda = m, args.ldb = k, args.ldc = m;
  run_driver<prec_z>(zgemm_nn, &args);
  for (const C& v : c) EXPECT_TRUE(std::isnan(v.imag()));

  // An empty column range runs only the beta call, on no columns.
  ref_log().calls.clear();
  ref_log().on = true;
  index_range none{1, 1};
  const C two(2, 0);
  args.beta = const_cast<C*>(&two);
  std::vector<C> before = c;
  run_driver<prec_z>(zgemm_nn, &args, nullptr, &none);
  ref_log().on = false;
  ASSERT_EQ(ref_log().calls.size(), 1u);
  EXPECT_EQ(ref_log().calls[0].op, ref_op::beta);
  EXPECT_EQ(ref_log().calls[0].n, 0);
}

// ------------------------------------------------------------ SYMM / HEMM

// One SYMM or HEMM driver call: the unstored triangle of A holds NaN (and,
// for HEMM, the diagonal garbage imaginary parts), the record's k garbage.
template <class Pr, bool Hermitian>
::testing::AssertionResult check_symm(int side, int uplo, i64 m, i64 n,
                                      index_range* rm = nullptr,
                                      index_range* rn = nullptr) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  const i64 ka = side == side_l ? m : n;
  const i64 lda = ka + 2, ldb = m + 1, ldc = m + 3;
  auto a = naive::int_matrix<E>(ka, ka, lda, 31);
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (i64 j = 0; j < ka; ++j)
    for (i64 i = 0; i < ka; ++i) {
      const bool stored = uplo == uplo_u ? i <= j : i >= j;
      if (!stored) a[i + j * lda] = E(nan);
      if constexpr (Pr::is_complex)
        if (Hermitian && i == j) a[i + j * lda] = E(a[i + j * lda].real(), 77);
    }
  auto b = naive::int_matrix<E>(m, n, ldb, 32);
  naive::guarded_matrix<E> c(m, n, ldc);
  c.fill_int(33);
  auto want = c.storage();
  const E alpha = scalar<Pr>(3, Pr::is_complex ? -1 : 0);
  const E beta = scalar<Pr>(-2, Pr::is_complex ? 1 : 0);
  const char sl = side == side_l ? 'L' : 'R', ul = uplo == uplo_u ? 'U' : 'L';
  if (Hermitian)
    naive::hemm<E>(sl, ul, m, n, alpha, a.data(), lda, b.data(), ldb, beta,
                   want.data(), ldc);
  else
    naive::symm<E>(sl, ul, m, n, alpha, a.data(), lda, b.data(), ldb, beta,
                   want.data(), ldc);

  driver_args args{};
  if (side == side_l)
    args.a = a.data(), args.lda = lda, args.b = b.data(), args.ldb = ldb;
  else
    args.a = b.data(), args.lda = ldb, args.b = a.data(), args.ldb = lda;
  args.c = c.data(), args.ldc = ldc;
  args.alpha = const_cast<E*>(&alpha), args.beta = const_cast<E*>(&beta);
  args.m = m, args.n = n, args.k = -12345;
  run_driver<Pr>(symm_drivers<Pr, Hermitian>::table[uplo | side << 1], &args,
                 rm, rn);
  const i64 i0 = rm ? rm->begin : 0, i1 = rm ? rm->end : m;
  const i64 j0 = rn ? rn->begin : 0, j1 = rn ? rn->end : n;
  return c.matches(want, [=](i64 i, i64 j) {
    return i >= i0 && i < i1 && j >= j0 && j < j1;
  });
}

template <class Pr, bool Hermitian> void symm_all_variants(i64 big, i64 other) {
  for (int side = 0; side < 2; ++side)
    for (int uplo = 0; uplo < 2; ++uplo)
      for (auto mn : {std::pair<i64, i64>{1, 1}, {big, 7}, {5, big}, {big, other}})
        EXPECT_TRUE((check_symm<Pr, Hermitian>(side, uplo, mn.first, mn.second)))
            << "side " << side << " uplo " << uplo << " m " << mn.first
            << " n " << mn.second;
}

TEST(L3SymmDriver, DoubleAllVariantsAcrossBlocks) {
  current_table();
  const i64 p = kolvane->dgemm_block_m, q = kolvane->dgemm_block_k;
  symm_all_variants<prec_d, false>((p > q ? p : q) + 5, 33);
}

TEST(L3SymmDriver, OtherPrecisionsAllVariants) {
  current_table();
  target_table ref = reference_table();
  ref3::scoped_table use(&ref);
  symm_all_variants<prec_s, false>(19, 19);
  symm_all_variants<prec_c, false>(19, 19);
  symm_all_variants<prec_z, false>(19, 19);
  symm_all_variants<prec_c, true>(19, 19);
  symm_all_variants<prec_z, true>(19, 19);
}

// Sub-ranges: every block is built from its absolute position, so blocks
// that cross the diagonal of A take each value from the right triangle.
TEST(L3SymmDriver, RangesUseAbsolutePositions) {
  current_table();
  const i64 p = kolvane->dgemm_block_m;
  index_range rm{p - 3, p + 30}, rn{3, 17};
  EXPECT_TRUE((check_symm<prec_d, false>(side_l, uplo_u, p + 40, 20, &rm, &rn)));
  EXPECT_TRUE((check_symm<prec_d, false>(side_r, uplo_l, 30, p + 40, &rn, &rm)));

  target_table ref = reference_table();
  ref3::scoped_table use(&ref);
  index_range rm2{5, 14}, rn2{3, 11};
  for (int side = 0; side < 2; ++side)
    for (int uplo = 0; uplo < 2; ++uplo) {
      EXPECT_TRUE((check_symm<prec_z, true>(side, uplo, 17, 15, &rm2, &rn2)));
      EXPECT_TRUE((check_symm<prec_c, false>(side, uplo, 17, 15, &rm2, &rn2)));
    }
}

}  // namespace
