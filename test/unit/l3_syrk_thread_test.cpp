// The threaded rank-k update (a triangle operation of the threaded GEMM
// job): threaded results equal to the naive reference (exact integer data)
// for 2 to 16 threads in every precision and variant, special scalars, two
// application threads launching at once, the caller's packing areas of a
// pool buffer kept, and the same bits whoever runs the chunks. Every test
// runs under the watchdog of ThreadedL3, which also checks that every chunk
// of every job ran.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "driver/level3/syrk_thread.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/pack_layout.h"
#include "l3_syrk_support.h"
#include "l3_thread_support.h"

using namespace l3test;

namespace {

using ThreadedSyrk = ThreadedL3;
i64 widest_job() { return jobs_seen().widest_threads.load(); }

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
  {
    // The selected table's own blocks at an order whose packed columns
    // outgrow the second-level cache at one depth block, where the chunks
    // grow taller (up to 64 rows, or two a thread), over one and three
    // depth blocks.
    target_table t = *kolvane;
    ref3::scoped_table use(&t);
    threaded_variants<prec_d, false>("d tall chunks", {301}, {256, 520});
  }
  target_table t = rank_table();
  ref3::scoped_table use(&t);
  threaded_variants<prec_s, false>("s", {37, 90}, {5, 13});
  threaded_variants<prec_c, false>("c", {37, 61}, {11});
  threaded_variants<prec_c, true>("c herk", {37, 61}, {11});
  threaded_variants<prec_z, false>("z", {29, 50}, {9});
  threaded_variants<prec_z, true>("z herk", {29, 50}, {9});
  EXPECT_GE(widest_job(), 8) << "no job ran on many threads";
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

// The calling thread's part runs on the caller's areas, of the sizes a pool
// buffer gives them (pack_a P x Q elements, pack_b the rest of the buffer),
// with canaries around them: the halves of a whole column step go into one
// thread's pack_b, which the documented Q x R (R = 32 here) would not hold.
TEST_F(ThreadedSyrk, StaysInsideItsPackingAreas) {
  target_table t = rank_table();
  t.sgemm_block_n = 32;
  ref3::scoped_table use(&t);
  const tesmira::pack_layout l = tesmira::level3_pack_layout<prec_s>(t);
  // s: P 8, Q 6, R 32, u 4; n 40 on 4 threads.
  for (int form = 0; form < 2; ++form) {
    rank_problem<prec_s, false> pr({1, form, 40, 13}, false, 2.0f, 1.0f);
    pr.args.num_threads = 4;
    guarded_packs<prec_s> packs(l.a_bytes, tesmira::level3_buffer_bytes - l.b_offset);
    pr.threaded()(&pr.args, nullptr, nullptr, packs.pack_a(), packs.pack_b(), 0);
    EXPECT_TRUE(packs.intact()) << "form " << form;
    EXPECT_TRUE(pr.check());
  }
  EXPECT_EQ(widest_job(), 4) << "the update did not run on four threads";
}

// The threaded rank-k update and GEMMT on data that rounds: the same bits
// when an application's threads callback runs the parts one after another
// as when the workers run them.
void one_by_one(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = 0; i < n; ++i) dispatch(i, static_cast<char*>(entries) + i * size);
}

TEST_F(ThreadedSyrk, SameBitsWhoeverRunsTheChunks) {
  const int n = 700, k = 300;
  std::vector<double> a(std::size_t(n) * k), b(a.size()), c0(std::size_t(n) * n);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = std::sin(0.7 * double(i));
    b[i] = std::cos(1.3 * double(i));
  }
  for (std::size_t i = 0; i < c0.size(); ++i) c0[i] = std::sin(0.11 * double(i));
  auto run = [&] {
    std::vector<std::vector<double>> out;
    for (CBLAS_UPLO uplo : {CblasUpper, CblasLower}) {
      for (CBLAS_TRANSPOSE tr : {CblasNoTrans, CblasTrans}) {
        std::vector<double> c = c0;
        cblas_dsyrk(CblasColMajor, uplo, tr, n, k, 1.5, a.data(), tr == CblasNoTrans ? n : k,
                    0.5, c.data(), n);
        out.push_back(c);
      }
      std::vector<double> c = c0;
      cblas_dgemmt(CblasColMajor, uplo, CblasNoTrans, CblasTrans, n, k, 1.5, a.data(), n,
                   b.data(), n, 0.5, c.data(), n);
      out.push_back(c);
    }
    return out;
  };
  const int jobs_before = jobs_seen().jobs.load();
  const auto free_run = run();
  EXPECT_GE(jobs_seen().jobs.load() - jobs_before, 6) << "not every call ran threaded";
  tesmira_set_threads_callback_function(&one_by_one);
  const auto one_at_a_time = run();
  tesmira_set_threads_callback_function(nullptr);
  for (std::size_t i = 0; i < free_run.size(); ++i)
    EXPECT_EQ(std::memcmp(free_run[i].data(), one_at_a_time[i].data(), free_run[i].size() * 8), 0)
        << "call " << i;
}

}  // namespace
