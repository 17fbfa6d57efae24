// Thread server: job semantics, packing-area choice, the threads callback,
// coupled jobs, nested jobs, many submitting threads, thread counts,
// shutdown and restart, failed worker creation, kolvane_pthread, affinity,
// workers left out of hand-outs while their core is wanted elsewhere, the
// count of finished chunks that threads wait on.
// Also built with ThreadSanitizer (test/runtime_checks).
#include <gtest/gtest.h>
#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "test/support/emulated_run.h"
#include "test/support/patience.h"
#include "include/public/tesmira.h"
#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/env.h"
#include "runtime/server_internal.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"
#include "test/support/held_worker.h"

using namespace tesmira;

namespace {
std::atomic<int> in_parallel_region{0};
}
extern "C" int omp_in_parallel(void) { return in_parallel_region.load(); }

namespace {

// Ends the process if a test hangs, so a deadlock fails fast.
using watchdog = tesmira_test::hang_guard;

// What one part saw.
struct part_record {
  std::atomic<int> runs{0};
  std::atomic<std::int64_t> part{-1};
  std::atomic<bool> on_caller{false};
  void* pack_a = nullptr;
  void* pack_b = nullptr;
  double alpha[2] = {0, 0};
  std::int64_t m = 0;
};

thread_local bool is_submitter = false;

int driver_part(driver_args* args, index_range*, index_range*, void* pa,
                void* pb, std::int64_t part) {
  auto* r = reinterpret_cast<part_record*>(args);
  r->pack_a = pa;
  r->pack_b = pb;
  r->part = part;
  r->on_caller = is_submitter;
  r->runs.fetch_add(1);
  return 0;
}

int thread_call_part(void* arg) {
  auto* r = static_cast<part_record*>(arg);
  r->on_caller = is_submitter;
  r->runs.fetch_add(1);
  return 0;
}

// Legacy form: m, n, k, alpha, a, lda, b, ldb, c, ldc, buffer; `a` points at
// the record.
int legacy_real_d(std::int64_t m, std::int64_t, std::int64_t, double alpha,
                  void* a, std::int64_t, void*, std::int64_t, void*,
                  std::int64_t, void*) {
  auto* r = static_cast<part_record*>(a);
  r->alpha[0] = alpha;
  r->m = m;
  r->on_caller = is_submitter;
  r->runs.fetch_add(1);
  return 0;
}
int legacy_cplx_d(std::int64_t m, std::int64_t, std::int64_t, double ar,
                  double ai, void* a, std::int64_t, void*, std::int64_t, void*,
                  std::int64_t, void*) {
  auto* r = static_cast<part_record*>(a);
  r->alpha[0] = ar;
  r->alpha[1] = ai;
  r->m = m;
  r->on_caller = is_submitter;
  r->runs.fetch_add(1);
  return 0;
}
int legacy_real_s(std::int64_t m, std::int64_t, std::int64_t, float alpha,
                  void* a, std::int64_t, void*, std::int64_t, void*,
                  std::int64_t, void*) {
  auto* r = static_cast<part_record*>(a);
  r->alpha[0] = alpha;
  r->m = m;
  r->on_caller = is_submitter;
  r->runs.fetch_add(1);
  return 0;
}

enum class form { driver, thread_call, legacy_d, legacy_z, legacy_s, both_bits };

struct job {
  std::vector<part_record> rec;
  std::vector<driver_args> args;
  std::vector<queue_entry> q;
  double alpha[2] = {2.5, -3.0};
  float alpha_s = 1.25f;

  job(int n, form f) : rec(n + 1), args(n + 1), q(n + 1) {
    for (int i = 0; i <= n; ++i) {
      queue_entry& e = q[i];
      std::memset(&e, 0, sizeof e);
      e.part_index = 777;
      e.next = &q[i + 1 <= n ? i + 1 : n];
      driver_args& a = args[i];
      std::memset(&a, 0, sizeof a);
      a.a = &rec[i];
      a.m = 100 + i;
      a.alpha = (f == form::legacy_s) ? static_cast<void*>(&alpha_s) : alpha;
      switch (f) {
        case form::driver:
          e.work_fn = reinterpret_cast<void*>(driver_part);
          e.args = reinterpret_cast<driver_args*>(&rec[i]);
          e.mode = mode_double;
          break;
        case form::thread_call:
          e.work_fn = reinterpret_cast<void*>(thread_call_part);
          e.args = reinterpret_cast<driver_args*>(&rec[i]);
          e.mode = mode_thread_call;
          break;
        case form::legacy_d:
        case form::both_bits:
          e.work_fn = reinterpret_cast<void*>(legacy_real_d);
          e.args = &a;
          e.mode = mode_double | mode_legacy |
                   (f == form::both_bits ? mode_thread_call : 0);
          break;
        case form::legacy_z:
          e.work_fn = reinterpret_cast<void*>(legacy_cplx_d);
          e.args = &a;
          e.mode = mode_double | mode_complex | mode_legacy;
          break;
        case form::legacy_s:
          e.work_fn = reinterpret_cast<void*>(legacy_real_s);
          e.args = &a;
          e.mode = mode_single | mode_legacy;
          break;
      }
    }
    q[n - 1].next = (n == 1) ? &q[n] : nullptr;  // n = 1: next is ignored
  }
};

bool never_oversubscribed() { return false; }

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    is_submitter = true;
    blas_get_cpu_number();
    saved_cpu_ = blas_cpu_number;
    set_server_thread_timeout(1u << 12);  // idle workers sleep soon
    // Every worker takes parts, whatever else runs on the machine (the
    // tests below that need it turn the leaving out on).
    set_leaving_out(false);
    // The machine is taken as not oversubscribed (the tests below that
    // need it say otherwise), so that idle workers spin their whole budget
    // however loaded the machine that runs the tests is.
    server::oversubscribed_hook.store(&never_oversubscribed);
    blas_thread_init();
  }
  void TearDown() override {
    tesmira_set_threads_callback_function(nullptr);
    server::oversubscribed_hook.store(nullptr);
    set_leaving_out(true);
    pelk_set_num_threads(saved_cpu_);
  }
  int saved_cpu_ = 1;
};

