// What a test needs to know when its binary runs under an emulator that
// plays an older processor (test/scripts/run_as_cpu.py runs it under
// qemu-user): the runner puts the emulator's command line in
// TESMIRA_TEST_EMULATOR ("/usr/bin/qemu-x86_64 -cpu SandyBridge", words
// split at white space).
//  - Hang guards: the code runs tens of times slower there, and slower
//    still on a busy machine, so a guard's native limit says nothing; the
//    runner's own per-test timeout is the guard there (hang_guard).
//  - Children: the emulator runs a program started with exec on the real
//    processor, so a test that starts this binary again (gtest's
//    "threadsafe" death tests, in_own_process, a spawned child) starts it
//    through the emulator's command (self_command; the test binaries' main,
//    support/test_main.cpp, gives gtest that command as its argv).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tesmira_test {

inline const char* const kEmulatorVariable = "TESMIRA_TEST_EMULATOR";

// The emulator's command line, split into words; empty where the binary
// runs natively. A program named without a folder is looked up on PATH:
// the children are started with exec, which does not search it.
inline std::vector<std::string> emulator_command() {
  std::vector<std::string> words;
  const char* command = std::getenv(kEmulatorVariable);
  if (command == nullptr) return words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  const char* path = std::getenv("PATH");
  if (!words.empty() && words[0].find('/') == std::string::npos && path != nullptr) {
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      const std::string full = (dir.empty() ? std::string(".") : dir) + "/" + words[0];
      if (access(full.c_str(), X_OK) == 0) {
        words[0] = full;
        break;
      }
    }
  }
  return words;
}

inline bool under_emulator() {
  const char* command = std::getenv(kEmulatorVariable);
  std::string word;
  return command != nullptr && bool(std::istringstream(command) >> word);
}

// The command that starts this binary again as the same processor: the
// emulator's words (if any), then the binary's own path.
inline std::vector<std::string> self_command() {
  std::vector<std::string> words = emulator_command();
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  words.push_back(n > 0 ? std::string(exe, std::size_t(n)) : std::string("/proc/self/exe"));
  return words;
}

// The same as one line for a shell, each word quoted.
inline std::string self_command_line() {
  std::string line;
  for (const std::string& w : self_command()) line += (line.empty() ? "'" : " '") + w + "'";
  return line;
}

// Ends the process with SIGALRM where a test hangs, so that a deadlock
// fails the test instead of stopping the run: `seconds` is the limit of a
// native run, generous for a busy machine. Under the emulator no alarm is
// set (the runner's timeout holds there). The alarm is the process's, one
// at a time: a guard replaces the one before it and ends when it goes.
class hang_guard {
 public:
  explicit hang_guard(unsigned seconds) { arm(seconds); }
  ~hang_guard() { disarm(); }
  hang_guard(const hang_guard&) = delete;
  hang_guard& operator=(const hang_guard&) = delete;

  // For fixtures that set the guard in SetUp and end it in TearDown.
  static void arm(unsigned seconds) {
    if (!under_emulator()) alarm(seconds);
  }
  static void disarm() { alarm(0); }
};

}  // namespace tesmira_test
