// Where the tests find the files they read: the golden folder of the source
// tree and the library this build made. CMake builds both paths in at
// configure time (TESMIRA_TEST_GOLDEN_DIR, TESMIRA_TEST_LIB_PATH), so a test
// binary run by hand from any folder finds them; the environment variables
// TESMIRA_TEST_GOLDEN and TESMIRA_TEST_LIB override them. An empty variable
// counts as unset. A binary built without the path, and run without the
// variable, fails the tests that need it with a message naming the variable;
// it never guesses a path relative to the working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tesmira_test {

// A path the tests read: the variable that overrides it, the compile
// definition that builds it in (nullptr where the binary was built
// without it), and what it names, for the message when neither gives it.
struct path_setting {
  const char* variable;
  const char* definition;
  const char* built_in;
  const char* names;
};

#ifdef TESMIRA_TEST_GOLDEN_DIR
inline constexpr const char* golden_built_in = TESMIRA_TEST_GOLDEN_DIR;
#else
inline constexpr const char* golden_built_in = nullptr;
#endif
#ifdef TESMIRA_TEST_LIB_PATH
inline constexpr const char* library_built_in = TESMIRA_TEST_LIB_PATH;
#else
inline constexpr const char* library_built_in = nullptr;
#endif

inline constexpr path_setting golden_setting{"TESMIRA_TEST_GOLDEN", "TESMIRA_TEST_GOLDEN_DIR",
                                             golden_built_in,
                                             "the golden folder (test/golden of the source tree)"};
inline constexpr path_setting library_setting{"TESMIRA_TEST_LIB", "TESMIRA_TEST_LIB_PATH",
                                              library_built_in,
                                              "the library file this build made (libtesmira.so)"};

// The variable's value where it is set and not empty, else the built-in
// value where there is one and it is not empty, else nullptr.
inline const char* setting_value(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  return built_in != nullptr && *built_in != '\0' ? built_in : nullptr;
}

// The setting's path in `path`; a failed result naming the variable to set
// where neither the environment nor the build gives one.
inline ::testing::AssertionResult find_path(const path_setting& s, std::string& path) {
  const char* value = setting_value(s.variable, s.built_in);
  if (value != nullptr) {
    path = value;
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "no path for " << s.names << ": set " << s.variable << " to it; it is unset or empty, "
         << "and this binary was built without " << s.definition
         << " (test/CMakeLists.txt defines it)";
}

inline ::testing::AssertionResult golden_dir(std::string& dir) {
  return find_path(golden_setting, dir);
}
inline ::testing::AssertionResult library_file(std::string& file) {
  return find_path(library_setting, file);
}

// The whole file, or false with `error` naming the path when it cannot be
// read (so a missing file is a clear failure, not an empty comparison).
inline bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

}  // namespace tesmira_test
