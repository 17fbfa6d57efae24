// The serial TRSM and TRMM drivers against the naive reference on data whose
// results are exact whatever the blocking: integer matrices for TRMM, and
// for TRSM a right-hand side B = op(A) X / alpha with integer X and a
// diagonal of powers of two, so every partial sum and every multiplication
// by a reciprocal is exact. A's other triangle (and a unit diagonal) holds
// the NaN marker, so a read of it shows; B sits between canaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interface/level3_tables.h"
#include "l3_gemm_support.h"
#include "l3_tri_support.h"

using namespace l3test;

namespace {

// Shapes around the block edges of the current table's double precision.
std::vector<tri_shape> double_edge_shapes() {
  const i64 p = kolvane->dgemm_block_m, q = kolvane->dgemm_block_k;
  const i64 r = kolvane->dgemm_block_n, un = kolvane->dgemm_unroll_n;
  const i64 um = kolvane->dgemm_unroll_m;
  std::vector<tri_shape> v = {{1, 1}, {um - 1, 3 * un + 1}};
  for (i64 k : {q - 1, q, q + 1, p - 1, p, p + 1, 2 * q + um + 1})
    v.push_back({k, 3 * un - 1}), v.push_back({5 * un + 3, k});
  for (i64 w : {r - 1, r + 1, 2 * r + 3}) v.push_back({q + 3, w});
  v.push_back({0, 5});
  return v;
}

// All variants of both families on the selected table's kernels, at small
// blocks (block_m below and above block_k; block_n a multiple of block_k)
// and at the table's own blocks.
TEST(L3TriDriver, DoubleAllVariantsAtBlockEdges) {
  current_table();
  target_table small = *kolvane;
  const int um = kolvane->dgemm_unroll_m, un = kolvane->dgemm_unroll_n;
  const ref3::ref_dims dims[] = {{2 * um, 3 * um, 2 * un + 3, um, un},
                                 {4 * um, 2 * um + 1, 3 * un + 5, um, un},
                                 {2 * um, 5, 15, um, un}};
  for (const ref3::ref_dims& d : dims) {
    ref3::set_dims<prec_d>(small, d);
    ref3::scoped_table use(&small);
    for_all_variants<prec_d>([&](const tri_variant_code& v) {
      for (tri_shape s : double_edge_shapes())
        EXPECT_TRUE(check_tri<prec_d>(v, s)) << describe(v, s) << " P " << d.p
                                              << " Q " << d.q << " R " << d.r;
    });
  }
}

TEST(L3TriDriver, DoubleAtTheTablesOwnBlocks) {
  current_table();
  const i64 p = kolvane->dgemm_block_m, q = kolvane->dgemm_block_k;
  for_all_variants<prec_d>([&](const tri_variant_code& v) {
    for (tri_shape s : {tri_shape{q + 5, 29}, tri_shape{p + 3, 7},
                        tri_shape{21, q + 9}})
      EXPECT_TRUE(check_tri<prec_d>(v, s)) << describe(v, s);
  });
}

// A slice of B (columns on the left side, rows on the right) is computed as
// in the whole call and nothing outside it changes; the range a side does
// not read is ignored.
TEST(L3TriDriver, SlicesTouchOnlyTheirPart) {
  current_table();
  target_table small = *kolvane;
  const int um = kolvane->dgemm_unroll_m, un = kolvane->dgemm_unroll_n;
  ref3::set_dims<prec_d>(small, {2 * um, 3 * um, 2 * un + 3, um, un});
  ref3::scoped_table use(&small);
  index_range part{5, 31}, ignored{1, 2}, empty{9, 9};
  for_all_variants<prec_d>([&](const tri_variant_code& v) {
    const bool left = v.side == side_l;
    tri_ranges used{left ? &ignored : &part, left ? &part : &ignored};
    tri_ranges none{left ? nullptr : &empty, left ? &empty : nullptr};
    EXPECT_TRUE(check_tri<prec_d>(v, {37, 41}, used)) << describe(v, {37, 41});
    EXPECT_TRUE(check_tri<prec_d>(v, {37, 41}, none)) << describe(v, {37, 41});
  });
}

// Alpha: zero clears B (NaNs too) without reading A; NaN scales B and the
// solve goes on; a null alpha means no scaling. Done on every variant so
// that both sides' ranges and early returns are covered.
TEST(L3TriDriver, AlphaSpecialValues) {
  current_table();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for_all_variants<prec_d>([&](const tri_variant_code& v) {
    for (double zero : {0.0, -0.0}) {
      naive::guarded_matrix<double> b(9, 7, 11);
      b.fill_int(3);
      b(2, 3) = nan;
      b.snapshot();
      std::vector<double> want = b.storage();
      for (i64 j = 0; j < 7; ++j)
        for (i64 i = 0; i < 9; ++i) want[std::size_t(i + j * 11)] = 0;
      driver_args args{};
      args.a = nullptr;  // must not be read
      args.b = b.data();
      args.beta = const_cast<double*>(&zero);
      args.m = 9, args.n = 7, args.lda = 9, args.ldb = 11;
      run_driver<prec_d>(tri_table<prec_d>(v.family)[v.index()], &args);
      EXPECT_TRUE(b.matches(want)) << describe(v, {9, 7});
    }
    // Null alpha: the plain operation with alpha one.
    EXPECT_TRUE(check_tri<prec_d>(v, {13, 10}, {}, /*alpha*/ 1, true))
        << describe(v, {13, 10});
    // NaN alpha poisons every element of B.
    naive::guarded_matrix<double> b(6, 5, 6);
    b.fill_int(4);
    std::vector<double> a(36, 1.0);
    driver_args args{};
    args.a = a.data(), args.b = b.data(), args.beta = const_cast<double*>(&nan);
    args.m = 6, args.n = 5, args.lda = 6, args.ldb = 6;
    run_driver<prec_d>(tri_table<prec_d>(v.family)[v.index()], &args);
    EXPECT_TRUE(b.guards_intact());
    for (i64 j = 0; j < 5; ++j)
      for (i64 i = 0; i < 6; ++i) EXPECT_TRUE(std::isnan(b(i, j)));
  });
}

// The real tables run the N driver for R and the T driver for C.
TEST(L3TriDriver, RealTablesMapConjugatedLettersOntoPlainOnes) {
  for (int family : {0, 1}) {
    const driver_fn* t = tri_table<prec_d>(family);
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(t[i], t[i & ~8]) << "family " << family << " index " << i;
  }
}

// The other precisions, all their variants, on reference kernels with
// small blocks of different unroll widths.
template <class Pr> void other_precision() {
  target_table ref = tri_reference_table();
  ref3::scoped_table use(&ref);
  for_all_variants<Pr>([&](const tri_variant_code& v) {
    for (tri_shape s : {tri_shape{1, 1}, tri_shape{7, 5}, tri_shape{19, 27},
                        tri_shape{33, 14}, tri_shape{0, 3}})
      EXPECT_TRUE(check_tri<Pr>(v, s)) << describe(v, s);
  });
}
TEST(L3TriDriver, OtherPrecisionsAllVariants) {
  current_table();
  other_precision<prec_s>();
  other_precision<prec_c>();
  other_precision<prec_z>();
}

}  // namespace

