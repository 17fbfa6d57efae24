// Message outlets and the small exported helpers.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/env.h"
#include "runtime/errors.h"

namespace {

std::string xerbla_line(const char* name, int info, std::size_t len) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  int rc = xerbla_(name, &info, len);
  std::fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  return out;
}

// The caller passes both fields already padded: the name to at least six characters, the position
// to at least two.
std::string line_for(const std::string& shown, const char* pos) {
  return " ** On entry to " + shown + " parameter number " + pos + " had an illegal value\n";
}

}  // namespace

TEST(Xerbla, WritesTheNameAndPosition) {
  // The rows below keep a pointer into this string, so it must outlive them unchanged.
  const std::string lapack_name = "DGETRF" + std::string(26, ' ');  // 32, no NUL
  struct row {
    const char* name;
    std::size_t len;
    int info;
    std::string shown;
    const char* pos;
  };
  // The name ends at len or at the first NUL, whichever comes first, and is then padded on the
  // left to six. "SROT\0GARBAGE" with length 12 stops after four characters and gains two blanks;
  // length 0 leaves six blanks.
  const row rows[] = {
      {"DGEMM ", 7, 1, "DGEMM ", " 1"},                // blank-padded, NUL-terminated
      {"DGEMM ", 6, 13, "DGEMM ", "13"},
      {"ABC", 3, 4, "   ABC", " 4"},                   // right-aligned in six
      {"DGEMMTX", 7, 10, "DGEMMTX", "10"},             // longer names are not cut
      {"DGEMMTXYZ", 7, 2, "DGEMMTX", " 2"},            // only len characters
      {lapack_name.data(), 32, 5, lapack_name, " 5"},
      {"SROT\0GARBAGE", 12, 3, "  SROT", " 3"},        // a NUL ends the name
      {"X", 0, 123, "      ", "123"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shown);
    EXPECT_EQ(xerbla_line(r.name, r.info, r.len), line_for(r.shown, r.pos));
  }
}

TEST(Xerbla, NeverReadsPastTheNameLimit) {
  // A name without a NUL right before an unreadable page, with a length far
  // beyond it (a C caller's garbage length): the output stops at the limit.
  const long page = sysconf(_SC_PAGESIZE);
  char* area = static_cast<char*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
  const std::size_t n = tesmira::xerbla_name_limit;
  // The last byte of the name is the last readable one, so reading one byte more faults. This
  // needs a limit of at most one page.
  char* name = area + page - n;
  std::memset(name, 'Q', n);
  // The low 32 bits of 1 << 40 are zero, so a length cut to 32 bits would print blanks. The next
  // length, the largest size_t, would turn into -1 if taken as signed.
  EXPECT_EQ(xerbla_line(name, 7, std::size_t(1) << 40), line_for(std::string(n, 'Q'), " 7"));
  EXPECT_EQ(xerbla_line(name, 7, std::size_t(-1)), line_for(std::string(n, 'Q'), " 7"));
  munmap(area, 2 * page);
}

TEST(CblasXerbla, WritesToStandardErrorAndEnds) {
  // This style runs the death test in a freshly started copy of the test program, which avoids
  // forking in the middle of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Position 0 drops the "Parameter" line and leaves just the formatted message. The anchors in
  // both patterns reject any other text on standard error.
  EXPECT_EXIT(cblas_xerbla(3, "cblas_dgemm", "ldc is %d\n", 2), ::testing::ExitedWithCode(255),
              "^Parameter 3 to routine cblas_dgemm was incorrect\nldc is 2\n$");
  EXPECT_EXIT(cblas_xerbla(0, "cblas_dgemm", "only this\n"), ::testing::ExitedWithCode(255),
              "^only this\n$");
}

