// The threaded GEMM drivers against the naive reference on integer data
// (exact whatever the grid and blocking): double precision on the selected
// table's kernels, the other precisions on reference kernels with small
// blocks (so that a job has many depth blocks, row chunks and column
// steps); every thread count from 2 to 16, every transposition, shapes
// around the grid's edges; the scalar special cases; and the ways a job can
// get fewer threads than it asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "include/public/cblas.h"
#include "interface/level3_tables.h"
#include "l3_thread_support.h"
#include "runtime/thread_server.h"

using namespace l3test;
using tesmira::level3::choose_grid;
using tesmira::level3::plain_grid;

namespace {

struct shape {
  i64 m, n, k;
};

// The driver arguments of C := alpha op(A) op(B) + beta C of shape s on t0
// threads.
template <class E>
driver_args product_args(shape s, E* a, i64 lda, E* b, i64 ldb, E* c, i64 ldc, E* alpha,
                         E* beta, i64 t0) {
  driver_args args{};
  args.a = a, args.b = b, args.c = c;
  args.alpha = alpha, args.beta = beta;
  args.m = s.m, args.n = s.n, args.k = s.k;
  args.lda = lda, args.ldb = ldb, args.ldc = ldc;
  args.num_threads = t0;
  return args;
}

// One product of the given letters on integer data with its naive result;
// run() calls the threaded driver on t0 threads, checks the grid the job
// ran with and that C is untouched outside the ranges.
template <class Pr> struct gemm_case {
  using E = elem<Pr>;
  int ta, tb;
  shape s;
  E alpha, beta;
  i64 lda, ldb, ldc;
  std::vector<E> a, b, c0, want;

  gemm_case(int ta_, int tb_, shape s_, E alpha_, E beta_)
      : ta(ta_), tb(tb_), s(s_), alpha(alpha_), beta(beta_) {
    const i64 ra = stored_rows(ta, s.m, s.k), ca = stored_cols(ta, s.m, s.k);
    const i64 rb = stored_rows(tb, s.k, s.n), cb = stored_cols(tb, s.k, s.n);
    lda = ra + 2, ldb = rb + 3, ldc = s.m + 1;
    a = naive::int_matrix<E>(ra, ca, lda, 1);
    b = naive::int_matrix<E>(rb, cb, ldb, 6);
    c0 = naive::int_matrix<E>(s.m, s.n, ldc, 10);
    want = c0;
    naive::gemm<E>(trans_letter[ta], trans_letter[tb], s.m, s.n, s.k, alpha,
                   a.data(), lda, b.data(), ldb, beta, want.data(), ldc);
  }

  ::testing::AssertionResult run(i64 t0, index_range* rm = nullptr,
                                 index_range* rn = nullptr,
                                 bool check_grid = true) {
    naive::guarded_matrix<E> c(s.m, s.n, ldc);
    std::copy(c0.begin(), c0.end(), c.data());
    c.snapshot();
    driver_args args = product_args(s, a.data(), lda, b.data(), ldb, c.data(), ldc, &alpha,
                                    &beta, t0);
    if (check_grid) jobs_seen().reset();
    run_driver<Pr>(gemm_drivers<Pr>::table[16 + (ta | tb << 2)], &args, rm, rn);

    const i64 i0 = rm ? rm->begin : 0, i1 = rm ? rm->end : s.m;
    const i64 j0 = rn ? rn->begin : 0, j1 = rn ? rn->end : s.n;
    const i64 grid = plain_grid<Pr>(*kolvane, i1 - i0, j1 - j0, s.k, t0).threads();
    if (check_grid && i1 > i0 && j1 > j0 && grid > 1) {
      if (jobs_seen().jobs != 1 || jobs_seen().last_threads != grid ||
          args.num_threads != grid)
        return ::testing::AssertionFailure()
               << "ran " << jobs_seen().jobs << " job(s) of "
               << jobs_seen().last_threads << " threads, want one of " << grid;
    } else if (check_grid && jobs_seen().jobs != 0) {
      return ::testing::AssertionFailure() << "a grid of one ran as a job";
    }
    return c.matches(want, [=](i64 i, i64 j) {
      return i >= i0 && i < i1 && j >= j0 && j < j1;
    });
  }
};

template <class Pr>
::testing::AssertionResult check_threaded(int ta, int tb, shape s, i64 t0,
                                          elem<Pr> alpha, elem<Pr> beta,
                                          index_range* rm = nullptr,
                                          index_range* rn = nullptr,
                                          bool check_grid = true) {
  return gemm_case<Pr>(ta, tb, s, alpha, beta).run(t0, rm, rn, check_grid);
}

std::string what(int ta, int tb, shape s, i64 t0) {
  return std::string(1, trans_letter[ta]) + trans_letter[tb] + " " +
         std::to_string(s.m) + "x" + std::to_string(s.n) + "x" +
         std::to_string(s.k) + " on " + std::to_string(t0);
}

using L3ThreadGemm = ThreadedL3;

// Shapes around the grid's edges for the selected table (W rows and columns
// per part, depth blocks of Q, sub-panels of UN) and every thread count.
TEST_F(L3ThreadGemm, DoubleOnSelectedKernels) {
  const i64 w = kolvane->thread_min_width, q = kolvane->dgemm_block_k;
  const i64 un = kolvane->dgemm_unroll_n, p = kolvane->dgemm_block_m;
  const std::vector<shape> shapes = {
      {2 * w - 1, w - 1, 9},        // serial
      {2 * w - 1, 100, 30},         // whole rows, column groups
      {2 * w, 6 * un + 1, 33},      // the first split of rows
      {67, 129, q + 1},             // two depth blocks
      {130, 3 * un * 4 + 5, 2 * q + 3},
      {1100, 40, 20},               // two A blocks per thread on 2 threads
      {16 * w, 16 * w, 7},
      {600, 200, 3 * q + 5},        // rows in chunks over all depth blocks
      {45, 900, q + 7},             // one row part: one chunk a phase, streamed (2-3 threads)
      {200, 2000, q + 7},           // one row part: two chunks a phase, the last short
      {4 * p + 37, 300, 50},        // one phase, chunks a multiple of the row parts
  };
  for (int ta = 0; ta < 2; ++ta)
    for (int tb = 0; tb < 2; ++tb)
      for (const shape& s : shapes) {
        gemm_case<prec_d> x(ta, tb, s, 2.0, -1.0);
        for (i64 t0 = 2; t0 <= 16; ++t0)
          ASSERT_TRUE(x.run(t0)) << what(ta, tb, s, t0);
      }
}

// On the HASWELL and ZEN tables (when selected) a threaded double product
// gives the bits of the serial driver on data that rounds, whatever the
// thread count: column parts 12 wide (200 columns on 15 threads, 130 on
// 11), an odd number of columns, several depth blocks, one row part, its
// columns packed a sub-panel at a time (45 x 2000 x 300 on 2-7 threads).
TEST_F(L3ThreadGemm, DoubleGivesTheSerialBitsOnAvx2Tables) {
  if (kolvane != &kolvane_HASWELL && kolvane != &kolvane_ZEN)
    GTEST_SKIP() << "neither HASWELL nor ZEN is selected";
  const std::vector<shape> shapes = {
      {200, 200, 200}, {600, 130, 300}, {257, 203, 533}, {45, 900, 70}, {45, 2000, 300}};
  for (const shape& s : shapes)
    for (int ta = 0; ta < 2; ++ta) {
      const int tb = 1 - ta;
      const i64 lda = (ta ? s.k : s.m) + 1, ldb = (tb ? s.n : s.k) + 2, ldc = s.m + 3;
      std::vector<double> a(std::size_t(lda) * (ta ? s.m : s.k));
      std::vector<double> b(std::size_t(ldb) * (tb ? s.k : s.n));
      std::vector<double> c0(std::size_t(ldc) * s.n);
      for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::sin(0.7 * double(i));
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::cos(0.3 * double(i));
      for (std::size_t i = 0; i < c0.size(); ++i) c0[i] = std::sin(1.3 * double(i));
      double alpha = 0.75, beta = -1.25;
      auto product = [&](i64 t0) {
        std::vector<double> c = c0;
        driver_args args = product_args(s, a.data(), lda, b.data(), ldb, c.data(), ldc, &alpha,
                                        &beta, t0);
        const int v = ta | tb << 2;
        run_driver<prec_d>(gemm_drivers<prec_d>::table[t0 > 1 ? 16 + v : v], &args);
        return c;
      };
      const std::vector<double> serial = product(1);
      jobs_seen().reset();
      for (i64 t0 : {2, 3, 7, 11, 15, 16})
        ASSERT_EQ(std::memcmp(product(t0).data(), serial.data(), serial.size() * sizeof(double)), 0)
            << what(ta, tb, s, t0) << ": other bits than one thread";
      if (s.n == 2000) EXPECT_GE(jobs_seen().streamed.load(), 3) << what(ta, tb, s, 2);
    }
}

// Small blocks and W = 2 in single precision: many threads with few rows,
// empty parts, many row chunks, depth blocks and column steps, and
// sub-rectangles of C.
TEST_F(L3ThreadGemm, SingleOnSmallBlocks) {
  target_table t = reference_table();
  t.thread_min_width = 2;
  ref3::scoped_table use(&t);
  const std::vector<shape> shapes = {
      {3, 40, 7}, {5, 1, 9}, {1, 50, 3}, {37, 23, 13}, {64, 64, 17},
      {33, 200, 5}, {19, 3, 1}, {101, 31, 40},
  };
  for (int ta = 0; ta < 2; ++ta)
    for (int tb = 0; tb < 2; ++tb)
      for (const shape& s : shapes) {
        gemm_case<prec_s> x(ta, tb, s, 3.0f, 2.0f);
        for (i64 t0 : {2, 3, 4, 5, 7, 8, 11, 13, 16})
          ASSERT_TRUE(x.run(t0)) << what(ta, tb, s, t0);
      }
  index_range rm{5, 60}, rn{7, 47};
  ASSERT_TRUE(check_threaded<prec_s>(0, 1, {64, 64, 17}, 16, 1.0f, 1.0f, &rm, &rn));
  index_range empty{9, 9};
  ASSERT_TRUE(check_threaded<prec_s>(0, 0, {64, 64, 17}, 16, 1.0f, 0.0f, &rm, &empty));
}

// Every letter pair of both complex precisions, with non-real scalars.
template <class Pr> void complex_variants() {
  target_table t = reference_table();
  t.thread_min_width = 2;
  ref3::scoped_table use(&t);
  const std::vector<shape> shapes = {{3, 17, 4}, {29, 26, 11}, {9, 70, 6}};
  const elem<Pr> alpha(1, -2), beta(-1, 3);
  for (int ta = 0; ta < 4; ++ta)
    for (int tb = 0; tb < 4; ++tb)
      for (const shape& s : shapes) {
        gemm_case<Pr> x(ta, tb, s, alpha, beta);
        for (i64 t0 : {2, 6, 16}) ASSERT_TRUE(x.run(t0)) << what(ta, tb, s, t0);
      }
}
TEST_F(L3ThreadGemm, SingleComplexVariants) { complex_variants<prec_c>(); }
TEST_F(L3ThreadGemm, DoubleComplexVariants) { complex_variants<prec_z>(); }

// alpha 0, k 0 or a null alpha leave only the beta scaling, and nothing is
// published; beta 0 stores zeros over NaN; beta 1 leaves C bit for bit; a
// NaN beta still scales; a complex scalar is one or zero only in both parts.
TEST_F(L3ThreadGemm, ScalarSpecialCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    double alpha, beta;
    i64 k;
    bool null_alpha;
    double c_value;   // every element of C before the call
    double want;      // every element after; NaN: all NaN
  };
  const row rows[] = {
      {0.0, 1.0, 8, false, -0.0, -0.0},   // untouched, sign of zero kept
      {2.0, 3.0, 0, false, 2.0, 6.0},
      {2.0, 3.0, 8, true, 2.0, 6.0},
      {-0.0, 0.5, 8, false, 4.0, 2.0},
      {0.0, 0.0, 8, false, nan, 0.0},      // zeros, C not read
      {0.0, nan, 8, false, 1.0, nan},
  };
  const i64 m = 70, n = 90;
  std::vector<double> a(m * 8, 1.0), b(8 * n, 1.0);
  for (const row& r : rows) {
    std::vector<double> c(m * n, r.c_value);
    driver_args args{};
    args.a = a.data(), args.b = b.data(), args.c = c.data();
    double alpha = r.alpha, beta = r.beta;
    args.alpha = r.null_alpha ? nullptr : &alpha;
    args.beta = &beta;
    args.m = m, args.n = n, args.k = r.k, args.lda = m, args.ldb = r.k > 0 ? r.k : 1,
    args.ldc = m;
    args.num_threads = 8;
    run_driver<prec_d>(dgemm_thread_nn, &args);
    for (double v : c) {
      if (std::isnan(r.want)) {
        ASSERT_TRUE(std::isnan(v)) << "alpha " << r.alpha << " beta " << r.beta;
      } else {
        ASSERT_EQ(v, r.want) << "alpha " << r.alpha << " beta " << r.beta;
        ASSERT_EQ(std::signbit(v), std::signbit(r.want));
      }
    }
  }