TEST_F(ServerTest, EveryEntryRunsOnceWithItsPartIndex) {
  watchdog w(60);
  pelk_set_num_threads(16);
  const form forms[] = {form::driver,   form::thread_call, form::legacy_d,
                        form::legacy_z, form::legacy_s,    form::both_bits};
  for (form f : forms)
    for (int n : {1, 2, 3, 8, 16}) {
      SCOPED_TRACE(testing::Message() << "form " << int(f) << " n " << n);
      job j(n, f);
      exec_blas(n, j.q.data());
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(j.rec[i].runs.load(), 1) << "entry " << i;
        if (i == 0) {
          EXPECT_TRUE(j.rec[i].on_caller.load());
        }
        EXPECT_EQ(j.q[i].part_index, i == 0 ? 777 : i);
        if (f == form::driver) {
          EXPECT_EQ(j.rec[i].part.load(), i);
        }
        if (f == form::legacy_d || f == form::both_bits) {
          EXPECT_EQ(j.rec[i].alpha[0], 2.5);
          EXPECT_EQ(j.rec[i].m, 100 + i);
        }
        if (f == form::legacy_z) {
          EXPECT_EQ(j.rec[i].alpha[0], 2.5);
          EXPECT_EQ(j.rec[i].alpha[1], -3.0);
        }
        if (f == form::legacy_s) {
          EXPECT_EQ(j.rec[i].alpha[0], 1.25);
        }
      }
      EXPECT_EQ(j.rec[n].runs.load(), 0) << "past the job";
    }
}

TEST_F(ServerTest, FirstEntryKeepsCallerAreasOthersGetWorkerBuffers) {
  watchdog w(30);
  pelk_set_num_threads(4);
  job j(4, form::driver);
  char mine_a[64], mine_b[64];
  j.q[0].pack_a = mine_a;
  j.q[0].pack_b = mine_b;
  j.q[3].pack_a = mine_a + 8;  // a given area is kept; pack_b goes after it
  exec_blas(4, j.q.data());
  EXPECT_EQ(j.rec[0].pack_a, mine_a);
  EXPECT_EQ(j.rec[0].pack_b, mine_b);
  const target_table* t = kolvane;
  ASSERT_NE(t, nullptr);
  for (int i = 1; i < 3; ++i) {
    auto pa = reinterpret_cast<std::uintptr_t>(j.rec[i].pack_a);
    ASSERT_NE(pa, 0u);
    EXPECT_EQ((pa - t->pack_a_offset) % 4096, 0u) << "a pool buffer";
    EXPECT_EQ(j.q[i].pack_a, nullptr) << "the entry keeps its null";
    EXPECT_EQ(j.q[i].pack_b, j.rec[i].pack_b) << "pack_b is written back";
  }
  EXPECT_EQ(j.rec[3].pack_a, mine_a + 8);
}

// The second packing area follows the first by the aligned block size of
// the mode's precision.
TEST(ServerPacking, SecondAreaPlacementByPrecision) {
  target_table* saved = kolvane;
  static target_table t;
  std::memset(&t, 0, sizeof t);
  t.pack_a_offset = 128;
  t.pack_b_offset = 64;
  t.pack_align_mask = 0x3fff;
  t.sgemm_block_m = 320; t.sgemm_block_k = 320;
  t.dgemm_block_m = 192; t.dgemm_block_k = 384;
  t.cgemm_block_m = 320; t.cgemm_block_k = 160;
  t.zgemm_block_m = 192; t.zgemm_block_k = 96;
  kolvane = &t;
  auto aligned = [](std::int64_t x) { return (x + 0x3fff) & ~std::int64_t(0x3fff); };
  struct row {
    int mode;
    std::int64_t offset;  // pack_b - pack_a, or -1 for "stays null"
  } rows[] = {
      {mode_single, aligned(320 * 320 * 4) + 64},
      {mode_double, aligned(192 * 384 * 8) + 64},
      {mode_single | mode_complex, aligned(320 * 160 * 2 * 4) + 64},
      {mode_double | mode_complex, aligned(192 * 96 * 2 * 8) + 64},
      {mode_elem16, -1},
      {mode_double_elem2, -1},
  };
  // Room for the largest placement below.
  alignas(4096) static char buffer[1 << 20];
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    queue_entry e;
    std::memset(&e, 0, sizeof e);
    e.mode = r.mode;
    void *pa, *pb;
    substitute_packs(&e, buffer, &pa, &pb);
    EXPECT_EQ(pa, buffer + 128);
    if (r.offset < 0) {
      EXPECT_EQ(pb, nullptr);
      EXPECT_EQ(e.pack_b, nullptr);
    } else {
      EXPECT_EQ(static_cast<char*>(pb) - static_cast<char*>(pa), r.offset);
      EXPECT_EQ(e.pack_b, pb);
    }
  }
  kolvane = saved;
}

// The callback receives (1, dispatch, n, 168, entries, 0), also for one
// entry, and every entry runs once through it.
struct callback_seen {
  int calls = 0, sync = -1, n = -1, size = -1, last = -1;
  void* entries = nullptr;
} seen;

void sequential_callback(int sync, tesmira_dispatch_fn dispatch, int n,
                         int size, void* entries, int last) {
  ++seen.calls;
  seen.sync = sync;
  seen.n = n;
  seen.size = size;
  seen.entries = entries;
  seen.last = last;
  for (int i = 0; i < n; ++i)
    dispatch(i, static_cast<char*>(entries) + std::int64_t(i) * size);
}

TEST_F(ServerTest, CallbackRunsEveryEntry) {
  watchdog w(30);
  tesmira_set_threads_callback_function(sequential_callback);
  for (int n : {1, 5}) {
    seen = callback_seen{};
    job j(n, form::driver);
    exec_blas(n, j.q.data());
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sync, 1);
    EXPECT_EQ(seen.n, n);
    EXPECT_EQ(seen.size, 168);
    EXPECT_EQ(seen.entries, j.q.data());
    EXPECT_EQ(seen.last, 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(j.rec[i].runs.load(), 1);
      EXPECT_EQ(j.rec[i].part.load(), i);
      EXPECT_EQ(j.q[i].part_index, i);
    }
  }
}

// A callback that runs the entries concurrently on threads of its own: each
// running entry packs into a buffer of its own, whatever its index.
std::atomic<int> arrived{0};
std::mutex areas_lock;
std::multiset<void*> held;
int shared_areas = 0;

int barrier_part(driver_args*, index_range*, index_range*, void* pa, void*,
                 std::int64_t) {
  {
    std::lock_guard<std::mutex> g(areas_lock);
    if (held.count(pa)) ++shared_areas;
    held.insert(pa);
  }
  arrived.fetch_add(1);
  while (arrived.load() % 4 != 0) _mm_pause();
  {
    std::lock_guard<std::mutex> g(areas_lock);
    held.erase(held.find(pa));
  }
  return 0;
}

void threaded_callback(int, tesmira_dispatch_fn dispatch, int n, int size,
                       void* entries, int) {
  std::vector<std::thread> ts;
  for (int i = 0; i < n; ++i)
    ts.emplace_back([=] {
      dispatch(i, static_cast<char*>(entries) + std::int64_t(i) * size);
    });
  for (auto& t : ts) t.join();
}

