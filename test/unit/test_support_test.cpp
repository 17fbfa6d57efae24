// The test-support helpers that other tests lean on: finding the files the
// tests read (support/test_paths.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_paths.h"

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
