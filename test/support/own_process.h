// Runs a test's checks in a process of its own: the test binary started
// again for this test alone, so that what the checks leave behind (held
// buffers, other tables' set-up) or what ran before them in the same binary
// does not reach the others. The child writes each failed check (place,
// values, message) to its standard error, which the parent's failure of the
// test shows line by line after "Actual msg:". The report is written when
// the checks return: a child killed by a signal shows the signal and what
// it wrote itself, not the checks that failed before.
//
// The child comes from gtest's death-test machinery in its "threadsafe"
// style (fork and exec of the binary, a fresh process); the "fast" style
// would fork this process with all it holds. The style is set for this call
// alone and put back after it, so the binary's other death tests keep the
// style they were given.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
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

// The child's side: the checks, then their failures on the standard error
// the parent captures (a copy of it taken first, in case the checks
// redirect descriptor 2 and stop before they restore it), and the exit
// status 1 where any check failed.
inline void run_and_report(void (*checks)()) {
  const ::testing::TestResult& result =
      *::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int first = result.total_part_count();
  const int copy = dup(2);
  const int err = copy >= 0 ? copy : 2;
  checks();
  const std::string report = failure_report(result, first);
  for (std::size_t at = 0; at < report.size();) {
    const ssize_t n = write(err, report.data() + at, report.size() - at);
    if (n <= 0) break;
    at += std::size_t(n);
  }
  std::_Exit(report.empty() ? 0 : 1);
}

}  // namespace own_process_detail

inline void in_own_process(void (*checks)()) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(own_process_detail::run_and_report(checks), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace tesmira_test