TEST_F(ServerTest, ConcurrentCallbackGivesEachRunningEntryItsOwnBuffer) {
  watchdog w(30);
  tesmira_set_threads_callback_function(threaded_callback);
  arrived = 0;
  shared_areas = 0;
  // Two jobs from two application threads at once, four entries each.
  auto submit = [] {
    queue_entry q[4];
    std::memset(q, 0, sizeof q);
    for (int i = 0; i < 4; ++i) {
      q[i].work_fn = reinterpret_cast<void*>(barrier_part);
      q[i].mode = mode_double;
      q[i].next = i < 3 ? &q[i + 1] : nullptr;
    }
    exec_blas(4, q);
  };
  std::thread a(submit), b(submit);
  a.join();
  b.join();
  EXPECT_EQ(arrived.load(), 8);
  EXPECT_EQ(shared_areas, 0) << "entries running together shared a buffer";
}

// Parts of a coupled job wait for each other: all must run at once.
struct rendezvous {
  std::atomic<int> arrived{0};
  int expected = 0;
  std::atomic<int> timed_out{0};
};

int coupled_part(void* arg) {
  auto* r = static_cast<rendezvous*>(arg);
  r->arrived.fetch_add(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (r->arrived.load() < r->expected) {
    _mm_pause();
    if (std::chrono::steady_clock::now() > deadline) {
      r->timed_out.fetch_add(1);
      break;
    }
  }
  return 0;
}

int run_coupled(int wanted) {
  worker_claim claim;
  const int c = blas_thread_claim(wanted, &claim);
  rendezvous r;
  r.expected = c;
  queue_entry q[max_threads];
  std::memset(q, 0, sizeof q);
  for (int i = 0; i < c; ++i) {
    q[i].work_fn = reinterpret_cast<void*>(coupled_part);
    q[i].args = reinterpret_cast<driver_args*>(&r);
    q[i].mode = mode_thread_call;
    q[i].next = i + 1 < c ? &q[i + 1] : nullptr;
  }
  exec_blas_claimed(&claim, c, q);
  EXPECT_EQ(r.arrived.load(), c);
  EXPECT_EQ(r.timed_out.load(), 0);
  return c;
}

TEST_F(ServerTest, CoupledJobsRunAllPartsAtOnce) {
  watchdog w(60);
  pelk_set_num_threads(16);
  for (int wanted : {1, 4, 16}) {
    const int c = run_coupled(wanted);
    EXPECT_GE(c, 1);
    EXPECT_LE(c, wanted);
  }
  // A callback that runs entries one after another cannot serve a coupled
  // job; the server's own workers do.
  tesmira_set_threads_callback_function(sequential_callback);
  run_coupled(4);
}

TEST_F(ServerTest, CoupledHandOutWithCallerTakingPart) {
  watchdog w(30);
  pelk_set_num_threads(4);
  worker_claim claim;
  const int c = blas_thread_claim(4, &claim);
  rendezvous r;
  r.expected = c;
  queue_entry q[max_threads];
  std::memset(q, 0, sizeof q);
  for (int i = 0; i < c - 1; ++i) {
    q[i].work_fn = reinterpret_cast<void*>(coupled_part);
    q[i].args = reinterpret_cast<driver_args*>(&r);
    q[i].mode = mode_thread_call;
    q[i].next = i + 2 < c ? &q[i + 1] : nullptr;
  }
  if (c > 1) exec_blas_async_claimed(&claim, 0, q);
  else blas_thread_release(&claim);
  coupled_part(&r);
  if (c > 1) exec_blas_async_wait(c - 1, q);
  EXPECT_EQ(r.arrived.load(), c);
  EXPECT_EQ(r.timed_out.load(), 0);
  for (int i = 0; i < c - 1; ++i) EXPECT_EQ(q[i].part_index, i);
}

// A worker that was handed an entry but is slow to take it (held in the
// start hook): the submitter takes the entry back and runs it itself, once;
// the worker, let go later, finds nothing to run.
int wait_until_held(void*) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (heldtest::arrivals.load() == 0 && std::chrono::steady_clock::now() < until)
    usleep(100);
  return 0;
}

TEST_F(ServerTest, EntryNotTakenByItsWorkerRunsOnTheSubmitter) {
  watchdog w(60);
  pelk_set_num_threads(4);
  heldtest::hold(true);
  {
    // A first job whose own part waits until worker 0, handed the second
    // part, is in the hook; it stays there for the jobs below.
    queue_entry q[2];
    std::memset(q, 0, sizeof q);
    q[0].work_fn = reinterpret_cast<void*>(&wait_until_held);
    q[0].mode = mode_thread_call;
    q[0].next = &q[1];
    q[1].work_fn = reinterpret_cast<void*>(&thread_call_part);
    part_record r;
    q[1].args = reinterpret_cast<driver_args*>(&r);
    q[1].mode = mode_thread_call;
    exec_blas(2, q);
    EXPECT_EQ(r.runs.load(), 1);
    EXPECT_TRUE(r.on_caller.load());
  }
  for (form f : {form::thread_call, form::driver}) {
    job j(4, f);
    exec_blas(4, j.q.data());
    int on_caller = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(j.rec[i].runs.load(), 1) << "entry " << i;
      on_caller += j.rec[i].on_caller.load() ? 1 : 0;
    }
    EXPECT_GE(on_caller, 2) << "the held worker's entry ran elsewhere";
  }
  // The asynchronous hand-out: the waiter takes the entry back.
  job j(3, form::thread_call);
  exec_blas_async(0, j.q.data());
  exec_blas_async_wait(3, j.q.data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(j.rec[i].runs.load(), 1) << "async entry " << i;
  EXPECT_EQ(heldtest::arrivals.load(), 1);
  heldtest::hold(false);
  // Released, the worker runs later jobs again.
  job again(4, form::thread_call);
  exec_blas(4, again.q.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again.rec[i].runs.load(), 1);
}

// With a threads callback installed the asynchronous hand-out, claimed or
// not, also goes through it: the waiter hands it the entries.
TEST_F(ServerTest, CallbackRunsAsynchronousJobs) {
  watchdog w(30);
  pelk_set_num_threads(4);
  tesmira_set_threads_callback_function(sequential_callback);
  seen = callback_seen{};
  job j(3, form::driver);
  exec_blas_async(0, j.q.data());
  exec_blas_async_wait(3, j.q.data());
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(j.rec[i].runs.load(), 1);
    EXPECT_EQ(j.rec[i].part.load(), i);
    EXPECT_TRUE(j.rec[i].on_caller.load());
  }
  seen = callback_seen{};
  worker_claim claim;
  blas_thread_claim(3, &claim);
  job k(2, form::driver);
  exec_blas_async_claimed(&claim, 0, k.q.data());
  exec_blas_async_wait(2, k.q.data());
  EXPECT_EQ(seen.calls, 1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(k.rec[i].runs.load(), 1);
  // The claim was given back: every worker can be claimed again.
  worker_claim again;
  EXPECT_EQ(blas_thread_claim(4, &again), 4);
  blas_thread_release(&again);
}

// Jobs started from parts that run on workers, independent and coupled,
// with every worker busy.
std::atomic<long> inner_runs{0};

