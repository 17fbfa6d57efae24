// A table of an FMA4 class forced on a processor without FMA4: the library
// refuses it with a notice and computes on a table the processor runs,
// instead of ending in an illegal instruction at the first kernel call.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "include/public/tesmira.h"

// The parent test forces each of four table names in turn on a fresh run of this binary, and the
// child computes a small product and a dot product with known results. The child reports by exit
// status and by the table name on stdout, while the library's notice arrives on stderr; both
// streams pass through temporary files. The environment is rebuilt from environ for each child,
// and the parent skips itself where the processor has FMA4.
extern char** environ;

namespace {

// The child: one product through the Fortran-style and the CBLAS entry,
// then the table's name on stdout.
TEST(Fma4RefusalChild, Run) {
  if (std::getenv("TESMIRA_TEST_FMA4_CHILD") == nullptr) GTEST_SKIP() << "runs only as a child";
  double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {0, 0, 0, 0};
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
  float x[3] = {1, 2, 3};
  const float dot = cblas_sdot(3, x, 1, x, 1);
  // Stored by columns, A is [1 3; 2 4] and B is [5 7; 6 8], so c[0] = 1*5 + 3*6 = 23 and c[2] =
  // 1*7 + 3*8 = 31. The dot product is 1 + 4 + 9 = 14. These small integers are exact, so == is
  // enough.
  const bool right = c[0] == 23 && c[1] == 34 && c[2] == 31 && c[3] == 46 && dot == 14;
  std::printf("%s\n", tesmira_get_corename());
  std::fflush(stdout);
  // The flush above is needed because _exit skips stdio's own.
  _exit(right ? 0 : 3);
}

struct child_result {
  int status;
  std::string out, err;
};

child_result run_child(const char* coretype) {
  std::vector<std::string> env;
  // Inherited TESMIRA_ settings are dropped so that the caller's environment cannot change the
  // child's table or threads, or leave a second entry for a variable set below.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESMIRA_", 8) != 0) env.emplace_back(*e);
  env.emplace_back("TESMIRA_TEST_FMA4_CHILD=1");
  env.emplace_back(std::string("TESMIRA_CORETYPE=") + coretype);
  env.emplace_back("TESMIRA_NUM_THREADS=1");
  env.emplace_back("TESMIRA_VERBOSE=1");  // the fallback notices too
  std::vector<char*> envp;
  // The strings are complete by now; adding to env after this point could leave these pointers
  // dangling.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char dir[] = "/tmp/tesmira_fma4_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {-1, "", ""};
  const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string filter = "--gtest_filter=Fma4RefusalChild.Run";
  // The link is resolved in the new process before it loads another image, so it still leads to
  // this test binary.
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, filter.data(), nullptr};
  pid_t pid;
  child_result r{-1, "", ""};
  if (posix_spawn(&pid, exe, &fa, nullptr, argv, envp.data()) == 0) {
    // The files are read after the child has ended, when its output is complete.
    waitpid(pid, &r.status, 0);
    auto slurp = [](const std::string& p) {
      std::ifstream in(p);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
  }
  posix_spawn_file_actions_destroy(&fa);
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return r;
}

TEST(Fma4Refusal, ForcedFma4TableIsRefusedWithANotice) {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("fma4")) GTEST_SKIP() << "this processor has FMA4";
  for (const char* name : {"Bulldozer", "Piledriver", "Steamroller", "Excavator"}) {
    SCOPED_TRACE(name);
    const child_result r = run_child(name);
    ASSERT_TRUE(WIFEXITED(r.status)) << "the child died of signal "
                                     << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0)
                                     << "\n" << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out << r.err;
    // The child's whole stdout is searched for all four names, not just the forced one. Falling
    // back from Excavator to Piledriver, for example, would fail too, since that table is also of
    // an FMA4 class.
    for (const char* fma4 : {"Bulldozer", "Piledriver", "Steamroller", "Excavator"})
      EXPECT_EQ(r.out.find(fma4), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("kernels need FMA4, which this processor lacks"), std::string::npos)
        << r.err;
  }
}

}  // namespace
