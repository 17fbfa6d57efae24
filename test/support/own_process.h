// Runs a test's checks in a process of its own: the test binary started
// again for this test alone, so that what the checks leave behind (held
// buffers, other tables' set-up) or what ran before them in the same binary
// does not reach the others. The child writes each failed check (place,
// values, message) to its standard error, which the parent's failure of the
// test shows line by line after "Actual msg:". The report is written when
// the checks return: a child killed by a signal shows the signal and what
// it wrote itself, not the checks that failed before. Checks that skip in
// the child skip the test.
//
// The child comes from gtest's death-test machinery in its "threadsafe"
// style (fork and exec of the binary, a fresh process); the "fast" style
// would fork this process with all it holds. The style is set for this call
// alone and put back after it, so the binary's other death tests keep the
// style they were given. Under an emulator the child runs as the same
// emulated processor (support/test_main.cpp).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tesmira_test {

namespace own_process_detail {

// The failed parts of `result` from index `first` on, as gtest prints a
// failure: "file:line: Failure", then the message with its values.
inline std::string failure_report(const ::testing::TestResult& result, int first) {
  std::string report;
  for (int i = first; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.failed()) continue;
    report += part.file_name() != nullptr ? part.file_name() : "unknown file";
    if (part.line_number() >= 0) report += ":" + std::to_string(part.line_number());
    report += part.fatally_failed() ? ": Failure (fatal)\n" : ": Failure\n";
    report += part.message();
    report += '\n';
  }
  // No newline after the last line: the parent prints the captured output
  // line by line and would show an empty line for it.
  if (!report.empty()) report.pop_back();
  return report;
}

// The message of a skip among the parts of `result` from index `first` on
// (empty where the checks did not skip).
inline std::string skip_message(const ::testing::TestResult& result, int first) {
  for (int i = first; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.skipped()) return std::string("skipped: ") + part.message();
  }
  return "";
}

inline void write_all(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) break;
    at += std::size_t(n);
  }
}

// Where the child tells the parent that its checks skipped: a file the
// parent names in this variable (the child inherits the environment).
inline const char* const kSkipFileVariable = "TESMIRA_TEST_OWN_PROCESS_SKIP";

// The child's side: the checks, then their failures on the standard error
// the parent captures (a copy of it taken first, in case the checks
// redirect descriptor 2 and stop before they restore it), and the exit
// status 1 where any check failed. A skip goes to the parent's file.
inline void run_and_report(void (*checks)()) {
  const ::testing::TestResult& result =
      *::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int first = result.total_part_count();
  const int copy = dup(2);
  const int err = copy >= 0 ? copy : 2;
  checks();
  const std::string report = failure_report(result, first);
  write_all(err, report);
  const std::string skipped = skip_message(result, first);
  const char* skip_file = std::getenv(kSkipFileVariable);
  if (report.empty() && !skipped.empty() && skip_file != nullptr) {
    const int fd = open(skip_file, O_WRONLY | O_TRUNC);
    if (fd >= 0) write_all(fd, skipped), close(fd);
  }
  std::_Exit(report.empty() ? 0 : 1);
}

}  // namespace own_process_detail

// Runs the checks in a child; where they skip there, the test skips here
// with their message (a skip in the child alone would pass the test). Call
// it last in a test, or once after another: a skip returns from it, not
// from the test.
//
// The child runs the test again from its start, passing over the death
// tests before its own: there every call of this function finds the
// parent's file named in the environment and leaves the environment and
// the file as they are, so that the checks the child runs report to the
// file this call's parent reads.
inline void in_own_process(void (*checks)()) {
  // Not set: this is the parent. Set: the child (or a child's own child).
  const bool parent = std::getenv(own_process_detail::kSkipFileVariable) == nullptr;
  char skip_file[] = "/tmp/tesmira_own_process_XXXXXX";
  if (parent) {
    const int fd = mkstemp(skip_file);
    ASSERT_GE(fd, 0) << "no file for the child's skip";
    close(fd);
    setenv(own_process_detail::kSkipFileVariable, skip_file, 1);
  }
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One statement for both sides: the child finds its own by this line.
  EXPECT_EXIT(own_process_detail::run_and_report(checks), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  if (!parent) return;
  unsetenv(own_process_detail::kSkipFileVariable);
  std::string skipped;
  if (FILE* f = std::fopen(skip_file, "r")) {
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) skipped.append(buf, n);
    std::fclose(f);
  }
  unlink(skip_file);
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace tesmira_test