int count_part(void*) {
  inner_runs.fetch_add(1);
  return 0;
}

int nesting_part(void* arg) {
  const bool coupled = arg != nullptr;
  if (coupled) {
    run_coupled(4);
    return 0;
  }
  queue_entry q[16];
  std::memset(q, 0, sizeof q);
  for (int i = 0; i < 16; ++i) {
    q[i].work_fn = reinterpret_cast<void*>(count_part);
    q[i].mode = mode_thread_call;
    q[i].next = i < 15 ? &q[i + 1] : nullptr;
  }
  exec_blas(16, q);
  return 0;
}

TEST_F(ServerTest, NestedJobsFromWorkersComplete) {
  watchdog w(60);
  pelk_set_num_threads(16);
  for (int coupled = 0; coupled < 2; ++coupled) {
    inner_runs = 0;
    queue_entry q[16];
    std::memset(q, 0, sizeof q);
    for (int i = 0; i < 16; ++i) {
      q[i].work_fn = reinterpret_cast<void*>(nesting_part);
      q[i].args = coupled ? reinterpret_cast<driver_args*>(q) : nullptr;
      q[i].mode = mode_thread_call;
      q[i].next = i < 15 ? &q[i + 1] : nullptr;
    }
    exec_blas(16, q);
    if (!coupled) {
      EXPECT_EQ(inner_runs.load(), 256);
    }
  }
}

TEST_F(ServerTest, ManyApplicationThreadsAtOnce) {
  watchdog w(120);
  pelk_set_num_threads(8);
  set_server_thread_timeout(16);  // workers go to sleep between almost every job
  constexpr int threads = 24, jobs = 150;
  std::atomic<long> total{0};
  std::atomic<long> expected{0};
  inner_runs = 0;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&, t] {
      unsigned seed = 12345u + t;
      for (int j = 0; j < jobs; ++j) {
        seed = seed * 1103515245u + 12345u;
        const int n = 1 + (seed >> 16) % 16;
        part_record rec[16];
        queue_entry q[16];
        std::memset(q, 0, sizeof q);
        for (int i = 0; i < n; ++i) {
          q[i].work_fn = reinterpret_cast<void*>(thread_call_part);
          q[i].args = reinterpret_cast<driver_args*>(&rec[i]);
          q[i].mode = mode_thread_call;
          q[i].next = i + 1 < n ? &q[i + 1] : nullptr;
        }
        if ((seed >> 8) % 5 == 0) {  // sometimes a part that nests
          q[n - 1].work_fn = reinterpret_cast<void*>(nesting_part);
          q[n - 1].args = nullptr;
          expected.fetch_add(16);
          rec[n - 1].runs = 1;
        }
        exec_blas(n, q);
        for (int i = 0; i < n; ++i) total.fetch_add(rec[i].runs.load());
        expected.fetch_add(n);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(total.load() + inner_runs.load(), expected.load());
}

TEST_F(ServerTest, ThreadCountChanges) {
  pelk_set_num_threads(8);
  EXPECT_EQ(blas_cpu_number, 8);
  EXPECT_GE(blas_num_threads, 8);
  for (int i = 0; i < 8; ++i) EXPECT_NE(server_thread_buffer(i), nullptr) << i;
  const int workers = server_live_workers();
  pelk_set_num_threads(2);
  EXPECT_EQ(blas_cpu_number, 2);
  pelk_set_num_threads(8);
  EXPECT_EQ(blas_cpu_number, 8);
  EXPECT_EQ(server_live_workers(), workers) << "no thread is created";
  pelk_set_num_threads(0);
  EXPECT_EQ(blas_cpu_number, blas_num_threads);
  pelk_set_num_threads(40);
  EXPECT_EQ(blas_cpu_number, 16);
  EXPECT_EQ(blas_num_threads, 16);
  EXPECT_EQ(server_live_workers(), 15);
  tesmira_set_num_threads(3);
  EXPECT_EQ(blas_cpu_number, 3);
}

TEST_F(ServerTest, ShutdownAndLazyRestart) {
  watchdog w(30);
  pelk_set_num_threads(6);
  blas_thread_shutdown_();
  EXPECT_EQ(blas_server_avail, 0);
  EXPECT_EQ(server_live_workers(), 0);
  for (int i = 0; i < max_threads; ++i) EXPECT_EQ(server_thread_buffer(i), nullptr);
  job j(3, form::driver);
  exec_blas(3, j.q.data());
  EXPECT_EQ(blas_server_avail, 1);
  int expect = blas_num_threads - 1;
  if (expect > max_workers) expect = max_workers;
  EXPECT_EQ(server_live_workers(), expect);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(j.rec[i].runs.load(), 1);
}

TEST_F(ServerTest, SpinBudgetFromEnvironment) {
  struct row {
    const char* value;
    unsigned ticks;
  } rows[] = {{"1", 16u}, {"4", 16u}, {"10", 1024u}, {"31", 1u << 30},
              {"0", 1u << 28}, {"-5", 1u << 28}};
  for (const row& r : rows) {
    setenv("TESMIRA_THREAD_TIMEOUT", r.value, 1);
    tesmira_read_env();
    blas_thread_shutdown_();
    set_server_thread_timeout(1u << 28);  // the budget before any setting
    blas_thread_init();
    EXPECT_EQ(server_thread_timeout(), r.ticks) << r.value;
  }
  unsetenv("TESMIRA_THREAD_TIMEOUT");
  tesmira_read_env();
  set_server_thread_timeout(1u << 12);
}

// A worker whose thread could not be created is never handed an entry.
int fail_second(pthread_t* t, void* (*fn)(void*), void* arg) {
  if (reinterpret_cast<std::intptr_t>(arg) == 1) return EAGAIN;
  return pthread_create(t, nullptr, fn, arg);
}

TEST_F(ServerTest, FailedWorkerCreationIsReportedAndSkipped) {
  watchdog w(60);
  pelk_set_num_threads(4);
  blas_thread_shutdown_();
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ign, &old);
  set_thread_create_hook(fail_second);
  testing::internal::CaptureStderr();
  blas_thread_init();
  const std::string err = testing::internal::GetCapturedStderr();
  set_thread_create_hook(nullptr);
  sigaction(SIGINT, &old, nullptr);
  EXPECT_NE(err.find("Tesmira blas_thread_init: pthread_create failed for "
                     "thread 2 of "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("(ulimit -a)\n"), std::string::npos);
  int expect = blas_num_threads - 1;
  if (expect > max_workers) expect = max_workers;
  EXPECT_EQ(server_live_workers(), expect - 1);
  for (int round = 0; round < 50; ++round) {
    job j(16, form::thread_call);
    exec_blas(16, j.q.data());
    for (int i = 0; i < 16; ++i) ASSERT_EQ(j.rec[i].runs.load(), 1);
  }
  blas_thread_shutdown_();
  blas_thread_init();
}

struct pthread_arg_seen {
  std::mutex lock;
  std::vector<char*> args;
  std::atomic<int> on_caller{0};
} pseen;

int record_arg(void* arg) {
  std::lock_guard<std::mutex> g(pseen.lock);
  pseen.args.push_back(static_cast<char*>(arg));
  if (is_submitter) pseen.on_caller.fetch_add(1);
  return 0;
}

TEST_F(ServerTest, KolvanePthreadRunsEveryPart) {
  watchdog w(30);
  alignas(64) static char base[64 * 64];
  struct row {
    int n, stride;
  } rows[] = {{4, 64}, {40, 16}, {1, 0}, {0, 64}, {3, -64}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.n);
    pseen.args.clear();
    pseen.on_caller = 0;
    char* arg = r.stride < 0 ? base + sizeof base - 64 : base;
    EXPECT_EQ(kolvane_pthread(r.n, reinterpret_cast<void*>(record_arg), arg,
                              r.stride),
              0);
    std::multiset<char*> want, got(pseen.args.begin(), pseen.args.end());
    for (int i = 0; i < r.n; ++i) want.insert(arg + std::int64_t(i) * r.stride);
    EXPECT_EQ(got, want);
    if (r.n > 0) {
      EXPECT_GE(pseen.on_caller.load(), 1);
    }
  }
}

