// The thread count and the count of usable processors.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "interface/frame.h"
#include "runtime/counts.h"
#include "runtime/env.h"

using namespace tesmira;

namespace {

// A system with `configured` processors of which the affinity mask holds
// `allowed` (the query fails when `fail` is set).
struct fake_system {
  long configured = 8;
  int allowed = 8;
  bool fail = false;
  bool alloc_fails = false;
  // Byte size of the latest affinity query; it stays 0 when no query is made, which is what the
  // row without a set expects.
  std::size_t last_setsize = 0;
};
// Global because the hooks below are plain function pointers and can carry no state of their own.
fake_system fake;

long fake_configured() { return fake.configured; }
int fake_getaffinity(std::size_t setsize, cpu_set_t* set) {
  // Recorded before the failure check, so rows whose query fails can still check the size asked
  // for.
  fake.last_setsize = setsize;
  if (fake.fail) return -1;
  CPU_ZERO_S(setsize, set);
  // The second bound stops at the last bit the set has room for, eight per byte.
  for (int i = 0; i < fake.allowed && std::size_t(i) < setsize * 8; ++i) CPU_SET_S(i, setsize, set);
  return 0;
}
cpu_set_t* fake_alloc(int n) { return fake.alloc_fails ? nullptr : CPU_ALLOC(n); }
const proc_count_system fake_sys = {fake_configured, fake_getaffinity, fake_alloc};

// ThreadCount fills its values array in this same order, so the two must change together.
const char* const count_vars[] = {"TESMIRA_NUM_THREADS", "TESMIRA_DEFAULT_NUM_THREADS",
                                  "PELK_NUM_THREADS", "OMP_NUM_THREADS"};

class Counts : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_num_ = blas_num_threads;
    saved_cpu_ = blas_cpu_number;
    // The value is copied into a string because the pointer from getenv may not outlive the
    // unsetenv below; had_ keeps a variable set to an empty string apart from an unset one.
    for (int i = 0; i < 4; ++i) {
      const char* v = std::getenv(count_vars[i]);
      had_[i] = v != nullptr;
      if (v) saved_env_[i] = v;
      unsetenv(count_vars[i]);
    }
    fake = fake_system{};
    set_proc_count_system(&fake_sys);
    reset_counts_for_tests();
  }
  void TearDown() override {
    set_proc_count_system(nullptr);
    reset_counts_for_tests();
    for (int i = 0; i < 4; ++i) {
      if (had_[i]) setenv(count_vars[i], saved_env_[i].c_str(), 1);
      else unsetenv(count_vars[i]);
    }
    // Read only after the variables are back, so that later tests see the real environment; the
    // two saved counts follow last, so nothing called here can overwrite them.
    tesmira_read_env();
    blas_num_threads = saved_num_;
    blas_cpu_number = saved_cpu_;
  }
  int saved_num_ = 0, saved_cpu_ = 0;
  bool had_[4] = {};
  std::string saved_env_[4];
};

}  // namespace

TEST_F(Counts, ProcessorCount) {
  struct row {
    const char* what;
    long configured;
    int allowed;
    bool fail, alloc_fails;
    int expected;
    std::size_t setsize;
  };
  // The last column is in bytes: 128 is a plain cpu_set_t of 1024 bits, 2048 processors need 256,
  // and 1100 round up to 18 words of 64 bits, 144 bytes. Without a set or an answer the configured
  // count stands, and a configured count of 0 or -1 gives 2 even though the mask holds 4.
  const row rows[] = {
      {"affinity lowers", 8, 2, false, false, 2, 128},
      {"query fails", 8, 2, true, false, 8, 128},
      {"empty mask", 8, 0, false, false, 8, 128},
      {"mask wider than configured", 8, 12, false, false, 8, 128},
      {"one processor", 1, 1, false, false, 1, 128},
      {"sysconf gives 0", 0, 4, false, false, 2, 128},
      {"sysconf fails", -1, 4, false, false, 2, 128},
      {"large machine, affinity lowers", 2048, 100, false, false, 100, 256},
      {"large machine, odd count", 1100, 1100, false, false, 1100, 144},
      {"large machine, no set", 2048, 100, false, true, 2048, 0},
      {"large machine, query fails", 2048, 100, true, false, 2048, 256},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_counts_for_tests();
    fake = fake_system{r.configured, r.allowed, r.fail, r.alloc_fails, 0};
    EXPECT_EQ(get_num_procs(), r.expected);
    EXPECT_EQ(fake.last_setsize, r.setsize);
  }
}

