// Target selection as a program linked to the shared library sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "abi/table_taken.h"
#include "runtime/dynamic.h"

TEST(TargetSelectionAbi, TheTableInUseIsBuiltAndNamed) {
  ASSERT_NE(kolvane, nullptr) << "no table was selected at load";
  const tesmira::target_table* const instances[] = {
#define INSTANCE(t) &kolvane_##t,
      TESMIRA_FILLED_TARGETS(INSTANCE)
#undef INSTANCE
  };
  int in_use = -1;
  for (int t = 0; t < tesmira::filled_target_count; ++t)
    if (instances[t] == kolvane) in_use = t;
  EXPECT_TRUE(tesmira::kernel_set_built(in_use)) << in_use;
  EXPECT_STRNE(kolvane_corename(), "Unknown");
  if (kolvane == &kolvane_HASWELL) {
    EXPECT_STREQ(kolvane_corename(), "Haswell");
  }
  EXPECT_GT(kolvane->dgemm_block_m, 0);
  EXPECT_GE(kolvane->dgemm_block_n, 16);
}

TEST(TargetSelectionAbi, ForcedHaswell) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TESMIRA_CORETYPE", "HasWell", 1);
    kolvane_dynamic_quit();
    if (std::strcmp(kolvane_corename(), "Unknown") != 0) _exit(1);
    kolvane_dynamic_init();
    if (kolvane == &kolvane_HASWELL) {
      if (std::strcmp(kolvane_corename(), "Haswell") != 0) _exit(3);
      if (kolvane_HASWELL.dgemm_block_n != 65008) _exit(4);
    } else {
      // A processor without HASWELL's instructions: the library refuses the
      // name and takes a table down HASWELL's chain, under that table's name.
      if (!tesmira_test::down_the_chain(tesmira::target_HASWELL, kolvane)) _exit(2);
      if (std::strcmp(kolvane_corename(), "Haswell") == 0) _exit(5);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
