// The threaded rank-k update: the partition of the order by the square-root
// rule with its width cap, threaded results equal to the naive reference
// (exact integer data) for 2 to 16 threads in every precision and variant,
// special scalars, two application threads launching at once, and the
// caller's packing areas kept at their documented size for a part the cap
// narrows. Every test runs under the watchdog of ThreadedL3.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "driver/level3/syrk_thread.h"
#include "l3_syrk_support.h"
#include "l3_thread_support.h"

using namespace l3test;
using tesmira::level3::syrk_job;
using tesmira::level3::syrk_job_observer;
using tesmira::level3::syrk_partition;

namespace {

struct partition_case {
  i64 n, T, u;
  bool upper;
  std::vector<i64> bounds;
};

TEST(L3SyrkPartition, SquareRootRule) {
  const i64 big = i64(1) << 40;
  const partition_case cases[] = {
      {1000, 4, 8, false, {0, 504, 712, 872, 1000}},
      {1000, 4, 8, true, {0, 128, 288, 496, 1000}},
      {1001, 4, 8, false, {0, 504, 712, 872, 1001}},
      {1001, 4, 8, true, {0, 128, 288, 496, 1001}},
      {1000, 2, 8, false, {0, 712, 1000}},
      {1000, 2, 8, true, {0, 288, 1000}},
      {1000, 16, 32, false,
       {0, 256, 384, 480, 544, 608, 672, 736, 800, 864, 928, 992, 1000}},
      {1000, 16, 32, true,
       {0, 32, 64, 128, 192, 256, 320, 384, 448, 512, 608, 736, 1000}},
      {257, 16, 32, false, {0, 64, 96, 128, 160, 192, 224, 256, 257}},
      {257, 16, 32, true, {0, 32, 64, 96, 128, 160, 192, 257}},
      {4, 2, 8, false, {0, 4}},
  };
  for (const auto& c : cases) {
    i64 b[17];
    const int parts = syrk_partition(c.n, c.T, c.u, c.upper, big, b);
    ASSERT_EQ(parts, int(c.bounds.size()) - 1) << "n " << c.n << " T " << c.T;
    for (int i = 0; i <= parts; ++i)
      EXPECT_EQ(b[i], c.bounds[std::size_t(i)]) << "n " << c.n << " T " << c.T
                                                 << " upper " << c.upper << " bound " << i;
  }
}

// Widths above the cap are cut to it (bounds stay on multiples of u); when
// the last part cannot fit, the partition gives up (the serial driver runs).
TEST(L3SyrkPartition, WidthCap) {
  i64 b[17];
  ASSERT_EQ(syrk_partition(40, 4, 4, false, 12, b), 4);
  EXPECT_EQ(std::vector<i64>(b, b + 5), (std::vector<i64>{0, 12, 24, 32, 40}));
  ASSERT_EQ(syrk_partition(1000, 2, 8, true, 600, b), 2);
  EXPECT_EQ(std::vector<i64>(b, b + 3), (std::vector<i64>{0, 400, 1000}));
  EXPECT_EQ(syrk_partition(1000, 2, 8, false, 400, b), 0);
  for (i64 T = 2; T <= 16; ++T)
    for (bool upper : {false, true}) {
      const int parts = syrk_partition(5000, T, 8, upper, 700, b);
      if (parts == 0) continue;
      for (int i = 0; i < parts; ++i) {
        EXPECT_LE(b[i + 1] - b[i], 700);
        if (i + 1 < parts) EXPECT_EQ(b[i + 1] % 8, 0);
      }
      EXPECT_EQ(b[parts], 5000);
    }
}

std::atomic<i64> widest_job{0};
void note_job(const syrk_job& job) {
  i64 seen = widest_job.load();
  while (job.parts > seen && !widest_job.compare_exchange_weak(seen, job.parts)) {
  }
}

class ThreadedSyrk : public ThreadedL3 {
 protected:
  void SetUp() override {
    ThreadedL3::SetUp();
    widest_job = 0;
    syrk_job_observer.store(&note_job);
  }
  void TearDown() override {
    syrk_job_observer.store(nullptr);
    ThreadedL3::TearDown();
  }
};

// Orders around the part bounds and row blocks of the current table, every
// variant, on 2 .. 16 threads.
template <class Pr, bool Herm>
void threaded_variants(const char* what, std::vector<i64> ns, std::vector<i64> ks) {
  for (i64 T : {2, 3, 4, 7, 12, 16})
    for (int uplo = 0; uplo < 2; ++uplo)
      for (int form = 0; form < 2; ++form)
        for (i64 n : ns)
          for (i64 k : ks) {
            rank_problem<Pr, Herm> pr({uplo, form, n, k}, false, scalar<Pr>(2, -1),
                                      scalar<Pr>(-1, 2));
            pr.args.num_threads = T;
            run_driver<Pr>(pr.threaded(), &pr.args);
            EXPECT_TRUE(pr.check()) << what << " T " << T << " uplo " << uplo
                                    << " form " << form << " n " << n << " k " << k;
          }
}

TEST_F(ThreadedSyrk, EqualsReferenceInEveryPrecision) {
  {
    // The selected kernels with small blocks: several row blocks per part.
    target_table t = *kolvane;
    const int u = t.dgemm_unroll_mn;
    t.dgemm_block_m = 2 * u;
    t.dgemm_block_k = 16;
    t.thread_min_width = 2;
    ref3::scoped_table use(&t);
    threaded_variants<prec_d, false>("d", {33, 8 * u + 5, 150}, {7, 40});
  }
  target_table t = rank_table();
  ref3::scoped_table use(&t);
  threaded_variants<prec_s, false>("s", {37, 90}, {5, 13});
  threaded_variants<prec_c, false>("c", {37, 61}, {11});
  threaded_variants<prec_c, true>("c herk", {37, 61}, {11});
  threaded_variants<prec_z, false>("z", {29, 50}, {9});
  threaded_variants<prec_z, true>("z herk", {29, 50}, {9});
  EXPECT_GE(widest_job.load(), 8) << "no job ran on many threads";
}

// Early ends: beta only, no mailbox traffic, no hang.
TEST_F(ThreadedSyrk, SpecialScalars) {
  target_table t = *kolvane;
  t.thread_min_width = 2;
  ref3::scoped_table use(&t);
  struct sc { double alpha, beta; i64 k; bool null_alpha, null_beta; };
  const sc cases[] = {{0, 3, 20, false, false}, {2, -1, 0, false, false},
                      {0, 2, 20, true, false},  {2, 0, 20, false, false},
                      {-1, 1, 20, false, true}};
  for (const sc& s : cases)
    for (int uplo = 0; uplo < 2; ++uplo) {
      rank_problem<prec_d, false> pr({uplo, 0, 70, s.k}, false, s.alpha, s.beta);
      pr.args.num_threads = 8;
      if (s.null_alpha) pr.args.alpha = nullptr;
      if (s.null_beta) pr.args.beta = nullptr;
      run_driver<prec_d>(pr.threaded(), &pr.args);
      EXPECT_TRUE(pr.check()) << "alpha " << s.alpha << " beta " << s.beta << " k " << s.k;
    }
}

// Two application threads launch threaded updates at the same time; each
// gets the workers it can claim and both finish with the right result.
TEST_F(ThreadedSyrk, TwoApplicationThreadsAtOnce) {
  std::atomic<int> bad{0};
  auto body = [&](int uplo, std::uint64_t seed) {
    for (int rep = 0; rep < 20; ++rep) {
      rank_problem<prec_d, false> pr({uplo, rep & 1, 300, 67}, false, 2.0, -1.0, seed + rep);
      pr.args.num_threads = 12;
      run_driver<prec_d>(pr.threaded(), &pr.args);
      if (!pr.check()) bad.fetch_add(1);
    }
  };
  std::thread one(body, 0, 100), two(body, 1, 200);
  one.join();
  two.join();
  EXPECT_EQ(bad.load(), 0);
}

// A part that the square-root rule makes wider than R / 2 is narrowed to
// it, so the two sets of halves it packs stay inside a pack_b of Q x R
// elements: part 0 (the widest lower part) runs on the caller with guarded
// areas.
TEST_F(ThreadedSyrk, WidePartStaysInsidePackB) {
  target_table t = rank_table();
  t.sgemm_block_n = 32;
  ref3::scoped_table use(&t);
  // s: P 8, Q 6, R 32, u 4; n 40 on 4 threads: first lower width 20 > 16.
  for (int form = 0; form < 2; ++form) {
    rank_problem<prec_s, false> pr({1, form, 40, 13}, false, 2.0f, 1.0f);
    pr.args.num_threads = 4;
    guarded_packs<prec_s> packs(t);
    pr.threaded()(&pr.args, nullptr, nullptr, packs.pack_a(), packs.pack_b(), 0);
    EXPECT_TRUE(packs.intact()) << "form " << form;
    EXPECT_TRUE(pr.check());
  }
  EXPECT_EQ(widest_job.load(), 4) << "the update did not run on four parts";
}

}  // namespace