// Inside an OpenMP parallel region (this program's own omp_in_parallel
// stands in for the runtime's): threaded jobs still run, and the warning,
// which names the library's thread-count controls, comes once per process.

TEST_F(ServerTest, OpenMpRegionWarningOncePerProcess) {
  watchdog w(30);
  pelk_set_num_threads(4);
  static char base[4 * 64];
  ::testing::internal::CaptureStderr();
  in_parallel_region = 1;
  for (int i = 0; i < 20; ++i) {
    pseen.args.clear();
    kolvane_pthread(4, reinterpret_cast<void*>(record_arg), base, 64);
    EXPECT_EQ(pseen.args.size(), 4u);
  }
  in_parallel_region = 0;
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string head = "Tesmira Warning : a threaded call was made inside an OpenMP";
  ASSERT_EQ(err.find(head), 0u) << err;
  EXPECT_EQ(err.find(head, 1), std::string::npos) << "said more than once";
  EXPECT_NE(err.find("TESMIRA_NUM_THREADS=1"), std::string::npos);
  EXPECT_NE(err.find("tesmira_set_num_threads(1)"), std::string::npos);
  EXPECT_EQ(err.find("USE_OPENMP"), std::string::npos);
  EXPECT_EQ(err.back(), '\n');
}

TEST_F(ServerTest, KolvanePthreadWithoutWorkers) {
  watchdog w(30);
  blas_thread_shutdown_();
  const int saved = blas_num_threads;
  blas_num_threads = 1;
  pseen.args.clear();
  static char base[8];
  kolvane_pthread(5, reinterpret_cast<void*>(record_arg), base, 1);
  EXPECT_EQ(pseen.args.size(), 5u);
  EXPECT_EQ(server_live_workers(), 0);
  blas_thread_shutdown_();
  blas_num_threads = saved;
  blas_thread_init();
}

