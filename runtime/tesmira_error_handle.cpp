// The runtime's notices, filtered by the TESMIRA_VERBOSE level.
#include <cstdio>

#include "runtime/env.h"
#include "runtime/errors.h"

extern "C" void tesmira_warning(int level, const char* message) {
  if (message && tesmira_verbose() >= level) std::fputs(message, stderr);
}
