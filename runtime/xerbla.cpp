// The Fortran-style reporter of bad arguments.
#include <cstdio>
#include <cstring>

#include "runtime/errors.h"

extern "C" int __xerbla(const char* name, const int* info, std::size_t len) {
  // The caller's length is trusted only up to the limit, and a NUL ends the
  // name earlier: the name is never read past either.
  std::size_t limit = len < tesmira::xerbla_name_limit ? len : tesmira::xerbla_name_limit;
  int shown = name ? static_cast<int>(strnlen(name, limit)) : 0;
  std::printf(" ** On entry to %6.*s parameter number %2d had an illegal value\n",
              shown, name ? name : "", info ? *info : 0);
  return 0;
}

// Weak, so that an application's xerbla_ takes its place; the library's own
// callers reach it through the dynamic symbol.
extern "C" int xerbla_(const char* name, const int* info, std::size_t len)
    __attribute__((weak, alias("__xerbla")));
