// The environment variables read at load.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/env.h"

namespace {

// SetUp and TearDown loop to a literal 8, and saved_ and had_ hold 8 entries, so adding or
// removing a name means changing those too.
const char* const all_vars[] = {"TESMIRA_VERBOSE",     "TESMIRA_BLOCK_FACTOR",
                                "TESMIRA_THREAD_TIMEOUT", "TESMIRA_DEFAULT_NUM_THREADS",
                                "TESMIRA_NUM_THREADS", "PELK_NUM_THREADS",
                                "OMP_NUM_THREADS",     "OMP_ADAPTIVE"};

// Clears the variables around each test and reads the environment again
// afterwards, so later tests see the process's own values.
class Env : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 8; ++i) {
      const char* old = std::getenv(all_vars[i]);
      // Keeps a variable that was set but empty apart from one that was unset; saved_ is an empty
      // string in both cases.
      had_[i] = old != nullptr;
      // Copied before unsetenv, because the pointer from getenv may not outlive a change to the
      // environment.
      if (old) saved_[i] = old;
      unsetenv(all_vars[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 8; ++i) {
      if (had_[i]) setenv(all_vars[i], saved_[i].c_str(), 1);
      else unsetenv(all_vars[i]);
    }
    tesmira_read_env();
  }
  static void set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  std::string saved_[8];
  bool had_[8] = {};
};

}  // namespace

TEST_F(Env, ParsesEachValueAsABase10Count) {
  struct row {
    const char* text;
    int stored;
  };
  // Digits count up to the first other character, so "0x10" stops at the x and gives 0, and "010"
  // is ten, not octal eight. The low 32 bits of 4294967297 are 1, so a cut value would show up as
  // 1.
  const row rows[] = {
      {nullptr, 0}, {"", 0},      {"3", 3},      {" 2abc", 2},   {"\t+7", 7},
      {"-3", 0},    {"x1", 0},    {"0x10", 0},   {"010", 10},    {"2147483647", INT_MAX},
      // Beyond 32 bits the value is clamped, never cut to its low bits.
      {"4294967297", INT_MAX}, {"-4294967297", 0},
  };
  using accessor = int (*)();
  // TESMIRA_DEFAULT_NUM_THREADS is left out and stays unset here, so it cannot replace the 0 that
  // some rows expect of TESMIRA_NUM_THREADS.
  const struct {
    const char* var;
    accessor get;
  } vars[] = {
      {"TESMIRA_VERBOSE", tesmira_verbose},
      {"TESMIRA_BLOCK_FACTOR", tesmira_block_factor},
      {"TESMIRA_THREAD_TIMEOUT", tesmira_thread_timeout},
      {"TESMIRA_NUM_THREADS", tesmira_num_threads_env},
      {"PELK_NUM_THREADS", tesmira_pelk_num_threads_env},
      {"OMP_NUM_THREADS", tesmira_omp_num_threads_env},
      {"OMP_ADAPTIVE", tesmira_omp_adaptive_env},
  };
  for (const auto& v : vars) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(v.var) + "=" + (r.text ? r.text : "(unset)"));
      set(v.var, r.text);
      tesmira_read_env();
      EXPECT_EQ(v.get(), r.stored);
    }
    unsetenv(v.var);
  }
}

TEST_F(Env, ThreadCountTakesTheFirstPositiveOfTwoVariables) {
  struct row {
    const char* num;
    const char* fallback;
    int stored;
  };
  // A first value that is not positive gives way to the second: "0" with "4" stores 4. "abc" with
  // "-2" offers no positive value and stores 0.
  const row rows[] = {
      {nullptr, nullptr, 0}, {"0", "4", 4},       {"-1", nullptr, 0}, {nullptr, "2", 2},
      {"6", "2", 6},         {"abc", "-2", 0},    {"3", "0", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.num ? r.num : "-") + " / " + (r.fallback ? r.fallback : "-"));
    set("TESMIRA_NUM_THREADS", r.num);
    set("TESMIRA_DEFAULT_NUM_THREADS", r.fallback);
    tesmira_read_env();
    EXPECT_EQ(tesmira_num_threads_env(), r.stored);
  }
}

TEST_F(Env, EveryReadOverwritesTheStoredValues) {
  setenv("TESMIRA_VERBOSE", "2", 1);
  setenv("OMP_NUM_THREADS", "5", 1);
  tesmira_read_env();
  EXPECT_EQ(tesmira_verbose(), 2);
  EXPECT_EQ(tesmira_omp_num_threads_env(), 5);
  // A missing variable must bring the stored 2 back to 0, and the 5 must drop to 1.
  unsetenv("TESMIRA_VERBOSE");
  setenv("OMP_NUM_THREADS", "1", 1);
  tesmira_read_env();
  EXPECT_EQ(tesmira_verbose(), 0);
  EXPECT_EQ(tesmira_omp_num_threads_env(), 1);
}
