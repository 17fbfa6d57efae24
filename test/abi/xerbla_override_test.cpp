// An application's own xerbla_ takes the place of the library's, also for
// the reports the library makes itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_paths.h"

extern "C" int __xerbla(const char* name, const int* info, std::size_t len);

namespace {
int calls = 0;
std::string last_name;
int last_info = 0;
std::size_t last_len = 0;
}  // namespace

// This program's reporter: records the report, then prints the library's
// line as usual so that other tests of this program see the same output.
// (The tests are built with hidden visibility; an application's own
// definition has default visibility, as here.)
extern "C" __attribute__((visibility("default"))) int xerbla_(const char* name, const int* info, std::size_t len) {
  ++calls;
  last_name.assign(name, strnlen(name, len));
  last_info = *info;
  last_len = len;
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

// The triangular solve and product tell xerbla_ the six characters of their
// name ("DTRSM ") from the Fortran-style entry points and seven (with the
// NUL) from the CBLAS ones, in every precision and for both operations.
TEST(XerblaOverride, TriangularNameLengths) {
  using fortran_fn = void(const char*, const char*, const char*, const char*, const int*,
                          const int*, const void*, const void*, const int*, void*, const int*);
  // CBLAS: a complex alpha by reference, a real one by value.
  using cblas_fn = void(int, int, int, int, int, int, int, const void*, const void*, int,
                        void*, int);
  using cblas_s_fn = void(int, int, int, int, int, int, int, float, const void*, int, void*, int);
  using cblas_d_fn = void(int, int, int, int, int, int, int, double, const void*, int, void*, int);
  const int m = 2, n = 2, ld = 2, bad_ld = 1;
  const double alpha[2] = {1, 0}, a[8] = {};
  double b[8] = {};
  for (const char* p : {"s", "d", "c", "z"})
    for (const char* op : {"trsm", "trmm"}) {
      const std::string f = std::string(p) + op + "_", c = std::string("cblas_") + p + op;
      auto* ff = reinterpret_cast<fortran_fn*>(dlsym(RTLD_DEFAULT, f.c_str()));
      void* cs = dlsym(RTLD_DEFAULT, c.c_str());
      ASSERT_NE(ff, nullptr) << f;
      ASSERT_NE(cs, nullptr) << c;
      auto cf = [&](int layout, int ldb) {
        if (p[0] == 's')
          reinterpret_cast<cblas_s_fn*>(cs)(layout, 141, 121, 111, 131, m, n, 1.0f, a, ld, b, ldb);
        else if (p[0] == 'd')
          reinterpret_cast<cblas_d_fn*>(cs)(layout, 141, 121, 111, 131, m, n, 1.0, a, ld, b, ldb);
        else
          reinterpret_cast<cblas_fn*>(cs)(layout, 141, 121, 111, 131, m, n, alpha, a, ld, b, ldb);
      };
      struct seen {
        int calls, info;
        std::size_t len;
      } r[3];
      std::fflush(stdout);
      ::testing::internal::CaptureStdout();
      calls = 0;
      ff("L", "U", "N", "N", &m, &n, alpha, a, &ld, b, &bad_ld);
      r[0] = {calls, last_info, last_len};
      // Column-major, ldb 1 below m: position 11; then a bad layout.
      calls = 0;
      cf(102, bad_ld);
      r[1] = {calls, last_info, last_len};
      calls = 0;
      cf(7, ld);
      r[2] = {calls, last_info, last_len};
      std::fflush(stdout);
      ::testing::internal::GetCapturedStdout();
      const seen want[3] = {{1, 11, 6}, {1, 11, 7}, {1, 0, 7}};
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r[k].calls, want[k].calls) << (k ? c : f) << " call " << k;
        EXPECT_EQ(r[k].info, want[k].info) << (k ? c : f) << " call " << k;
        EXPECT_EQ(r[k].len, want[k].len) << (k ? c : f) << " call " << k;
      }
      EXPECT_EQ(last_name.rfind(std::string(1, char(p[0] - 32)) + (op[2] == 's' ? "TRSM" : "TRMM"), 0), 0u) << last_name;
    }
}

TEST(XerblaOverride, LibraryDefinesItWeak) {
  std::string lib;
  ASSERT_TRUE(tesmira_test::library_file(lib));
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