TEST_F(ServerTest, AffinityIndices) {
  pelk_set_num_threads(4);
  const int t = tesmira_get_num_threads();
  ASSERT_EQ(t, 4);
  cpu_set_t mine, got;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
  CPU_ZERO(&got);
  EXPECT_EQ(tesmira_getaffinity(t - 1, sizeof got, &got), 0);
  EXPECT_TRUE(CPU_EQUAL(&got, &mine));
  EXPECT_EQ(tesmira_setaffinity(t - 1, sizeof mine, &mine), 0);
  EXPECT_EQ(tesmira_getaffinity(0, sizeof got, &got), 0) << "worker 0";
  for (int bad : {t, -1, 1000}) {
    errno = 0;
    EXPECT_EQ(tesmira_setaffinity(bad, sizeof mine, &mine), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  // No worker after a shutdown: no thread handle is touched.
  blas_thread_shutdown_();
  EXPECT_EQ(tesmira_getaffinity(0, sizeof got, &got), ESRCH);
  EXPECT_EQ(tesmira_setaffinity(t - 1, sizeof mine, &mine), 0);
  blas_thread_init();
}

// Parts that note the worker they ran on (-1: the submitting thread), long
// enough for awake workers to take theirs before the submitter takes them
// back.
struct where_ran {
  std::atomic<int> worker{-2};
};
int note_worker(void* arg) {
  static_cast<where_ran*>(arg)->worker.store(server_current_worker());
  usleep(500);
  return 0;
}
int note_worker_gemm(driver_args* args, index_range*, index_range*, void*, void*,
                     std::int64_t) {
  return note_worker(args);
}
// Runs a job of n such parts (as parts of the threaded GEMM job with
// `gemm`); returns how many ran on worker w (each part must run once).
int parts_on_worker(int n, int w, bool gemm = false) {
  std::vector<where_ran> seen(n);
  std::vector<queue_entry> q(n);
  for (int i = 0; i < n; ++i) {
    std::memset(&q[i], 0, sizeof q[i]);
    q[i].work_fn = gemm ? reinterpret_cast<void*>(&note_worker_gemm)
                        : reinterpret_cast<void*>(&note_worker);
    q[i].args = reinterpret_cast<driver_args*>(&seen[i]);
    q[i].mode = gemm ? mode_gemm_driver | mode_double : mode_thread_call;
    q[i].next = i + 1 < n ? &q[i + 1] : nullptr;
  }
  exec_blas(n, q.data());
  int on_w = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(seen[i].worker.load(), -2) << "part " << i << " did not run";
    on_w += seen[i].worker.load() == w ? 1 : 0;
  }
  return on_w;
}

// A worker left out (its core wanted by another thread) is handed no part,
// of the threaded GEMM job neither, and claimed for no coupled job; its
// parts run elsewhere. Taken back, it is handed parts again.
TEST_F(ServerTest, WorkerLeftOutIsPassedOver) {
  watchdog w(60);
  pelk_set_num_threads(4);
  set_server_thread_timeout(1u << 30);  // idle workers keep spinning
  set_leaving_out(true);
  set_worker_left_out(0, 1ull << 40);
  ASSERT_TRUE(worker_left_out(0));
  for (int round = 0; round < 50; ++round) {
    EXPECT_EQ(parts_on_worker(4, 0), 0) << round;
    EXPECT_EQ(parts_on_worker(4, 0, true), 0) << "GEMM, round " << round;
  }
  worker_claim claim;
  const int c = blas_thread_claim(4, &claim);
  for (int i = 0; i < c - 1; ++i) EXPECT_NE(claim.workers[i], 0);
  blas_thread_release(&claim);
  // Back in: worker 0, the first a hand-out tries, gets parts again.
  set_leaving_out(false);
  EXPECT_FALSE(worker_left_out(0));
  int on_zero = 0;
  const tesmira_test::patience patience;
  for (int round = 0; patience.more(round, 200) && on_zero == 0; ++round)
    on_zero += parts_on_worker(4, 0);
  EXPECT_GT(on_zero, 0) << "worker 0 was not taken back";
}

// An idle worker that shares its core with a thread that keeps it busy
// (both bound to one processor) finds its yields taken and leaves itself
// out of hand-outs. Then, while its probes find no processor free, it stays
// out longer than one left-out time, also with its core free again, and
// once they find one it takes itself back.
std::atomic<int> probe_says{1};
int probe_stand_in() { return probe_says.load(); }

TEST_F(ServerTest, WorkerSharingItsCoreLeavesItselfOut) {
  watchdog w(60);
  pelk_set_num_threads(4);
  set_server_thread_timeout(1u << 30);  // idle workers keep spinning
  set_leaving_out(true);
  probe_says = 1;
  server::crowded_probe_hook.store(&probe_stand_in);
  cpu_set_t saved, one;
  ASSERT_EQ(tesmira_getaffinity(0, sizeof saved, &saved), 0);
  int cpu = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved)) cpu = c;
  ASSERT_GE(cpu, 0);
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(tesmira_setaffinity(0, sizeof one, &one), 0);
  std::atomic<bool> stop{false};
  std::thread hog([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  bool left = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!left && std::chrono::steady_clock::now() < until) {
    parts_on_worker(4, 0);  // wakes worker 0 should it sleep
    for (int i = 0; i < 100 && !left; ++i, usleep(100)) left = worker_left_out(0);
  }
  stop.store(true);
  hog.join();
  EXPECT_EQ(tesmira_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_TRUE(left) << "worker 0 never found its core taken";
  bool stayed = left, back = false;
  if (left) {
    const unsigned long long t0 = __rdtsc();  // four left-out times
    while (__rdtsc() - t0 < 4 * server::crowded_ticks) usleep(1000);
    // A worker the loaded machine does not run for a left-out time renews
    // its time late, and is in for the moment between; it is taken back
    // only if it is not out again once it runs.
    stayed = worker_left_out(0);
    for (int i = 0; i < 5000 && !stayed; ++i, usleep(1000)) stayed = worker_left_out(0);
    probe_says = 0;
    for (int i = 0; i < 2000 && !back; ++i, usleep(1000)) back = !worker_left_out(0);
  }
  server::crowded_probe_hook.store(nullptr);
  EXPECT_TRUE(stayed) << "worker 0 was taken back while no processor was free";
  EXPECT_TRUE(back) << "worker 0 was not taken back once a processor was free";
}

// A hand-out that comes just as an idle worker leaves itself out (it looked
// before the worker set its left-out time) gives the worker a part; the
// worker runs it and is then in again, not passed over for the rest of its
// left-out time. The stand-in for the worker's yield holds the worker at
// the moment it has found its core taken until the part is placed.
std::atomic<int> yield_stage{0};  // 1: the next yield waits for the part
std::atomic<bool> part_placed{false};
bool yield_stand_in() {
  int armed = 1;
  if (server_current_worker() != 0 || !yield_stage.compare_exchange_strong(armed, 2))
    return false;
  while (!part_placed.load()) usleep(100);
  return true;
}

TEST_F(ServerTest, WorkerHandedAPartAsItLeavesItselfOutIsBackIn) {
  watchdog w(60);
  pelk_set_num_threads(2);
  set_server_thread_timeout(1u << 30);  // the idle worker keeps spinning
  // The stand-in first: on a loaded machine a real yield of worker 0 could
  // otherwise find its core taken once leaving out is on, leave the worker
  // out while the probe says no processor is free, and no part would reach
  // it again. A real yield that had begun before the stand-in was put in
  // place can still be under way (a worker the machine does not run for a
  // while is held in it): leaving out is turned on only once worker 0 has run
  // a part since, so that its every later yield is the stand-in's.
  server::contended_yield_hook.store(&yield_stand_in);
  int on_zero = 0;
  const tesmira_test::patience patience;
  for (int i = 0; patience.more(i, 2000) && on_zero == 0; ++i) on_zero = parts_on_worker(2, 0);
  ASSERT_GT(on_zero, 0) << "worker 0 ran no part";
  set_leaving_out(true);
  probe_says = 1;
  server::crowded_probe_hook.store(&probe_stand_in);
  yield_stage = 1;
  for (int i = 0; i < 500 && yield_stage.load() != 2; ++i) {
    parts_on_worker(2, 0);  // wakes worker 0 should it sleep
    for (int j = 0; j < 100 && yield_stage.load() != 2; ++j) usleep(100);
  }
  ASSERT_EQ(yield_stage.load(), 2) << "worker 0 never yielded";
  where_ran seen;
  queue_entry e;
  std::memset(&e, 0, sizeof e);
  e.work_fn = reinterpret_cast<void*>(&note_worker);
  e.args = reinterpret_cast<driver_args*>(&seen);
  e.mode = mode_thread_call;
  exec_blas_async(1, &e);
  EXPECT_EQ(e.worker, 0) << "the part was not placed on worker 0";
  part_placed = true;
  // Until the part has run: the wait would take it back from the worker.
  for (int i = 0; i < 50000 && seen.worker.load() == -2; ++i) usleep(100);
  exec_blas_async_wait(1, &e);
  EXPECT_EQ(seen.worker.load(), 0);
  EXPECT_FALSE(worker_left_out(0)) << "worker 0 ran a part and was still left out";
  server::contended_yield_hook.store(nullptr);
  server::crowded_probe_hook.store(nullptr);
  yield_stage = 0;
  part_placed = false;
}

// An idle worker whose spin budget is long keeps spinning on a quiet
// machine, and sleeps soon after its part on one with more runnable
// threads than processors (so that its processor can go idle); a hand-out
// then wakes it, and it runs its part.
std::atomic<bool> oversubscribed_says{false};
bool oversubscribed_stand_in() { return oversubscribed_says.load(); }
bool uncontended_yield() { return false; }

TEST_F(ServerTest, IdleWorkerSleepsSoonOnlyOnAnOversubscribedMachine) {
  watchdog w(60);
  pelk_set_num_threads(2);
  set_server_thread_timeout(1u << 30);  // about a third of a second or more
  // Yields never find the core taken, whatever else runs: only the look at
  // the machine may end the spinning.
  server::contended_yield_hook.store(&uncontended_yield);
  server::oversubscribed_hook.store(&oversubscribed_stand_in);
  server::thread_slot& s = server::thread_status[0];
  auto asleep = [&s] {
    pthread_mutex_lock(&s.mutex);
    const bool a = s.sleep_state == server::sleep_asleep;
    pthread_mutex_unlock(&s.mutex);
    return a;
  };
  for (const bool crowded : {false, true}) {
    oversubscribed_says = crowded;
    int on_zero = 0;
    unsigned long long handed = 0;  // before the hand-out of the part worker 0 ran
    const tesmira_test::patience patience;
    for (int round = 0; patience.more(round, 200) && on_zero == 0; ++round) {
      handed = __rdtsc();
      on_zero = parts_on_worker(2, 0);
    }
    ASSERT_GT(on_zero, 0) << "worker 0 ran no part; oversubscribed " << crowded;
    // The looks: on a quiet machine only those within half the budget from
    // the hand-out count (a busy machine may let this thread look late, past
    // the budget, when the worker sleeps as it should); on an oversubscribed
    // one the worker must be asleep within seconds however busy the machine.
    bool slept = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;; usleep(100)) {
      const bool now_asleep = asleep();
      if (crowded ? std::chrono::steady_clock::now() > until
                  : __rdtsc() - handed >= server_thread_timeout() / 2)
        break;
      slept = now_asleep;
      if (slept) break;
    }
    EXPECT_EQ(slept, crowded) << "oversubscribed " << crowded;
    if (crowded) {
      on_zero = 0;
      const tesmira_test::patience woken;
      for (int round = 0; woken.more(round, 200) && on_zero == 0; ++round)
        on_zero = parts_on_worker(2, 0);
      EXPECT_GT(on_zero, 0) << "worker 0 asleep was not woken for a part";
    }
  }
  server::contended_yield_hook.store(nullptr);
  oversubscribed_says = false;
}

