// fork while other threads run jobs: neither side keeps workers, neither
// hangs, and both compute afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/emulated_run.h"
#include "support/child_process.h"
#include "driver/level3/gemm_thread.h"

#include "include/public/cblas.h"
#include "include/tesmira_records.h"
#include "runtime/memory.h"
#include "runtime/counts.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

using namespace tesmira;

namespace {

using tesmira_test::task_count;

std::atomic<long> parts_run{0};

int slow_part(void*) {
  volatile double x = 0;
  for (int i = 0; i < 20000; ++i) x = x + 1;
  parts_run.fetch_add(1);
  return 0;
}

int nested_part(void*);

void run_job(int n, bool nest) {
  queue_entry q[16];
  std::memset(q, 0, sizeof q);
  for (int i = 0; i < n; ++i) {
    q[i].work_fn = reinterpret_cast<void*>(nest && i == 1 ? nested_part : slow_part);
    q[i].mode = mode_thread_call;
    q[i].next = i + 1 < n ? &q[i + 1] : nullptr;
  }
  exec_blas(n, q);
}

int nested_part(void*) {
  run_job(4, false);
  parts_run.fetch_add(1);
  return 0;
}

// Waits for a child for at most `seconds` (under an emulator for as long
// as it takes: the runner's timeout holds there); kills it if it hangs.
int wait_child(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const bool limited = !tesmira_test::under_emulator();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (limited && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(ServerFork, ForkDuringRunningJobs) {
  const tesmira_test::hang_guard guard(120);
  set_server_thread_timeout(1u << 14);
  pelk_set_num_threads(8);
  std::atomic<bool> stop{false};
  std::atomic<long> jobs{0};
  std::thread busy([&] {
    while (!stop.load()) {
      run_job(8, true);
      jobs.fetch_add(1);
    }
  });
  for (int round = 0; round < 6; ++round) {
    usleep(20000);
    const long before = jobs.load();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child: only this thread, no workers, and threaded jobs work.
      int code = 0;
      if (blas_server_avail != 0) code = 10;
      else if (task_count() != 1) code = 11;
      else if (server_live_workers() != 0) code = 12;
      if (code == 0) {
        parts_run = 0;
        run_job(8, true);
        if (parts_run.load() != 8 + 4) code = 13;
        else if (server_live_workers() == 0) code = 14;  // restarted
      }
      _exit(code);
    }
    EXPECT_EQ(wait_child(pid, 30), 0) << "round " << round;
    // The parent goes on computing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (jobs.load() <= before + 2 && std::chrono::steady_clock::now() < deadline)
      usleep(1000);
    EXPECT_GT(jobs.load(), before + 2) << "round " << round;
  }
  stop = true;
  busy.join();
  run_job(8, false);
  int expect = blas_num_threads - 1;
  if (expect > max_workers) expect = max_workers;
  EXPECT_EQ(server_live_workers(), expect) << "the parent restarts its workers";
}

// Threaded GEMM and SYMM calls from several threads while the main thread
// forks: whatever the parent's threads held at the moment of the fork
// (thread budgets, claims, pool slots, locks), the child's threaded calls
// complete with the right results, and the child holds no pool slot it did
// not take itself.
struct l3_problem {
  static constexpr int n = 300;
  std::vector<double> a, b, gemm_c, symm_c;
  l3_problem() : a(n * n), b(n * n) {
    for (int i = 0; i < n * n; ++i) {
      a[i] = double((i * 7) % 5) - 2;
      b[i] = double((i * 3) % 7) - 3;
    }
    gemm_c = gemm();
    symm_c = symm();
  }
  std::vector<double> gemm() const {
    std::vector<double> c(n * n, 1.0);
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, 1.0, a.data(), n,
                b.data(), n, 1.0, c.data(), n);
    return c;
  }
  std::vector<double> symm() const {
    std::vector<double> c(n * n, 1.0);
    cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, n, n, 1.0, a.data(), n, b.data(), n,
                2.0, c.data(), n);
    return c;
  }
};

TEST(ServerFork, ForksDuringThreadedGemmAndSymmFromSeveralThreads) {
  const tesmira_test::hang_guard guard(240);
  set_server_thread_timeout(1u << 14);
  pelk_set_num_threads(8);
  const l3_problem prob;
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0}, wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t)
    callers.emplace_back([&, t] {
      while (!stop.load()) {
        const bool g = (t + calls.load()) % 3 != 0;
        if ((g ? prob.gemm() : prob.symm()) != (g ? prob.gemm_c : prob.symm_c))
          wrong.fetch_add(1);
        calls.fetch_add(1);
      }
    });
  int hung = 0, failed = 0;
  for (int round = 0; round < 100; ++round) {
    const long before = calls.load();
    while (calls.load() < before + 2) usleep(200);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      if (pool_slots_in_use() != 0) code = 20;
      else if (prob.gemm() != prob.gemm_c) code = 21;
      else if (prob.symm() != prob.symm_c) code = 22;
      _exit(code);
    }
    const int r = wait_child(pid, 20);
    if (r == -1) ++hung;
    else if (r != 0) ++failed;
    EXPECT_EQ(r, 0) << "round " << round;
  }
  stop = true;
  for (auto& c : callers) c.join();
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(wrong.load(), 0);
}

// In the child the buffers other threads held are free again, while those
// the forking thread holds (a slot and a buffer of its own) stay its own.
void* small_map(std::size_t) { return std::aligned_alloc(4096, 4096); }
int small_unmap(void* p, std::size_t) {
  std::free(p);
  return 0;
}

TEST(ServerFork, ChildKeepsOnlyTheForkingThreadsBuffers) {
  const tesmira_test::hang_guard guard(60);
  // Small stand-ins for the 128 MiB buffers (so many mapped buffers would
  // not let the fork commit its copy), on an empty pool.
  blas_shutdown();
  const pool_system small = {small_map, small_unmap, nullptr, nullptr};
  pool_set_system(&small);
  std::vector<void*> mine;
  for (int i = 0; i < pool_fixed_slots + pool_overflow_slots + 1; ++i)
    mine.push_back(blas_memory_alloc(0));  // the last is a buffer of its own
  void* other = nullptr;
  std::atomic<bool> taken{false}, release{false};
  std::thread holder([&] {
    other = blas_memory_alloc(0);  // a second own buffer
    taken = true;
    while (!release.load()) usleep(100);
    blas_memory_free(other);
  });
  while (!taken.load()) usleep(100);
  const int held = pool_slots_in_use();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    if (pool_slots_in_use() != held - 1) code = 30;
    for (void* p : mine) blas_memory_free(p);
    if (code == 0 && pool_slots_in_use() != 0) code = 31;
    _exit(code);
  }
  EXPECT_EQ(wait_child(pid, 20), 0);
  release = true;
  holder.join();
  for (void* p : mine) blas_memory_free(p);
  EXPECT_EQ(pool_slots_in_use(), 0);
  blas_shutdown();
  pool_set_system(nullptr);
}

}  // namespace
