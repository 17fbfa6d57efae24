// Runs a test's checks in a process of its own: the test binary started
// again for this test alone (gtest's threadsafe death-test style), so that
// what the checks leave behind (held buffers, other tables' set-up) or what
// ran before them in the same binary does not reach the others. The child's
// failures are printed with its output and fail the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace tesmira_test {

inline void in_own_process(void (*checks)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checks();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace tesmira_test