// A spin budget with a patience of its own: on a quiet machine it lasts
// that patience (the look at the machine does not end it); on an
// oversubscribed one it ends at the first look (crowd_look_ticks in, or
// later where the budget says so, as an idle worker's does), long before
// a long patience; and a patience shorter than the first look ends without
// a look (a short wait pays nothing for reading the machine's count).
// The test reads the ticks before and after each call of spent(), so that
// it holds whatever the scheduler does: the budget's own reading of the
// clock lies between them, and its start between the ticks around its
// making. A call that surely falls between the first look and the patience
// must look; a call surely past a time must see what the budget promises
// there. Where the scheduler keeps every call out of the window (the thread
// off its core for longer than the window), the round is tried again.
std::atomic<int> looks{0};
bool counted_look() {
  looks.fetch_add(1);
  return oversubscribed_says.load();
}

TEST_F(ServerTest, SpinBudgetEndsAtItsPatienceOrAtAnOversubscribedLook) {
  watchdog w(60);
  server::oversubscribed_hook.store(&counted_look);
  const struct {
    bool crowded;
    unsigned long long patience, first_look;
    bool looks;  // asks the machine where a call falls between the first look and the patience
  } cases[] = {{false, 1ull << 21, crowd_look_ticks, true},
               {true, 1ull << 40, crowd_look_ticks, true},
               {true, 1ull << 40, crowd_idle_ticks, true},
               {true, crowd_look_ticks / 4, crowd_look_ticks, false},
               {false, crowd_look_ticks / 4, crowd_look_ticks, false},
               {true, crowd_idle_ticks / 2, crowd_idle_ticks, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "oversubscribed " << c.crowded << " patience "
                                    << c.patience << " first look " << c.first_look);
    oversubscribed_says = c.crowded;
    // Where the budget must have ended by (surely past it, it is spent):
    // its first look on a crowded machine, else its patience.
    const unsigned long long ends_by =
        c.crowded ? std::min(c.first_look, c.patience) : c.patience;
    bool window_seen = !c.looks;
    for (int round = 0; round < 200 && !window_seen; ++round) {
      looks = 0;
      const unsigned long long t0 = __rdtsc();
      spin_budget budget(c.patience, c.first_look);
      const unsigned long long made = __rdtsc();
      bool surely_in_window = false, maybe_in_window = false, spent = false;
      unsigned long long spent_by = 0;  // ticks since t0 when the spending call returned
      while (!spent && __rdtsc() - t0 < (1ull << 30)) {
        const unsigned long long before = __rdtsc();
        spent = budget.spent();
        const unsigned long long after = __rdtsc();
        // Ticks of the budget's own clock at the call: at least `least`, at most `most`.
        const unsigned long long least = before - made, most = after - t0;
        surely_in_window |= least >= c.first_look && most < c.patience;
        maybe_in_window |= most >= c.first_look && least < c.patience;
        if (spent) {
          spent_by = most;
        } else {
          ASSERT_LT(least, ends_by) << "not spent past " << ends_by << " ticks";
        }
      }
      ASSERT_TRUE(spent) << "never spent";
      EXPECT_TRUE(budget.spent()) << "spent stays spent";
      EXPECT_GE(spent_by, ends_by) << "spent early";
      if (!c.looks || !maybe_in_window) {
        EXPECT_EQ(looks.load(), 0) << "looked where no call fell in the window";
      } else if (surely_in_window) {
        EXPECT_GT(looks.load(), 0) << "a call between the first look and the patience did not look";
      }
      window_seen = surely_in_window;
    }
    EXPECT_TRUE(window_seen) << "no call fell between the first look and the patience in 200 rounds";
  }
  oversubscribed_says = false;
}

// A machine that becomes oversubscribed only after the budget's first look:
// the budget looks again (every crowd_look_again_ticks) and ends at the
// look that finds it crowded, long before a long patience, never at the
// first look. The loop goes on until the budget is spent, or, past a bound
// far beyond the second look, until some calls have been made there (the
// scheduler may keep this thread off its core through the bound).
bool crowded_after_the_first_look() { return looks.fetch_add(1) >= 1; }

TEST_F(ServerTest, SpinBudgetLooksAgainAfterAQuietFirstLook) {
  watchdog w(60);
  server::oversubscribed_hook.store(&crowded_after_the_first_look);
  looks = 0;
  const unsigned long long t0 = __rdtsc();
  spin_budget budget(1ull << 40, crowd_look_ticks);
  const unsigned long long made = __rdtsc();
  const unsigned long long second_look = crowd_look_ticks + crowd_look_again_ticks;
  const unsigned long long bound = second_look + (1ull << 31);
  bool spent = false;
  // Ticks of the budget's own clock at the last call: at least `least`, at most `most`.
  unsigned long long least = 0, most = 0;
  int calls_past_bound = 0;
  while (!spent && calls_past_bound < 3) {
    const unsigned long long before = __rdtsc();
    spent = budget.spent();
    const unsigned long long after = __rdtsc();
    least = before - made;
    most = after - t0;
    if (most >= bound) ++calls_past_bound;
  }
  server::oversubscribed_hook.store(&never_oversubscribed);
  ASSERT_TRUE(spent) << "not spent " << least << " ticks in, after " << looks.load()
                     << " looks: the budget did not look again after a quiet first look";
  EXPECT_EQ(looks.load(), 2) << "the look that found the machine crowded did not end the budget";
  EXPECT_GE(most, second_look) << "spent before a second look was due";
}