  target_table t = reference_table();
  ref3::scoped_table use(&t);
  using E = elem<prec_z>;
  struct crow {
    E alpha, beta;
    bool scaled;  // C := beta C (else untouched)
  };
  const crow crows[] = {
      {E(0, 0), E(1, -0.0), false}, {E(-0.0, 0), E(1, 0), false},
      {E(0, 0), E(1, 1e-30), true}, {E(0, 0), E(nan, 0), true},
      {E(0, 0), E(1, nan), true},
  };
  for (const crow& r : crows) {
    std::vector<E> c(m * n, E(3, -5)), a2(m * 4, E(1, 1)), b2(4 * n, E(1, 1));
    driver_args args{};
    args.a = a2.data(), args.b = b2.data(), args.c = c.data();
    E alpha = r.alpha, beta = r.beta;
    args.alpha = &alpha, args.beta = &beta;
    args.m = m, args.n = n, args.k = 4, args.lda = m, args.ldb = 4, args.ldc = m;
    args.num_threads = 6;
    run_driver<prec_z>(zgemm_thread_nn, &args);
    const E want = r.scaled ? beta * E(3, -5) : E(3, -5);
    for (const E& v : c) {
      if (std::isnan(want.real()) || std::isnan(want.imag()))
        ASSERT_TRUE(std::isnan(v.real()) || std::isnan(v.imag()));
      else
        ASSERT_EQ(v, want);
    }
  }
  // A purely imaginary alpha is not zero.
  ASSERT_TRUE(check_threaded<prec_z>(2, 3, {31, 40, 9}, 8, E(0, 1), E(1, 0)));
}

