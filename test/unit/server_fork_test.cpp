// fork while other threads run jobs: neither side keeps workers, neither
// hangs, and both compute afterwards.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

using namespace tesmira;

namespace {

int task_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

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

// Waits for a child for at most `seconds`; kills it if it hangs.
int wait_child(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(ServerFork, ForkDuringRunningJobs) {
  alarm(120);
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
  alarm(0);
}

}  // namespace