// The calling thread's look at its own core after a threaded job: it
// leaves its processor, and keeps every processor it may use, only when it
// waited for its core a quarter or more of the few milliseconds or more it
// was runnable since its last look, and the machine has one or two threads
// too many. (Stand-ins for the thread's times and the count.)
std::atomic<long long> run_stand_in{0}, wait_stand_in{0};
bool schedstat_stand_in(long long* run_ns, long long* wait_ns) {
  *run_ns = run_stand_in.load();
  *wait_ns = wait_stand_in.load();
  return true;
}

TEST_F(ServerTest, CallerSharingItsCoreMovesOff) {
  cpu_set_t saved;
  ASSERT_EQ(tesmira_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "one processor";
  server::schedstat_hook.store(&schedstat_stand_in);
  server::crowded_probe_hook.store(&probe_stand_in);
  // Once a look is due again. The processor the thread is on is read just
  // before the look: the look moves the thread off the processor it is on
  // then, and the thread may have changed processor while it slept.
  int before = -1;
  auto look = [&before] {
    const unsigned long long t0 = __rdtsc();
    while (__rdtsc() - t0 <= server::caller_look_ticks) usleep(1000);
    before = sched_getcpu();
    return server::look_at_own_core();
  };
  const struct {
    long long run_ms, wait_ms;
    int probe;
    bool moves;
  } cases[] = {{10, 10, 1, true}, {30, 10, 1, true},  {30, 9, 1, false},
               {10, 10, 0, false}, {10, 10, -1, false}, {2, 1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.run_ms << " ms run, " << c.wait_ms << " waiting, count "
                                    << c.probe);
    probe_says = c.probe;
    look();  // the stretch starts here
    run_stand_in += c.run_ms * 1000000;
    wait_stand_in += c.wait_ms * 1000000;
    EXPECT_EQ(look(), c.moves);
    if (c.moves) EXPECT_NE(sched_getcpu(), before);
    cpu_set_t now;
    ASSERT_EQ(tesmira_getaffinity(0, sizeof now, &now), 0);
    EXPECT_TRUE(CPU_EQUAL(&now, &saved)) << "the processors it may use changed";
  }
  server::schedstat_hook.store(nullptr);
  server::crowded_probe_hook.store(nullptr);
}

// The runnable-thread count of /proc/loadavg's text.
TEST(LoadAverage, RunnableThreads) {
  const struct {
    const char* text;
    long want;
  } cases[] = {{"0.50 0.40 0.30 3/456 12345\n", 3},
               {"21.55 17.32 9.1 16/393 31666\n", 16},
               {"0.00 0.00 0.00 1/80 7", 1},
               {"0.50 0.40 0.30", -1},
               {"0.50 0.40 0.30 x/456 1", -1},
               {"0.50 0.40 0.30 12 1", -1},
               {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(server::runnable_threads(c.text), c.want) << c.text;
}

}  // namespace

// A job that follows another (`then`, set while the first runs): every chunk
// of both runs once, workers that run out of the first job's chunks take
// the second's, and chunk_job_finish of the first returns only after both
// are done; also through a threads callback.
struct counted_chunks : chunk_job {
  std::atomic<int> runs[64];
  std::atomic<int> on_workers{0};
  std::atomic<bool>* gate = nullptr;  // the first job's chunks wait for it
};
void run_counted(chunk_job* job, std::int64_t i, void*, void*) {
  auto& c = *static_cast<counted_chunks*>(job);
  if (c.gate != nullptr)
    while (!c.gate->load(std::memory_order_acquire)) _mm_pause();
  if (server_current_worker() >= 0) c.on_workers.fetch_add(1);
  usleep(200);
  c.runs[i].fetch_add(1);
}

void one_after_another(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = 0; i < n; ++i) dispatch(i, static_cast<char*>(entries) + i * size);
}

TEST_F(ServerTest, ChunksOfAFollowingJobRunBeforeTheFirstFinishes) {
  watchdog w(60);
  pelk_set_num_threads(8);
  for (bool callback : {false, true}) {
    if (callback) tesmira_set_threads_callback_function(&one_after_another);
    counted_chunks first, second;
    std::atomic<bool> gate{false};
    for (auto* c : {&first, &second}) {
      c->run = &run_counted;
      c->count = 40;
      for (auto& r : c->runs) r.store(0);
    }
    first.gate = &gate;
    queue_entry queue[max_workers];
    chunk_job_start(&first, 0, 7, queue);
    first.then.store(&second, std::memory_order_release);
    gate.store(true, std::memory_order_release);
    chunk_job_finish(&first, 7, queue, nullptr, nullptr);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(first.runs[i].load(), i < 40 ? 1 : 0) << "first, chunk " << i;
      EXPECT_EQ(second.runs[i].load(), i < 40 ? 1 : 0) << "second, chunk " << i;
    }
    if (!callback) EXPECT_GT(second.on_workers.load(), 0) << "no worker took the second job";
    tesmira_set_threads_callback_function(nullptr);
  }
}

// Threads that wait on one count of finished chunks, some for a count to
// be reached and some for any move, all go to sleep once they have spun a
// while, and each is woken by the add that ends its wait, also when
// signals cut their sleeps short just before the adds (a sleeper woken
// early must not hide the others from the next add).
void no_op_handler(int) {}

TEST(ChunkCounter, EverySleeperIsWokenByTheAddThatEndsItsWait) {
  watchdog w(120);
  struct sigaction sa, saved;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = &no_op_handler;  // no SA_RESTART: the sleeps end early
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &saved), 0);
  constexpr int waiters = 6;  // even ones wait for 3, odd ones for a move from 0
  for (int round = 0; round < 100; ++round) {
    chunk_counter c;
    std::atomic<int> ended{0};
    std::vector<std::thread> t;
    for (int i = 0; i < waiters; ++i)
      t.emplace_back([&, i] {
        if (i % 2 == 0) c.wait_at_least(3);
        else c.wait_past(0);
        ended.fetch_add(1);
      });
    for (int a = 0; a < 3; ++a) {
      // Every waiter still waiting asleep (the first time surely: none
      // may spin on), then every one signalled.
      const std::uint32_t asleep = a == 0 ? waiters : waiters / 2;
      for (int i = 0; i < 100000 && c.sleepers.load() != asleep; ++i) usleep(50);
      if (a == 0) EXPECT_EQ(c.sleepers.load(), asleep) << "round " << round;
      for (auto& x : t) pthread_kill(x.native_handle(), SIGUSR1);
      c.add();
    }
    for (auto& x : t) x.join();
    EXPECT_EQ(ended.load(), waiters) << round;
  }
  sigaction(SIGUSR1, &saved, nullptr);
}