// ---------------------------------------------- fewer threads than asked

// Many application threads calling the entry point at once: each result is
// right, and every variant's budget is whole again afterwards.
TEST_F(L3ThreadGemm, ConcurrentCallers) {
  const int callers = 6, rounds = 4;
  const int m = 300, n = 260, k = 200;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int id = 0; id < callers; ++id)
    threads.emplace_back([&, id] {
      const char ta = id & 1 ? 'T' : 'N', tb = id & 2 ? 'T' : 'N';
      const int lda = ta == 'N' ? m : k, ldb = tb == 'N' ? k : n;
      auto a = naive::int_matrix<double>(lda, ta == 'N' ? k : m, lda, id + 1);
      auto b = naive::int_matrix<double>(ldb, tb == 'N' ? n : k, ldb, id + 50);
      for (int round = 0; round < rounds; ++round) {
        auto c = naive::int_matrix<double>(m, n, m, id * 10 + round);
        auto want = c;
        naive::gemm<double>(ta, tb, m, n, k, 1.0, a.data(), lda, b.data(), ldb,
                            -2.0, want.data(), m);
        cblas_dgemm(CblasColMajor, ta == 'N' ? CblasNoTrans : CblasTrans,
                    tb == 'N' ? CblasNoTrans : CblasTrans, m, n, k, 1.0,
                    a.data(), lda, b.data(), ldb, -2.0, c.data(), m);
        if (c != want) failures.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(jobs_seen().jobs.load(), 0);
  using level3::budget_of;
  using level3::gemm_op;
  EXPECT_EQ((budget_of<gemm_op<prec_d, 0, 0>>::value.available()), 16);
  EXPECT_EQ((budget_of<gemm_op<prec_d, 1, 1>>::value.available()), 16);
}

// A caller that finds too few units of its variant waits for them; other
// variants are not held up.
TEST_F(L3ThreadGemm, BudgetWaitsForUnits) {
  using level3::budget_of;
  using level3::gemm_op;
  auto& budget = budget_of<gemm_op<prec_d, 0, 0>>::value;
  ASSERT_EQ(level3::take_units(budget, 12, true), 12);

  // 12 threads for this shape; only 4 units are free.
  const shape s{200, 200, 50};
  ASSERT_EQ(plain_grid<prec_d>(*kolvane, s.m, s.n, s.k, 12).threads(), 12);
  std::atomic<bool> done{false};
  std::atomic<bool> right{false};
  std::thread waiter([&] {
    right = check_threaded<prec_d>(0, 0, s, 12, 1.0, 1.0, nullptr, nullptr, false);
    done = true;
  });
  // The transposed variant has its own budget and runs meanwhile.
  EXPECT_TRUE(check_threaded<prec_d>(1, 0, s, 12, 1.0, 1.0, nullptr, nullptr, false));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load()) << "the job started without its units";
  level3::give_units(budget, 12);
  waiter.join();
  EXPECT_TRUE(right.load());
  EXPECT_EQ(budget.available(), 16);
}

// A threaded GEMM called from a part that runs on a worker never waits for
// units (the job it belongs to could be the one holding them): with the
// budget used up it runs serially.
std::atomic<bool> worker_part_started{false};
int call_from_worker(void* arg) {
  worker_part_started = true;
  auto* ok = static_cast<std::atomic<int>*>(arg);
  if (tesmira::server_current_worker() < 0) {
    ok->store(-1);
    return 0;
  }
  ok->store(check_threaded<prec_d>(0, 1, {150, 120, 40}, 8, 1.0, 0.0, nullptr,
                                   nullptr, false)
                ? 1
                : 0);
  return 0;
}
// The first part waits (a few seconds at most) for the worker to take the
// second, which the submitting thread would otherwise take back and run.
int wait_for_worker_part(void*) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!worker_part_started.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  return 0;
}

