// What a test needs to know when its binary runs under an emulator that
// plays an older processor (test/scripts/run_as_cpu.py runs it under
// qemu-user): the runner puts the emulator's command line in
// TESMIRA_TEST_EMULATOR ("/usr/bin/qemu-x86_64 -cpu SandyBridge", words
// split at white space).
// The variable is believed only where this process runs under the program
// it names (its name is the process's, /proc/self/comm: the emulator is the
// program the kernel runs, whatever it reports of the emulated one); set
// by accident in a native run it is ignored, so that a native run's checks
// (thread counts, hang guards, children started natively) stay native.
//  - Hang guards: the code runs tens of times slower there, and slower
//    still on a busy machine, so a guard's native limit says nothing; the
//    runner's own per-test timeout is the guard there (hang_guard). Natively
//    a guard that fires names the test and its limit before the process dies.
//  - Children: the emulator runs a program started with exec on the real
//    processor, so a test that starts this binary again (gtest's
//    "threadsafe" death tests, in_own_process, a spawned child) starts it
//    through the emulator's command (self_command; the test binaries' main,
//    support/test_main.cpp, gives gtest that command as its argv).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tesmira_test {

inline const char* const kEmulatorVariable = "TESMIRA_TEST_EMULATOR";

// The words of the variable's command line, split at white space; empty
// where it is not set.
inline std::vector<std::string> emulator_variable_words() {
  std::vector<std::string> words;
  const char* command = std::getenv(kEmulatorVariable);
  if (command == nullptr) return words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether this process runs under the program `program` names: the name the
// kernel gave the process at its exec (the last part of the path it ran,
// cut to 15 characters) is that program's.
inline bool runs_as_program(const std::string& program) {
  std::string comm;
  if (FILE* f = std::fopen("/proc/self/comm", "r")) {
    char line[64];
    if (std::fgets(line, sizeof line, f) != nullptr) comm = line;
    std::fclose(f);
  }
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  const std::string base = program.substr(program.find_last_of('/') + 1);
  return !comm.empty() && comm == base.substr(0, 15);
}

// The emulator's command line, split into words; empty where the binary
// runs natively (the variable unset, or naming a program this process does
// not run under). A program named without a folder is looked up on PATH:
// the children are started with exec, which does not search it.
inline std::vector<std::string> emulator_command() {
  std::vector<std::string> words = emulator_variable_words();
  if (words.empty() || !runs_as_program(words[0])) return {};
  const char* path = std::getenv("PATH");
  if (words[0].find('/') == std::string::npos && path != nullptr) {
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

inline bool under_emulator() { return !emulator_command().empty(); }

// Whether the variable is set to a command that this process does not run
// under (a native run with the variable left in its environment).
inline bool emulator_variable_ignored() {
  return !emulator_variable_words().empty() && !under_emulator();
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

namespace hang_guard_detail {

// The line the alarm writes, made when the guard is armed: the handler may
// only call what is safe in a signal handler.
inline char message[512];
inline std::size_t message_size = 0;
inline bool installed = false;
inline struct sigaction before;

inline void on_alarm(int) {
  if (write(2, message, message_size) < 0) {
  }
  signal(SIGALRM, SIG_DFL);
  // Blocked while the handler runs: delivered on its return, it ends the
  // process as the alarm would have without the line.
  raise(SIGALRM);
}

}  // namespace hang_guard_detail

// Ends the process with SIGALRM where a test hangs, so that a deadlock
// fails the test instead of stopping the run: `seconds` is the limit of a
// native run, generous for a busy machine. Before it dies the process
// writes `hang guard: <suite>.<test> ran past its limit of <seconds> s` to
// its standard error, so that the output after the test's start says which
// guard fired; death tests and CTest still see a death by SIGALRM. Under
// the emulator no alarm is set (the runner's timeout holds there). The
// alarm is the process's, one at a time: a guard replaces the one before it
// and ends when it goes.
class hang_guard {
 public:
  explicit hang_guard(unsigned seconds) { arm(seconds); }
  ~hang_guard() { disarm(); }
  hang_guard(const hang_guard&) = delete;
  hang_guard& operator=(const hang_guard&) = delete;

  // For fixtures that set the guard in SetUp and end it in TearDown.
  static void arm(unsigned seconds) {
    namespace d = hang_guard_detail;
    alarm(0);
    if (under_emulator()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    const int n = std::snprintf(d::message, sizeof d::message,
                                "hang guard: %s ran past its limit of %u s\n", name.c_str(), seconds);
    d::message_size = n < 0 ? 0 : std::min(std::size_t(n), sizeof d::message - 1);
    if (!d::installed) {
      struct sigaction action {};
      action.sa_handler = d::on_alarm;
      sigemptyset(&action.sa_mask);
      sigaction(SIGALRM, &action, &d::before);
      d::installed = true;
    }
    alarm(seconds);
  }
  static void disarm() {
    namespace d = hang_guard_detail;
    alarm(0);
    if (d::installed) {
      sigaction(SIGALRM, &d::before, nullptr);
      d::installed = false;
    }
  }
};

}  // namespace tesmira_test