namespace {

// Packing areas of exactly block_m x block_k and block_k x block_n
// elements, each followed by canaries: no variant writes past them, at
// shapes that fill both areas (several column and depth blocks, a partial
// depth block, rows beyond block_m; block_n a multiple of block_k, so a
// right-side step packs exactly block_k x block_n).
TEST(L3TriDriver, PackingStaysInsideItsAreas) {
  current_table();
  target_table small = *kolvane;
  const int um = kolvane->dgemm_unroll_m, un = kolvane->dgemm_unroll_n;
  for (const ref3::ref_dims& d :
       {ref3::ref_dims{2 * um, 3 * um, 2 * un + 3, um, un},
        ref3::ref_dims{4 * um, 2 * um + 1, 3 * un + 5, um, un},
        ref3::ref_dims{2 * um, 5, 15, um, un}}) {
    ref3::set_dims<prec_d>(small, d);
    ref3::scoped_table use(&small);
    const i64 guard = 64, a_size = i64(d.p) * d.q, b_size = i64(d.q) * d.r;
    const double canary = naive::marker<double>();
    for_all_variants<prec_d>([&](const tri_variant_code& v) {
      for (tri_shape s : {tri_shape{3 * d.p + 1, 2 * d.r + 5},
                          tri_shape{2 * d.q + 3, d.r + 1}}) {
        std::vector<double> pa(std::size_t(a_size + guard), canary),
            pb(std::size_t(b_size + guard), canary);
        const bool left = v.side == side_l;
        const i64 ka = left ? s.m : s.n;
        std::vector<double> a = tri_matrix<double>(v, ka, ka, 2);
        std::vector<double> b = naive::int_matrix<double>(s.m, s.n, s.m, 3);
        const double alpha = 1;
        driver_args args{};
        args.a = a.data(), args.b = b.data();
        args.beta = const_cast<double*>(&alpha);
        args.m = s.m, args.n = s.n, args.lda = ka, args.ldb = s.m;
        tri_table<prec_d>(v.family)[v.index()](&args, nullptr, nullptr,
                                               pa.data(), pb.data(), 0);
        for (i64 g = 0; g < guard; ++g) {
          EXPECT_TRUE(naive::same_bits(pa[std::size_t(a_size + g)], canary))
              << describe(v, s) << " pack_a + " << a_size + g;
          EXPECT_TRUE(naive::same_bits(pb[std::size_t(b_size + g)], canary))
              << describe(v, s) << " pack_b + " << b_size + g;
        }
      }
    });
  }
}

}  // namespace
