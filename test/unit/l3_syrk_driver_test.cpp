// The serial rank-k and rank-2k drivers and their triangle kernels against
// the naive reference on integer data (exact whatever the blocking): s, c
// and z on reference kernels with small blocks, d on the selected table's
// kernels; only the stored triangle changes (the other holds the marker);
// the special values of alpha and beta; and the packing areas kept at
// exactly their documented sizes at the shapes whose walks used to reach
// past them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "driver/level3/syrk.h"
#include "driver/level3/syrk_driver.h"
#include "l3_syrk_support.h"

using namespace l3test;

namespace {

// Every variant of one precision and family over shapes around the blocks
// of the current table: n and k straddling u, P, Q and R.
template <class Pr, bool Herm>
void all_variants(bool rank2, const char* what) {
  const target_table* t = kolvane;
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, R = t->*Pr::gemm_r;
  const i64 u = t->*Pr::gemm_unroll_mn;
  std::vector<i64> ns = {1, u - 1, u + 1, P + 1}, ks = {1, Q + 1};
  if (R <= 64) {  // small blocks: every edge
    ns.insert(ns.end(), {P, 2 * P + 3, R, R + 1, 2 * R + P - 1});
    ks.insert(ks.end(), {Q, 2 * Q + 3});
  }
  for (int uplo = 0; uplo < 2; ++uplo)
    for (int form = 0; form < 2; ++form)
      for (i64 n : ns)
        for (i64 k : ks) {
          if (n < 1) continue;
          rank_problem<Pr, Herm> pr({uplo, form, n, k}, rank2, scalar<Pr>(2, -3),
                                    scalar<Pr>(-2, 1));
          level3_workspace<Pr> work(t, "test");
          pr.serial()(&pr.args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
          EXPECT_TRUE(pr.check()) << what << " uplo " << uplo << " form " << form
                                  << " n " << n << " k " << k;
        }
}

// The selected table's kernels at its own blocks (shapes around u and P)
// and at small blocks (every edge of P, Q and R).
TEST(L3SyrkDriver, DoubleOnSelectedKernels) {
  current_table();
  all_variants<prec_d, false>(false, "dsyrk");
  all_variants<prec_d, false>(true, "dsyr2k");
  target_table t = *kolvane;
  const int u = t.dgemm_unroll_mn;
  t.dgemm_block_m = 3 * u;
  t.dgemm_block_k = 20;
  t.dgemm_block_n = 6 * u;
  ref3::scoped_table use(&t);
  all_variants<prec_d, false>(false, "dsyrk small blocks");
  all_variants<prec_d, false>(true, "dsyr2k small blocks");
}

TEST(L3SyrkDriver, OtherPrecisionsOnReferenceKernels) {
  current_table();
  target_table t = rank_table();
  ref3::scoped_table use(&t);
  all_variants<prec_s, false>(false, "ssyrk");
  all_variants<prec_s, false>(true, "ssyr2k");
  all_variants<prec_c, false>(false, "csyrk");
  all_variants<prec_c, false>(true, "csyr2k");
  all_variants<prec_c, true>(false, "cherk");
  all_variants<prec_c, true>(true, "cher2k");
  all_variants<prec_z, false>(false, "zsyrk");
  all_variants<prec_z, false>(true, "zsyr2k");
  all_variants<prec_z, true>(false, "zherk");
  all_variants<prec_z, true>(true, "zher2k");
}

// Equal unroll widths share one packed panel for both operands; with
// syrk_separate_panels set they do not. Both paths, both triangles.
TEST(L3SyrkDriver, SharedAndSeparatePanels) {
  current_table();
  for (bool separate : {false, true}) {
    target_table t = rank_table(true, separate);
    ref3::scoped_table use(&t);
    all_variants<prec_d, false>(false, "dsyrk");
    all_variants<prec_z, true>(false, "zherk");
  }
}

// Alpha and beta values with their own paths: null, zero and one, zero
// over NaN, a NaN beta (scales), complex symmetric alpha (0, 1) (a full
// update), Hermitian alpha and beta whose imaginary parts are ignored.
TEST(L3SyrkDriver, SpecialScalars) {
  current_table();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A null alpha is expected to act as a zero one.
  struct sc { double ar, ai, br, bi; i64 k; bool null_alpha, null_beta; };
  const sc cases[] = {
      {2, 0, 0, 0, 7, false, false},    {0, 0, 2, 0, 7, false, false},
      {0, 0, 1, 0, 7, false, false},    {2, 0, 1, 0, 0, false, false},
      {2, 0, 3, 0, 0, false, false},    {0, 0, 1, 0, 7, true, false},
      {0, 0, -1, 0, 7, true, false},    {2, 0, 1, 0, 7, false, true},
      {0, 1, 2, 0, 7, false, false},    {0, 5, 1, 7, 7, false, false},
      {2, 0, nan, 0, 7, false, false}};
  for (const sc& s : cases)
    for (int uplo = 0; uplo < 2; ++uplo) {
      rank_problem<prec_d, false> d({uplo, 0, 21, s.k}, false, s.ar, s.br);
      rank_problem<prec_d, false> d2({uplo, 1, 21, s.k}, true, s.ar, s.br);
      for (auto* pr : {&d, &d2}) {
        if (s.null_beta) pr->args.beta = nullptr;
        if (s.null_alpha) pr->args.alpha = nullptr;
        run_driver<prec_d>(pr->serial(), &pr->args);
        EXPECT_TRUE(pr->check()) << "alpha " << s.ar << " beta " << s.br << " k " << s.k;
      }
      if (std::isnan(s.br)) continue;
      target_table t = rank_table();
      ref3::scoped_table use(&t);
      using E = elem<prec_z>;
      rank_problem<prec_z, false> zs({uplo, 0, 13, s.k}, false, E(s.ar, s.ai), E(s.br, s.bi));
      rank_problem<prec_z, true> zh({uplo, 1, 13, s.k}, false, E(s.ar, s.ai), E(s.br, s.bi));
      rank_problem<prec_z, true> zh2({uplo, 0, 13, s.k}, true, E(s.ar, s.ai), E(s.br, s.bi));
      for (auto* pr : {&zh, &zh2}) {
        if (s.null_beta) pr->args.beta = nullptr;
        if (s.null_alpha) pr->args.alpha = nullptr;
        run_driver<prec_z>(pr->serial(), &pr->args);
        EXPECT_TRUE(pr->check()) << "herk alpha " << s.ar << "," << s.ai << " beta "
                                 << s.br << "," << s.bi << " k " << s.k;
      }
      if (s.null_beta) zs.args.beta = nullptr;
      if (s.null_alpha) zs.args.alpha = nullptr;
      run_driver<prec_z>(zs.serial(), &zs.args);
      EXPECT_TRUE(zs.check()) << "zsyrk alpha " << s.ar << "," << s.ai;
    }
}

// A beta of zero stores zeros over NaN and infinity in the stored triangle.
TEST(L3SyrkDriver, BetaZeroOverNaN) {
  current_table();
  for (int uplo = 0; uplo < 2; ++uplo) {
    rank_problem<prec_d, false> pr({uplo, 0, 19, 5}, false, 1.0, 0.0);
    for (i64 j = 0; j < 19; ++j)
      for (i64 i = 0; i < 19; ++i)
        if (uplo ? i >= j : i <= j)
          pr.c(i, j) = (i + j) % 2 ? std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::quiet_NaN();
    pr.c.snapshot();
    run_driver<prec_d>(pr.serial(), &pr.args);
    EXPECT_TRUE(pr.check());
  }
}

// A column range of the rank-2k drivers (as the triangle partitioner runs
// them) changes its own columns only; the parts together give the whole.
TEST(L3SyrkDriver, Rank2kColumnParts) {
  current_table();
  target_table t = rank_table();
  ref3::scoped_table use(&t);
  using E = elem<prec_c>;
  for (int uplo = 0; uplo < 2; ++uplo)
    for (int form = 0; form < 2; ++form) {
      rank_problem<prec_c, true> pr({uplo, form, 37, 11}, true, E(2, -1), E(3, 0));
      const i64 cuts[] = {0, 4, 12, 16, 28, 37};  // multiples of u
      for (int p = 0; p + 1 < 6; ++p) {
        index_range rn{cuts[p], cuts[p + 1]};
        run_driver<prec_c>(pr.serial(), &pr.args, nullptr, &rn);
      }
      EXPECT_TRUE(pr.check()) << "uplo " << uplo << " form " << form;
    }
}

// The walks stay inside packing areas of exactly P x Q and Q x R elements
// where a row block crosses the end of a full column block: the lower
// rank-k walk with one shared panel (its A side packed on the B side), and
// the lower rank-2k walk, whose crossing row blocks are wider than what is
// left of the column block.
TEST(L3SyrkDriver, PackingAreasHoldAtCrossingRowBlocks) {
  current_table();
  target_table t = rank_table(true, false);
  ref3::scoped_table use(&t);
  // z: P 6, R 8, u 2: row block [6, 12) crosses column block [0, 8).
  for (bool rank2 : {false, true})
    for (int form = 0; form < 2; ++form) {
      using E = elem<prec_z>;
      rank_problem<prec_z, true> pr({1, form, 29, 9}, rank2, E(1, 2), E(2, 0));
      guarded_packs<prec_z> packs(t);
      pr.serial()(&pr.args, nullptr, nullptr, packs.pack_a(), packs.pack_b(), 0);
      EXPECT_TRUE(packs.intact()) << "rank2 " << rank2 << " form " << form;
      EXPECT_TRUE(pr.check());
    }
  for (bool rank2 : {false, true}) {
    rank_problem<prec_s, false> pr({1, 0, 41, 13}, rank2, 2.0f, 1.0f);
    guarded_packs<prec_s> packs(t);
    pr.serial()(&pr.args, nullptr, nullptr, packs.pack_a(), packs.pack_b(), 0);
    EXPECT_TRUE(packs.intact()) << "s rank2 " << rank2;
    EXPECT_TRUE(pr.check());
  }
}

// ------------------------------------------------------ triangle kernels

// Blocks of every position against the diagonal (wholly above, wholly
// below, touching it at either corner, crossing it with d < 0, d = 0 and
// d > 0, band widths not a multiple of u; every cut on a panel start, as
// the drivers cut): the kernel adds exactly the
// stored part of alpha * A * B to the block, and nothing else changes.
TEST(L3SyrkKernel, BlockPositions) {
  current_table();
  const target_table* t = kolvane;
  const i64 u = t->dgemm_unroll_mn;
  struct blk { i64 m, n, d; };
  const blk cases[] = {{5, 7, -9},  {5, 7, -5}, {5, 7, 7},    {5, 7, 9},
                       {u, 2 * u + 1, 0},       {2 * u + 5, u, 0},
                       {u + 3, u + 3, 0},
                       {5, 5, 0},   {1, 1, 0},  {3 * u, 2 * u, -u},
                       {3 * u, 2 * u, u},       {u, 3 * u + 2, -2 * u},
                       {2 * u + 1, 3 * u, u}};
  const i64 k = 6;
  for (const blk& b : cases)
    for (int uplo = 0; uplo < 2; ++uplo) {
      auto A = naive::int_matrix<double>(b.m, k, b.m, 1);
      auto B = naive::int_matrix<double>(k, b.n, k, 2);
      std::vector<double> pa(std::size_t(b.m * k) + 64), pb(std::size_t(b.n * k) + 64);
      t->dgemm_itcopy(k, b.m, A.data(), b.m, pa.data());
      t->dgemm_oncopy(k, b.n, B.data(), k, pb.data());
      naive::guarded_matrix<double> c(b.m, b.n, b.m + 1);
      c.fill_int(4);
      auto want = c.storage();
      auto stored = [&](i64 i, i64 j) { return uplo ? i + b.d >= j : i + b.d <= j; };
      for (i64 j = 0; j < b.n; ++j)
        for (i64 i = 0; i < b.m; ++i)
          if (stored(i, j)) {
            double s = 0;
            for (i64 l = 0; l < k; ++l) s += A[i + l * b.m] * B[l + j * k];
            want[i + j * (b.m + 1)] += 3 * s;
          }
      (uplo ? dsyrk_kernel_L : dsyrk_kernel_U)(b.m, b.n, k, 3.0, pa.data(), pb.data(),
                                               c.data(), b.m + 1, b.d);
      EXPECT_TRUE(c.matches(want, stored)) << "m " << b.m << " n " << b.n << " d " << b.d
                                           << " uplo " << uplo;
    }
}

// Hermitian kernels store exactly 0 as the imaginary part of every diagonal
// element of their block, also over NaN; the rank-2k kernel with its flag
// clear leaves the band alone, and a block off the diagonal keeps its
// imaginary parts apart from the product.
TEST(L3SyrkKernel, HermitianDiagonalAndBand) {
  current_table();
  target_table tt = rank_table();
  ref3::scoped_table use(&tt);
  using E = elem<prec_z>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const i64 n = 5, k = 3;
  auto A = naive::int_matrix<E>(n, k, n, 5);
  std::vector<E> pa(64), pb(64);
  kolvane->zgemm_itcopy(k, n, raw<prec_z>(A.data()), n, raw<prec_z>(pa.data()));
  kolvane->zgemm_otcopy(k, n, raw<prec_z>(A.data()), n, raw<prec_z>(pb.data()));
  for (int uplo = 0; uplo < 2; ++uplo) {
    std::vector<E> c(n * n, E(1, nan));
    auto* herk = uplo ? zherk_kernel_LN : zherk_kernel_UN;
    herk(n, n, k, 2.0, raw<prec_z>(pa.data()), raw<prec_z>(pb.data()),
         raw<prec_z>(c.data()), n, 0);
    for (i64 j = 0; j < n; ++j) {
      EXPECT_EQ(c[j + j * n].imag(), 0.0);
      EXPECT_FALSE(std::isnan(c[j + j * n].real()));
    }
    // Flag clear: the band blocks are neither read nor written.
    std::vector<E> d(n * n, E(nan, nan));
    auto* her2k = uplo ? zher2k_kernel_LN : zher2k_kernel_UN;
    her2k(n, n, k, 1.0, 2.0, raw<prec_z>(pa.data()), raw<prec_z>(pb.data()),
          raw<prec_z>(d.data()), n, 0, 0);
    const i64 u = kolvane->zgemm_unroll_mn;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (i / u == j / u) EXPECT_TRUE(naive::same_bits(d[i + j * n], E(nan, nan)));
    // Off the diagonal: imaginary parts get just the product.
    std::vector<E> e(n * n, E(0, 7));
    herk(n, n, k, 1.0, raw<prec_z>(pa.data()), raw<prec_z>(pb.data()),
         raw<prec_z>(e.data()), n, uplo ? n : -n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i) {
        E s = 0;
        for (i64 l = 0; l < k; ++l) s += A[i + l * n] * std::conj(A[j + l * n]);
        EXPECT_EQ(e[i + j * n], E(0, 7) + s);
      }
  }
}

}  // namespace
