// An application's own xerbla_ takes the place of the library's, also for
// the reports the library makes itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int __xerbla(const char* name, const int* info, std::size_t len);

namespace {
int calls = 0;
std::string last_name;
int last_info = 0;
}  // namespace

// This program's reporter: records the report, then prints the library's
// line as usual so that other tests of this program see the same output.
// (The tests are built with hidden visibility; an application's own
// definition has default visibility, as here.)
extern "C" __attribute__((visibility("default"))) int xerbla_(const char* name, const int* info, std::size_t len) {
  ++calls;
  last_name.assign(name, strnlen(name, len));
  last_info = *info;
  return __xerbla(name, info, len);
}

namespace {
using dgemm_fn = void(const char*, const char*, const int*, const int*, const int*,
                      const double*, const double*, const int*, const double*, const int*,
                      const double*, double*, const int*);
}  // namespace

TEST(XerblaOverride, LibraryReportsReachTheApplication) {
  auto* dgemm = reinterpret_cast<dgemm_fn*>(dlsym(RTLD_DEFAULT, "dgemm_"));
  ASSERT_NE(dgemm, nullptr) << "dgemm_ is not exported";
  const int m = 2, n = 2, k = 2, ld = 2;
  const double one = 1.0, a[4] = {}, b[4] = {};
  double c[4] = {};
  calls = 0;
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  dgemm("X", "N", &m, &n, &k, &one, a, &ld, b, &ld, &one, c, &ld);
  std::fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last_info, 1);
  EXPECT_EQ(last_name.rfind("DGEMM", 0), 0u) << last_name;
  EXPECT_NE(out.find("parameter number  1 had an illegal value"), std::string::npos) << out;
}

TEST(XerblaOverride, LibraryDefinesItWeak) {
  const char* lib = std::getenv("TESMIRA_TEST_LIB");
  if (!lib) GTEST_SKIP() << "TESMIRA_TEST_LIB not set";
  std::string cmd = std::string("nm -D --defined-only '") + lib + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  std::string kind_xerbla, kind_strong;
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], kind[8], name[256];
    if (std::sscanf(line, "%63s %7s %255s", addr, kind, name) != 3) continue;
    if (!std::strcmp(name, "xerbla_")) kind_xerbla = kind;
    if (!std::strcmp(name, "__xerbla")) kind_strong = kind;
  }
  pclose(p);
  EXPECT_EQ(kind_xerbla, "W");
  EXPECT_EQ(kind_strong, "T");
}
