// The busy pass of the benchmark (--busy): threaded calls of one library
// while spinning processes take cores, against the same calls on one
// thread and on the free machine, in one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries.h"

namespace bench {

// Runs the pass for each of `libs` (builds of Tesmira: the library before
// a change beside the one after it) with `threads` threads: the routines
// whose names start with one of `routines` (all when empty), at `sizes` in
// place of their sweeps when given, each case `rounds` times with the
// libraries in turn; with `apart` the spinners run in a session of their
// own. 0 when every threaded result agreed with the one-thread result, 3
// when one did not, 2 when the pass cannot run.
int run_busy_pass(const std::vector<Library*>& libs, int threads, bool quick, int rounds,
                  bool apart, const std::vector<std::string>& routines,
                  const std::vector<int64_t>& sizes);

// What the program is doing, for the message should a library crash
// (bench_main.cpp).
void set_activity_text(const char* text);
// Waits (at most max_ms) until no thread of this process uses the CPU
// (bench_main.cpp).
void wait_until_quiet(int max_ms);

}  // namespace bench