TEST_F(Counts, ProcessorCountNeverGrows) {
  fake = fake_system{8, 2, false, false, 0};
  EXPECT_EQ(get_num_procs(), 2);
  fake.allowed = 8;   // the binding is widened
  EXPECT_EQ(get_num_procs(), 2);
  fake.allowed = 1;
  EXPECT_EQ(get_num_procs(), 1);
  // A failed query keeps the lowered count of 1 and does not go back to the 8 configured
  // processors.
  fake.fail = true;
  EXPECT_EQ(get_num_procs(), 1);
}

// A mask narrowed after the thread count was settled lowers the threads a
// call uses, and widened again gives them back; a count set above the
// processors of an unchanged mask stands.
TEST_F(Counts, UsableProcessorsFollowTheAffinityMask) {
  fake = fake_system{16, 12, false, false, 0};
  // Has to come before the assignment below, since settling writes blas_cpu_number itself.
  blas_get_cpu_number();  // settled with 12 processors
  blas_cpu_number = 14;  // set above the 12 processors
  // The mask counts only when it is narrower than the 12 processors seen at settling: 11 gives 11,
  // while 12 and 16 both give back the 14 that was set.
  struct row {
    int allowed, threads;
  } rows[] = {{3, 3}, {12, 14}, {11, 11}, {16, 14}, {1, 1}};
  for (const row& r : rows) {
    fake.allowed = r.allowed;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(tesmira::configured_threads(), r.threads) << r.allowed;
  }
  fake.fail = true;  // no answer: the configured count stands
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(tesmira::configured_threads(), 14);
}

TEST_F(Counts, ThreadCount) {
  struct row {
    const char* num;
    const char* fallback;
    const char* pelk;
    const char* omp;
    int procs;
    int expected;
  };
  // The first positive value wins and is then capped by the processors and by 16: "-2" is passed
  // over for "3", and "64" gives 4 on 4 processors but 16 on 32. With no usable value the
  // processor count is taken, so 40 gives 16.
  const row rows[] = {
      {"64", nullptr, nullptr, nullptr, 4, 4},
      {"64", nullptr, nullptr, nullptr, 32, 16},
      {"0", nullptr, "3", nullptr, 8, 3},
      {"-2", nullptr, "3", "5", 8, 3},
      {nullptr, nullptr, nullptr, "2", 8, 2},
      {nullptr, "2", nullptr, nullptr, 8, 2},
      {"6", "2", "3", "4", 8, 6},
      {nullptr, nullptr, "0", "-1", 6, 6},
      {nullptr, nullptr, nullptr, nullptr, 40, 16},
      {nullptr, nullptr, nullptr, "20", 24, 16},
      {"5", nullptr, nullptr, nullptr, 2, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(&r - rows));
    const char* values[4] = {r.num, r.fallback, r.pelk, r.omp};
    for (int i = 0; i < 4; ++i) {
      if (values[i]) setenv(count_vars[i], values[i], 1);
      else unsetenv(count_vars[i]);
    }
    tesmira_read_env();
    // Drops the count settled by the row before, which would otherwise be returned again.
    reset_counts_for_tests();
    fake = fake_system{r.procs, r.procs, false, false, 0};
    EXPECT_EQ(blas_get_cpu_number(), r.expected);
    EXPECT_EQ(blas_num_threads, r.expected);
    EXPECT_EQ(blas_cpu_number, r.expected);
  }
}

TEST_F(Counts, ThreadCountIsSettledOnce) {
  setenv("TESMIRA_NUM_THREADS", "3", 1);
  tesmira_read_env();
  EXPECT_EQ(blas_get_cpu_number(), 3);
  setenv("TESMIRA_NUM_THREADS", "5", 1);
  tesmira_read_env();
  // The second call must return the settled 3, not the new 5, and must leave this lowered value
  // alone.
  blas_cpu_number = 1;   // as the control functions lower it
  EXPECT_EQ(blas_get_cpu_number(), 3);
  EXPECT_EQ(blas_cpu_number, 1);
}

TEST(CountsNative, AffinityBindingIsKeptAfterWidening) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 3) GTEST_SKIP() << "needs three usable processors";
  // The child changes its own affinity and counts, so the test process keeps its mask. Its exit
  // code names the step: 1 for a narrowed mask not counted, 2 for a count that grew again, 3 for a
  // failed sched_setaffinity.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Forgets any count inherited from the parent, which may already have been settled.
    reset_counts_for_tests();
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the first two processors of the current mask, whose numbers need not be 0 and 1.
    for (int i = 0, n = 0; i < CPU_SETSIZE && n < 2; ++i)
      if (CPU_ISSET(i, &mine)) CPU_SET(i, &two), ++n;
    if (sched_setaffinity(0, sizeof two, &two) != 0) _exit(3);
    if (get_num_procs() != 2) _exit(1);
    if (sched_setaffinity(0, sizeof mine, &mine) != 0) _exit(3);
    if (get_num_procs() != 2) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
