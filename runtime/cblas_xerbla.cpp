// The C-interface reporter of bad arguments: it ends the process.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runtime/errors.h"

extern "C" void cblas_xerbla(int p, const char* routine, const char* format, ...) {
  if (p != 0)
    std::fprintf(stderr, "Parameter %d to routine %s was incorrect\n", p,
                 routine ? routine : "");
  if (format) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
  }
  std::exit(-1);
}
