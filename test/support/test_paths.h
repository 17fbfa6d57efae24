// Where the tests find the files they read: the golden folder of the source
// tree and the library this build made. CMake builds both paths in at
// configure time (TESMIRA_TEST_GOLDEN_DIR, TESMIRA_TEST_LIB_PATH), so a test
// binary run by hand from any folder finds them; the environment variables
// TESMIRA_TEST_GOLDEN and TESMIRA_TEST_LIB override them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifndef TESMIRA_TEST_GOLDEN_DIR
#define TESMIRA_TEST_GOLDEN_DIR "test/golden"
#endif
#ifndef TESMIRA_TEST_LIB_PATH
#define TESMIRA_TEST_LIB_PATH "libtesmira.so"
#endif

namespace tesmira_test {

// The environment variable's value where it is set, else the built-in one.
inline const char* setting(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : built_in;
}

inline const char* golden_dir() {
  return setting("TESMIRA_TEST_GOLDEN", TESMIRA_TEST_GOLDEN_DIR);
}
inline const char* library_file() { return setting("TESMIRA_TEST_LIB", TESMIRA_TEST_LIB_PATH); }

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
