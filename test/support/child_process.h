// For tests that start children of their own or count their threads.
#pragma once

#include <dirent.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/emulated_run.h"
#include "support/test_paths.h"

extern char** environ;

namespace tesmira_test {

// The number of threads of this process, as /proc/self/task lists them,
// without the emulator's own: qemu-user starts a thread of its own in every
// process it runs (a forked child too) before the program's code runs, so
// under the emulator the list holds one more than the program made.
inline int task_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return under_emulator() ? n - 1 : n;
}

// The mark the emulator runner (test/scripts/run_as_cpu.py) gives each
// test's processes, by which it finds and ends them when it ends.
inline const char* const kRunMarkVariable = "TESMIRA_TEST_RUN";

// This process's environment for a child that is to see only the settings
// the test gives it: without the variables whose names start with one of
// `strip` (the library's settings), but with the test support's own, which
// say how the child runs (through the emulator, so that a child it starts
// runs as the same processor, and under the runner's mark) and where the
// build's files are.
inline std::vector<std::string> child_environment(std::initializer_list<const char*> strip) {
  const char* const kept[] = {kEmulatorVariable, kRunMarkVariable, golden_setting.variable,
                              library_setting.variable};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool keep = true;
    for (const char* prefix : strip)
      keep = keep && name.rfind(prefix, 0) != 0;
    for (const char* k : kept) keep = keep || name == k;
    if (keep) env.push_back(entry);
  }
  return env;
}

}  // namespace tesmira_test
