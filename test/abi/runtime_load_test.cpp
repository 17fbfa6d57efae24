// The library as a program sees it: loading and unloading repeatedly, the
// thread count settled from the environment at load, and fork.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "include/public/tesmira.h"
#include "support/emulated_run.h"
#include "support/child_process.h"
#include "support/test_paths.h"

extern "C" {
extern int blas_server_avail;
int kolvane_pthread(int n, void* routine, void* arg, int stride);
}

namespace {

using tesmira_test::task_count;

// Task count once the process settles (exiting threads leave the list
// shortly after they are joined).
int settled_task_count(int want) {
  for (int i = 0; i < 2000 && task_count() != want; ++i) usleep(1000);
  return task_count();
}

std::atomic<int> parts{0};
int count_part(void*) {
  parts.fetch_add(1);
  return 0;
}

using pthread_fn = int (*)(int, void*, void*, int);
using count_fn = int (*)(void);

// A private copy of the library (another file, so the loader maps it anew
// and runs its constructor and destructor), bound to its own symbols.
TEST(RuntimeLoad, LoadAndUnloadRepeatedly) {
  std::string lib;
  ASSERT_TRUE(tesmira_test::library_file(lib));
  char dir[] = "/tmp/tesmira_load_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string copy = std::string(dir) + "/libtesmira_copy.so";
  {
    std::ifstream in(lib, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  const int baseline = task_count();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    ASSERT_NE(h, nullptr) << dlerror();
    auto run = reinterpret_cast<pthread_fn>(dlsym(h, "kolvane_pthread"));
    auto threads = reinterpret_cast<count_fn>(dlsym(h, "tesmira_get_num_threads"));
    auto* avail = static_cast<int*>(dlsym(h, "blas_server_avail"));
    ASSERT_TRUE(run && threads && avail);
    EXPECT_EQ(*avail, 1) << "the constructor started the server";
    EXPECT_EQ(task_count(), baseline + threads() - 1) << "its workers run";
    parts = 0;
    static char args[16];
    run(16, reinterpret_cast<void*>(count_part), args, 1);
    EXPECT_EQ(parts.load(), 16);
    ASSERT_EQ(dlclose(h), 0);
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded";
    EXPECT_EQ(settled_task_count(baseline), baseline) << "no worker is left";
  }
  std::remove(copy.c_str());
  rmdir(dir);
}

// The child side of the environment cases: this program again, with its
// own environment, reporting through its exit status.
TEST(RuntimeChild, Report) {
  const char* what = std::getenv("TESMIRA_TEST_CHILD");
  if (what == nullptr) GTEST_SKIP() << "runs only as a child";
  if (std::strcmp(what, "threads") == 0) _exit(tesmira_get_num_threads());
  if (std::strcmp(what, "tasks") == 0) _exit(task_count());
  if (std::strcmp(what, "emulated") == 0) _exit(tesmira_test::under_emulator() ? 1 : 0);
  _exit(200);
}

int run_child(const char* what, const std::vector<std::string>& vars) {
  std::vector<std::string> env = tesmira_test::child_environment({"TESMIRA_", "PELK_", "OMP_"});
  env.push_back(std::string("TESMIRA_TEST_CHILD=") + what);
  for (const auto& v : vars) env.push_back(v);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=RuntimeChild.Report";
  // This binary again, as the same processor (under an emulator, through it).
  std::vector<std::string> words = tesmira_test::self_command();
  words.push_back(filter);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(RuntimeLoad, ThreadCountFromTheEnvironment) {
  const int procs = tesmira_get_num_procs();
  auto cap = [&](int t) { return std::min({t, procs, 16}); };
  struct row {
    std::vector<std::string> vars;
    int want;
  } rows[] = {
      {{}, cap(16)},
      {{"TESMIRA_NUM_THREADS=3"}, cap(3)},
      {{"TESMIRA_NUM_THREADS=2", "OMP_NUM_THREADS=5"}, cap(2)},
      {{"TESMIRA_NUM_THREADS=0", "OMP_NUM_THREADS=2"}, cap(2)},
      {{"PELK_NUM_THREADS=3", "OMP_NUM_THREADS=2"}, cap(3)},
      {{"TESMIRA_DEFAULT_NUM_THREADS=2"}, cap(2)},
      {{"TESMIRA_DEFAULT_NUM_THREADS=2", "TESMIRA_NUM_THREADS=6"}, cap(6)},
      {{"TESMIRA_NUM_THREADS=64"}, cap(16)},
  };
  for (const row& r : rows) {
    std::string label;
    for (auto& v : r.vars) label += v + " ";
    EXPECT_EQ(run_child("threads", r.vars), r.want) << label;
  }
  // One thread: no worker is started at load.
  EXPECT_EQ(run_child("tasks", {"TESMIRA_NUM_THREADS=1"}), 1);
  // The child keeps the tests' own settings: under an emulator, a child it
  // starts runs as the same processor too.
  EXPECT_EQ(run_child("emulated", {}), tesmira_test::under_emulator() ? 1 : 0);
  // A native child with the emulator's variable set (by accident) is not
  // under the emulator: its checks stay native, its own thread counted.
  if (!tesmira_test::under_emulator()) {
    const std::string stray = std::string(tesmira_test::kEmulatorVariable) +
                              "=/usr/bin/qemu-x86_64 -cpu Penryn";
    EXPECT_EQ(run_child("emulated", {stray}), 0);
    EXPECT_EQ(run_child("tasks", {"TESMIRA_NUM_THREADS=1", stray}), 1);
  }
}

TEST(RuntimeLoad, BothSidesOfAForkCompute) {
  static char args[16];
  parts = 0;
  kolvane_pthread(8, reinterpret_cast<void*>(count_part), args, 1);
  ASSERT_EQ(parts.load(), 8);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    if (blas_server_avail != 0 || task_count() != 1) code = 1;
    parts = 0;
    kolvane_pthread(8, reinterpret_cast<void*>(count_part), args, 1);
    if (parts.load() != 8) code = 2;
    if (blas_server_avail != 1) code = 3;
    _exit(code);
  }
  EXPECT_EQ(blas_server_avail, 0) << "the parent's workers stopped for the fork";
  parts = 0;
  kolvane_pthread(8, reinterpret_cast<void*>(count_part), args, 1);
  EXPECT_EQ(parts.load(), 8);
  EXPECT_EQ(blas_server_avail, 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