TEST(Warning, ShownFromItsVerbosityUp) {
  const char* old = std::getenv("TESMIRA_VERBOSE");
  std::string saved = old ? old : "";
  struct row {
    const char* verbose;
    int level;
    bool shown;
  };
  // A message is shown when its level is at most the stored verbosity. Unset, "-4" and "abc" all
  // store 0, so level 0 still appears and level 1 does not.
  const row rows[] = {
      {nullptr, 0, true}, {nullptr, 1, false}, {"1", 1, true},  {"2", 1, true},
      {"1", 2, false},    {"2", 2, true},      {"-4", 1, false}, {"abc", 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.verbose ? r.verbose : "unset") + " level " +
                 std::to_string(r.level));
    if (r.verbose) setenv("TESMIRA_VERBOSE", r.verbose, 1);
    else unsetenv("TESMIRA_VERBOSE");
    // The warning goes by the stored verbosity, so each row must be read in before the call.
    tesmira_read_env();
    ::testing::internal::CaptureStderr();
    tesmira_warning(r.level, "a notice\nwithout its own newline");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              r.shown ? "a notice\nwithout its own newline" : "");
  }
  // By now old serves only as a null test; its text may be gone after the setenv calls, so saved
  // supplies the value.
  if (old) setenv("TESMIRA_VERBOSE", saved.c_str(), 1);
  else unsetenv("TESMIRA_VERBOSE");
  tesmira_read_env();
}

TEST(Helpers, Lsame) {
  struct row {
    char a, b;
    int same;
  };
  // Folding reaches beyond letters: '{' (0x7B) matches '[' (0x5B), 0x20 below it. '@' (0x40) and
  // '`' (0x60) are just as far apart yet differ, so simply ignoring that bit would fail.
  const row rows[] = {{'n', 'N', 1}, {'N', 'n', 1}, {'N', 'T', 0}, {'t', 't', 1},
                      {'{', '[', 1}, {'a', 'A', 1}, {'@', '`', 0}, {'z', 'Z', 1},
                      {'1', '1', 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(1, r.a) + std::string(1, r.b));
    EXPECT_EQ(lsame_(&r.a, &r.b), r.same);
  }
}

TEST(Helpers, Magnitudes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    double re, im;
    double expected;  // NaN: the result is NaN
  };
  const row rows[] = {
      {3, 4, 5},      {-4, 3, 5},       {0, -2, 2},  {-7, 0, 7}, {0, 0, 0},
      {nan, 1, nan},  {1, nan, nan},
      // An infinite part makes the magnitude infinite, whatever the other.
      {inf, inf, inf}, {-inf, 2, inf}, {inf, nan, inf}, {nan, -inf, inf},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.re) + "," + std::to_string(r.im));
    const double z[2] = {r.re, r.im};
    const float c[2] = {float(r.re), float(r.im)};
    // NaN never compares equal, not even to itself, so these rows need their own check.
    if (std::isnan(r.expected)) {
      EXPECT_TRUE(std::isnan(z_abs(z)));
      EXPECT_TRUE(std::isnan(c_abs(c)));
    } else {
      EXPECT_EQ(z_abs(z), r.expected);
      EXPECT_EQ(c_abs(c), float(r.expected));
    }
  }
  // Scaled: no overflow where the squares would overflow.
  const double big[2] = {1e300, 1e300};
  // Squaring 1e300 would give 1e600, far above the double maximum near 1.8e308. Dividing by the
  // larger part first leaves a ratio of 1 and the result 1e300 * sqrt(2).
  EXPECT_DOUBLE_EQ(z_abs(big), 1e300 * std::sqrt(2.0));
  const float bigf[2] = {2e38f, -1e38f};
  EXPECT_FLOAT_EQ(c_abs(bigf), 2.2360680e38f);
  // c_abs forms the square root and the product in double.
  const float f[2] = {1.0f, 3.0f};
  // The ratio of the smaller part to the larger is rounded to float before it is widened. The
  // exact comparison below depends on that rounding.
  float r = 1.0f / 3.0f;
  EXPECT_EQ(c_abs(f), float(3.0 * std::sqrt(1.0 + double(r) * double(r))));

  // These two add absolute values instead of taking the magnitude: 1.5 + 2.0 is 3.5, where the
  // magnitude would be 2.5. The values are exact in binary, so exact comparison holds.
  const float s1[2] = {-1.5f, 2.0f};
  const double d1[2] = {-1.5, -2.25};
  EXPECT_EQ(scabs1_(s1), 3.5f);
  EXPECT_EQ(dcabs1_(d1), 3.75);
}
