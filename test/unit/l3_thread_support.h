// Shared pieces of the threaded Level-3 driver tests: a fixture that runs
// each test with 16 configured threads under a watchdog (a protocol fault
// ends the test instead of hanging it), and a recorder of the jobs the
// threaded drivers run, which checks that every chunk of every job ran.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "support/emulated_run.h"
#include "driver/level3/gemm_thread.h"
#include "include/public/tesmira.h"
#include "l3_gemm_support.h"
#include "runtime/counts.h"
#include "runtime/server_internal.h"

namespace l3test {

struct job_record {
  std::atomic<int> jobs{0};
  std::atomic<int> unclear{0};          // jobs that left a chunk undone
  std::atomic<std::int64_t> last_threads{0};
  std::atomic<std::int64_t> last_row_parts{0};
  std::atomic<std::int64_t> widest_threads{0};  // most threads of one job
  std::atomic<int> streamed{0};         // jobs that packed op(B) a sub-panel at a time

  void reset() {
    jobs = 0;
    streamed = 0;
    unclear = 0;
    last_threads = 0;
    last_row_parts = 0;
    widest_threads = 0;
  }
};

inline job_record& jobs_seen() {
  static job_record r;
  return r;
}

inline void record_job(const tesmira::level3::gemm_job& job) {
  job_record& r = jobs_seen();
  if (!job.complete()) r.unclear.fetch_add(1);
  r.last_threads.store(job.threads);
  r.last_row_parts.store(job.row_parts);
  if (job.streamed) r.streamed.fetch_add(1);
  std::int64_t seen = r.widest_threads.load();
  while (job.threads > seen && !r.widest_threads.compare_exchange_weak(seen, job.threads)) {
  }
  r.jobs.fetch_add(1);
}

class ThreadedL3 : public ::testing::Test {
 protected:
  void SetUp() override {
    tesmira_test::hang_guard::arm(240);  // a hang ends the process with SIGALRM
    tesmira::current_table();
    saved_threads_ = tesmira_get_num_threads();
    tesmira_set_num_threads(16);
    // Idle workers go to sleep soon, so that test processes run side by
    // side do not spin against each other between jobs.
    saved_timeout_ = tesmira::server_thread_timeout();
    tesmira::set_server_thread_timeout(1u << 20);
    // Every worker takes parts, whatever else runs on the machine.
    tesmira::set_leaving_out(false);
    jobs_seen().reset();
    tesmira::level3::gemm_job_observer.store(&record_job);
  }
  void TearDown() override {
    tesmira::level3::gemm_job_observer.store(nullptr);
    EXPECT_EQ(jobs_seen().unclear.load(), 0) << "a job left chunks undone";
    tesmira_set_num_threads(saved_threads_);
    tesmira::set_server_thread_timeout(saved_timeout_);
    tesmira::set_leaving_out(true);
    tesmira_test::hang_guard::disarm();
  }

 private:
  int saved_threads_ = 1;
  unsigned saved_timeout_ = 0;
};

}  // namespace l3test
