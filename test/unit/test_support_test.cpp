// The test-support helpers that other tests lean on: running checks in a
// process of their own (support/own_process.h), the hang guard
// (support/emulated_run.h) and finding the files the tests read
// (support/test_paths.h).
#include <cpuid.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/emulated_run.h"
#include "support/own_process.h"
#include "support/test_paths.h"

namespace {

bool touched = false;

void passing_checks() {
  touched = true;
  EXPECT_EQ(1 + 1, 2);
}

void failing_checks() {
  const int got = 2;
  EXPECT_EQ(got, 3) << "marker";
}

}  // namespace

// The checks run in another process (what they set stays there) and the
// binary's death-test style is the same after the call as before.
TEST(OwnProcess, ChecksRunElsewhereAndLeaveTheStyle) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  tesmira_test::in_own_process(passing_checks);
  EXPECT_FALSE(touched);
  EXPECT_EQ(GTEST_FLAG_GET(death_test_style), style);
}

void skipping_checks() { GTEST_SKIP() << "skip marker"; }

// Tests whose child fails or skips on purpose, run by the test below as
// programs of their own so that their outcome is output to read.
TEST(OwnProcessChild, FailsOnPurpose) {
  if (std::getenv("TESMIRA_TEST_OWN_PROCESS_CHILD") == nullptr) GTEST_SKIP() << "runs only as a child";
  tesmira_test::in_own_process(failing_checks);
}
TEST(OwnProcessChild, SkipsOnPurpose) {
  if (std::getenv("TESMIRA_TEST_OWN_PROCESS_CHILD") == nullptr) GTEST_SKIP() << "runs only as a child";
  tesmira_test::in_own_process(skipping_checks);
}
TEST(OwnProcessChild, SecondSkipsOnPurpose) {
  if (std::getenv("TESMIRA_TEST_OWN_PROCESS_CHILD") == nullptr) GTEST_SKIP() << "runs only as a child";
  tesmira_test::in_own_process(passing_checks);
  tesmira_test::in_own_process(skipping_checks);
}

// The failed check's place, values and message reach the output of the
// test that ran it in its own process, and that test fails; checks that
// skip there skip the test with their message (neither pass it).
TEST(OwnProcess, AChildsFailureOrSkipIsTheTests) {
  const struct {
    const char* test;
    int status;
    std::vector<const char*> wanted;
  } rows[] = {
      {"FailsOnPurpose", 1, {"test_support_test.cpp:", ": Failure", "  got\n", "Which is: 2", "  3\n",
                             "marker", "[  FAILED  ] OwnProcessChild.FailsOnPurpose"}},
      {"SkipsOnPurpose", 0, {"skip marker", "[  SKIPPED ] OwnProcessChild.SkipsOnPurpose"}},
      {"SecondSkipsOnPurpose", 0,
       {"skip marker", "[  SKIPPED ] OwnProcessChild.SecondSkipsOnPurpose"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.test);
    const std::string command = "TESMIRA_TEST_OWN_PROCESS_CHILD=1 " +
                                tesmira_test::self_command_line() +
                                " --gtest_filter=OwnProcessChild." + r.test + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, got);
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.status) << "status " << status;
    for (const char* want : r.wanted) EXPECT_NE(out.find(want), std::string::npos) << want << " in\n" << out;
  }
}

// The processor a process is shown: CPUID's feature words (leaves 1 and 7).
std::string processor_seen() {
  unsigned a = 0, b = 0, c = 0, d = 0, b7 = 0, c7 = 0, d7 = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  __get_cpuid_count(7, 0, &a, &b7, &c7, &d7);
  char words[64];
  std::snprintf(words, sizeof words, "%08x %08x %08x %08x %08x", c, d, b7, c7, d7);
  return words;
}

const char* const kParentProcessor = "TESMIRA_TEST_PARENT_PROCESSOR";

void sees_the_parents_processor() {
  const char* parent = std::getenv(kParentProcessor);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(processor_seen(), parent) << "the child ran on another processor than its parent";
}

