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

namespace tesmira_test {

inline const char* golden_dir() {
  if (const char* dir = std::getenv("TESMIRA_TEST_GOLDEN")) return dir;
#ifdef TESMIRA_TEST_GOLDEN_DIR
  return TESMIRA_TEST_GOLDEN_DIR;
#else
  return "test/golden";
#endif
}

inline const char* library_file() {
  if (const char* path = std::getenv("TESMIRA_TEST_LIB")) return path;
#ifdef TESMIRA_TEST_LIB_PATH
  return TESMIRA_TEST_LIB_PATH;
#else
  return "libtesmira.so";
#endif
}

// The whole file, or false with `error` naming the path when it cannot be
// read (so a missing file is a clear failure, not an empty comparison).
inline bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read " + path + " (set TESMIRA_TEST_GOLDEN or TESMIRA_TEST_LIB to override)";
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

}  // namespace tesmira_test
