// The test binaries' main. Under an emulator (support/emulated_run.h) gtest
// is given the emulator's command ahead of the binary as its argv: the
// children it starts for death tests in the "threadsafe" style (and so
// in_own_process) exec argv[0] with argv, and so run as the same emulated
// processor instead of on the real one. gtest reads only its own flags and
// leaves the other words alone. A variable that names an emulator this
// process does not run under is ignored, and said so once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/emulated_run.h"

int main(int argc, char** argv) {
  if (tesmira_test::emulator_variable_ignored())
    std::fprintf(stderr,
                 "%s=\"%s\" names an emulator this process does not run under: "
                 "the tests run natively\n",
                 tesmira_test::kEmulatorVariable, std::getenv(tesmira_test::kEmulatorVariable));
  std::vector<std::string> words = tesmira_test::emulator_command();
  if (!words.empty()) words.push_back(tesmira_test::self_command().back());
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  for (int i = words.empty() ? 0 : 1; i < argc; ++i) args.push_back(argv[i]);
  int count = int(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&count, args.data());
  return RUN_ALL_TESTS();
}
