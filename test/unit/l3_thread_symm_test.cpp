// The threaded SYMM and HEMM drivers against the naive reference on integer
// data: every side and triangle, double precision on the selected table's
// kernels, the other precisions on reference kernels with small blocks. The
// triangle that is not stored holds NaN, the stored diagonal of a Hermitian
// matrix a non-zero imaginary part, and `k` of the record garbage: none of
// them may reach C.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interface/level3_tables.h"
#include "l3_thread_support.h"

using namespace l3test;
using tesmira::level3::plain_grid;

namespace {

template <class Pr, bool Hermitian>
::testing::AssertionResult check_symm(int side, int uplo, i64 m, i64 n, i64 t0,
                                      elem<Pr> alpha, elem<Pr> beta, i64 k) {
  using E = elem<Pr>;
  const char side_c = side == side_l ? 'L' : 'R', uplo_c = uplo == uplo_u ? 'U' : 'L';
  const i64 order = side == side_l ? m : n;
  const i64 lds = order + 2, ldg = m + 3, ldc = m + 1;
  auto s = naive::int_matrix<E>(order, order, lds, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (i64 j = 0; j < order; ++j)
    for (i64 i = 0; i < order; ++i) {
      if (!naive::detail::stored(uplo_c, i, j)) s[i + j * lds] = E(nan);
      if constexpr (Pr::is_complex)
        if (Hermitian && i == j) s[i + j * lds] = E(s[i + j * lds].real(), 7);
    }
  auto g = naive::int_matrix<E>(m, n, ldg, 4);
  naive::guarded_matrix<E> c(m, n, ldc);
  c.fill_int(5);
  auto want = c.storage();
  if constexpr (Hermitian)
    naive::hemm<E>(side_c, uplo_c, m, n, alpha, s.data(), lds, g.data(), ldg,
                   beta, want.data(), ldc);
  else
    naive::symm<E>(side_c, uplo_c, m, n, alpha, s.data(), lds, g.data(), ldg,
                   beta, want.data(), ldc);

  driver_args args{};
  if (side == side_l) {
    args.a = s.data(), args.lda = lds, args.b = g.data(), args.ldb = ldg;
  } else {
    args.a = g.data(), args.lda = ldg, args.b = s.data(), args.ldb = lds;
  }
  args.c = c.data(), args.ldc = ldc;
  args.alpha = &alpha, args.beta = &beta;
  args.m = m, args.n = n, args.k = k;
  args.num_threads = t0;
  jobs_seen().reset();
  run_driver<Pr>(symm_drivers<Pr, Hermitian>::table[4 + (uplo | side << 1)], &args);
  const i64 grid = plain_grid<Pr>(*kolvane, m, n, order, t0).threads();
  if (jobs_seen().jobs != (grid > 1 ? 1 : 0) ||
      (grid > 1 && jobs_seen().last_threads != grid))
    return ::testing::AssertionFailure() << "the job did not run on " << grid;
  return c.matches(want);
}

using L3ThreadSymm = ThreadedL3;

struct shape {
  i64 m, n;
};

TEST_F(L3ThreadSymm, DoubleOnSelectedKernels) {
  const i64 w = kolvane->thread_min_width, q = kolvane->dgemm_block_k;
  const std::vector<shape> shapes = {
      {2 * w - 1, w - 1}, {2 * w - 1, 90}, {q + 7, 70}, {70, q + 7}, {130, 130}};
  const i64 ks[] = {0, -5, i64(1) << 40};
  int garbage = 0;
  for (i64 t0 : {2, 3, 4, 7, 8, 12, 15, 16})
    for (int side = 0; side < 2; ++side)
      for (int uplo = 0; uplo < 2; ++uplo)
        for (const shape& s : shapes)
          ASSERT_TRUE((check_symm<prec_d, false>(side, uplo, s.m, s.n, t0, 2.0,
                                                 -1.0, ks[garbage++ % 3])))
              << "side " << side << " uplo " << uplo << " " << s.m << "x" << s.n
              << " on " << t0;
}

template <class Pr, bool Hermitian> void small_block_variants() {
  target_table t = reference_table();
  t.thread_min_width = 2;
  ref3::scoped_table use(&t);
  const std::vector<shape> shapes = {{3, 30}, {40, 9}, {27, 33}, {1, 5}};
  const elem<Pr> alpha = scalar<Pr>(2, -1), beta = scalar<Pr>(-1, 2);
  for (i64 t0 : {2, 5, 16})
    for (int side = 0; side < 2; ++side)
      for (int uplo = 0; uplo < 2; ++uplo)
        for (const shape& s : shapes)
          ASSERT_TRUE((check_symm<Pr, Hermitian>(side, uplo, s.m, s.n, t0, alpha,
                                                 beta, 99)))
              << "side " << side << " uplo " << uplo << " " << s.m << "x" << s.n
              << " on " << t0;
}
TEST_F(L3ThreadSymm, SingleSmallBlocks) { small_block_variants<prec_s, false>(); }
TEST_F(L3ThreadSymm, SingleComplexSmallBlocks) {
  small_block_variants<prec_c, false>();
  small_block_variants<prec_c, true>();
}
TEST_F(L3ThreadSymm, DoubleComplexSmallBlocks) {
  small_block_variants<prec_z, false>();
  small_block_variants<prec_z, true>();
}

// alpha B A for side R, not alpha B conj(A): A = [[2, i], [-i, 3]] with its
// upper triangle stored and B rows (1, 0) give C rows (2, i), also on a
// 4 x 1 grid.
TEST_F(L3ThreadSymm, HermitianRightSideIsNotConjugated) {
  target_table t = reference_table();
  t.thread_min_width = 8;
  ref3::scoped_table use(&t);
  using E = elem<prec_c>;
  E a[4] = {E(2, 0), E(99, 99), E(0, 1), E(3, 0)};  // (1, 0) not stored
  for (i64 m : {1, 64}) {
    std::vector<E> b(m * 2, E(0, 0)), c(m * 2, E(5, 5));
    for (i64 i = 0; i < m; ++i) b[i] = E(1, 0);
    E alpha(1, 0), beta(0, 0);
    driver_args args{};
    args.a = b.data(), args.lda = m, args.b = a, args.ldb = 2;
    args.c = c.data(), args.ldc = m;
    args.alpha = &alpha, args.beta = &beta;
    args.m = m, args.n = 2, args.num_threads = 4;
    jobs_seen().reset();
    run_driver<prec_c>(chemm_thread_RU, &args);
    EXPECT_EQ(c[0], E(2, 0));
    EXPECT_EQ(c[m], E(0, 1));
    if (m == 64) {
      EXPECT_EQ(jobs_seen().last_threads.load(), 4);
      EXPECT_EQ(jobs_seen().last_row_parts.load(), 4);
    }
  }
}

}  // namespace