// The children that run a test's checks, a "threadsafe" death test's and
// in_own_process's, are shown the processor the test is: under an emulator
// (which runs a program started with exec on the real processor) they are
// started through the emulator as well.
TEST(OwnProcess, ChildrenRunAsTheParentsProcessor) {
  setenv(kParentProcessor, processor_seen().c_str(), 0);  // a child keeps its parent's
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(processor_seen() == std::getenv(kParentProcessor) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  tesmira_test::in_own_process(sees_the_parents_processor);
  unsetenv(kParentProcessor);
}

// A guard that fires names the test and its limit on the standard error,
// and the process still dies of SIGALRM; a guard that ends leaves SIGALRM's
// handling as it found it.
TEST(HangGuard, AFiredGuardNamesTheTestAndDiesOfTheAlarm) {
  if (tesmira_test::under_emulator()) GTEST_SKIP() << "under the emulator hang guards set no alarm";
  EXPECT_EXIT(
      {
        const tesmira_test::hang_guard guard(1);
        for (;;) pause();
      },
      ::testing::KilledBySignal(SIGALRM),
      "hang guard: HangGuard\\.AFiredGuardNamesTheTestAndDiesOfTheAlarm ran past its limit of 1 s");
  struct sigaction before {}, after {};
  sigaction(SIGALRM, nullptr, &before);
  { const tesmira_test::hang_guard guard(60); }
  sigaction(SIGALRM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// An empty variable counts as unset, and so does an empty built-in value.
TEST(TestPaths, EmptyMeansUnset) {
  const char* probe = "TESMIRA_TEST_SUPPORT_PROBE";
  struct row {
    const char* variable;  // nullptr: unset
    const char* built_in;
    const char* want;
  };
  const row rows[] = {
      {nullptr, "/built", "/built"}, {"", "/built", "/built"}, {"/set", "/built", "/set"},
      {"/set", nullptr, "/set"},     {"", nullptr, nullptr},   {nullptr, "", nullptr},
      {"", "", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.variable ? r.variable : "(unset)") + " / " +
                 (r.built_in ? r.built_in : "(none)"));
    if (r.variable) setenv(probe, r.variable, 1);
    else unsetenv(probe);
    const char* got = tesmira_test::setting_value(probe, r.built_in);
    EXPECT_STREQ(got, r.want);
  }
  unsetenv(probe);
}

// A path neither the environment nor the build gives is a failed result
// that names the variable to set and the definition the build gives.
TEST(TestPaths, AMissingPathNamesTheVariable) {
  setenv("TESMIRA_TEST_SUPPORT_PROBE", "", 1);
  const tesmira_test::path_setting missing{"TESMIRA_TEST_SUPPORT_PROBE", "TESMIRA_TEST_PROBE_DIR",
                                           nullptr, "the probe folder"};
  std::string path = "untouched";
  const ::testing::AssertionResult found = tesmira_test::find_path(missing, path);
  unsetenv("TESMIRA_TEST_SUPPORT_PROBE");
  EXPECT_FALSE(found);
  EXPECT_EQ(path, "untouched");
  for (const char* want :
       {"the probe folder", "set TESMIRA_TEST_SUPPORT_PROBE", "TESMIRA_TEST_PROBE_DIR"})
    EXPECT_NE(std::strstr(found.message(), want), nullptr) << found.message();
}

// This binary is built with its golden folder, which an empty
// TESMIRA_TEST_GOLDEN leaves in place.
TEST(TestPaths, EmptyGoldenVariableKeepsTheBuiltInFolder) {
  const char* old = std::getenv("TESMIRA_TEST_GOLDEN");
  const std::string saved = old ? old : "";
  setenv("TESMIRA_TEST_GOLDEN", "", 1);
  std::string dir;
  const ::testing::AssertionResult found = tesmira_test::golden_dir(dir);
  if (old) setenv("TESMIRA_TEST_GOLDEN", saved.c_str(), 1);
  else unsetenv("TESMIRA_TEST_GOLDEN");
  ASSERT_TRUE(found);
  ASSERT_NE(tesmira_test::golden_built_in, nullptr);
  EXPECT_EQ(dir, tesmira_test::golden_built_in);
}
