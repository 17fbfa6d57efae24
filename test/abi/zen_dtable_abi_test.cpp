// The double-precision slots of the ZEN table as a program sees them: each
// holds the library's exported kernel named after the slot with the _ZEN
// suffix, none is shared with the HASWELL table, and TESMIRA_CORETYPE=Zen
// runs double routines on this table.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "abi/table_taken.h"
#include "runtime/dynamic.h"

namespace {

// The double block and the double extension slots: the names that start
// with "d" or "id".
bool double_slot(const char* name) {
  return name[0] == 'd' || (name[0] == 'i' && name[1] == 'd');
}

std::string symbol_of(void* fn) {
  Dl_info info{};
  if (!dladdr(fn, &info) || !info.dli_sname) return "<none>";
  return info.dli_sname;
}

}  // namespace

TEST(ZenDoubleTableAbi, EverySlotHoldsItsZenKernel) {
  int slots = 0;
#define CHECK_I(name)
#define CHECK_S(name, T, fam)                                                  \
  if (double_slot(#name)) {                                                    \
    ++slots;                                                                   \
    void* zen = reinterpret_cast<void*>(kolvane_ZEN.name);                     \
    EXPECT_EQ(symbol_of(zen), #name "_ZEN");                                   \
    EXPECT_NE(zen, reinterpret_cast<void*>(kolvane_HASWELL.name)) << #name;    \
  }
  TESMIRA_TABLE(CHECK_I, CHECK_S)
#undef CHECK_S
#undef CHECK_I
  EXPECT_EQ(slots, 94);
}

TEST(ZenDoubleTableAbi, ForcedZenRunsOnTheZenTable) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TESMIRA_CORETYPE", "Zen", 1);
    kolvane_dynamic_quit();
    kolvane_dynamic_init();
    // Without ZEN's instructions the library takes a table down its chain.
    if (kolvane != &kolvane_ZEN)
      _exit(tesmira_test::down_the_chain(tesmira::target_ZEN, kolvane) ? 0 : 1);
    if (std::strcmp(kolvane_corename(), "Zen") != 0) _exit(2);
    if (kolvane->dgemm_block_m != 512 || kolvane->dgemm_block_k != 256 ||
        kolvane->dgemm_block_n != 65008)
      _exit(3);
    if (symbol_of(reinterpret_cast<void*>(kolvane->dgemm_kernel)) != "dgemm_kernel_ZEN") _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