TEST_F(L3ThreadGemm, WorkerCallerDoesNotWait) {
  using level3::budget_of;
  using level3::gemm_op;
  auto& budget = budget_of<gemm_op<prec_d, 0, 1>>::value;
  ASSERT_EQ(level3::take_units(budget, 16, true), 16);
  std::atomic<int> ok{0};
  queue_entry q[2] = {};
  worker_part_started = false;
  q[0].work_fn = reinterpret_cast<void*>(&wait_for_worker_part);
  q[0].mode = mode_thread_call;
  q[0].next = &q[1];
  q[1].work_fn = reinterpret_cast<void*>(&call_from_worker);
  q[1].args = reinterpret_cast<driver_args*>(&ok);
  q[1].mode = mode_thread_call;
  exec_blas(2, q);
  level3::give_units(budget, 16);
  EXPECT_EQ(ok.load(), 1) << "-1: the part did not run on a worker";
}

// Workers busy elsewhere: the job keeps the grid of its thread count and
// the parts no worker takes run on the calling thread, with the result of
// a job whose parts all ran on workers.
TEST_F(L3ThreadGemm, KeepsItsGridWhenWorkersAreBusy) {
  const shape s{240, 200, 30};
  // C := A B of ones on 16 threads; returns the threads of the job (1: no
  // job ran).
  auto ones = [&] {
    std::vector<double> a(s.m * s.k, 1), b(s.k * s.n, 1), c(s.m * s.n, -7);
    driver_args args{};
    double one = 1, zero = 0;
    args.a = a.data(), args.b = b.data(), args.c = c.data();
    args.alpha = &one, args.beta = &zero;
    args.m = s.m, args.n = s.n, args.k = s.k, args.lda = s.m, args.ldb = s.k,
    args.ldc = s.m, args.num_threads = 16;
    jobs_seen().reset();
    run_driver<prec_d>(dgemm_thread_nn, &args);
    for (double v : c) EXPECT_EQ(v, double(s.k));
    return jobs_seen().jobs == 0 ? i64(1) : jobs_seen().last_threads.load();
  };
  const i64 grid = plain_grid<prec_d>(*kolvane, s.m, s.n, s.k, 16).threads();
  tesmira::worker_claim held;
  ASSERT_EQ(blas_thread_claim(12, &held), 12);  // 11 workers: 4 stay idle
  EXPECT_EQ(ones(), grid);
  blas_thread_release(&held);

  ASSERT_EQ(blas_thread_claim(16, &held), 16);  // every worker
  EXPECT_EQ(ones(), grid);
  blas_thread_release(&held);
  EXPECT_EQ(ones(), grid);
}

// An application's threads callback runs the threaded GEMM's parts, also
// one after another.
std::atomic<int> dispatched{0};
void one_by_one(int, tesmira_dispatch_fn dispatch, int n, int size,
                void* entries, int) {
  for (int i = 0; i < n; ++i) {
    dispatched.fetch_add(1);
    dispatch(i, static_cast<char*>(entries) + i * size);
  }
}

TEST_F(L3ThreadGemm, SequentialThreadsCallback) {
  dispatched = 0;
  tesmira_set_threads_callback_function(&one_by_one);
  const bool right = check_threaded<prec_d>(0, 0, {300, 300, 100}, 16, 1.0, 1.0);
  const bool right_t = check_threaded<prec_d>(1, 1, {260, 310, 90}, 7, 2.0, 0.0);
  tesmira_set_threads_callback_function(nullptr);
  EXPECT_TRUE(right);
  EXPECT_TRUE(right_t);
  EXPECT_GT(dispatched.load(), 16) << "the parts did not go through the callback";
}

}  // namespace
