// Stand-ins for the runtime services the thread server, pool and
// partitioners use (thread count, environment, target selection, notices),
// so that those units can be built alone with ThreadSanitizer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/counts.h"
#include "runtime/dynamic.h"
#include "runtime/env.h"
#include "runtime/errors.h"
#include "runtime/target_table.h"

namespace {
tesmira::target_table test_table;
bool selected = false;
// Both settings stay 0 until tesmira_read_env runs, and go back to 0 when it runs with the
// variable unset.
int timeout_env = 0;
int verbose_env = 0;
}  // namespace

extern "C" {
// Zero means not decided yet: blas_get_cpu_number reads the environment only while this is 0.
TESMIRA_VISIBLE int blas_num_threads = 0;
TESMIRA_VISIBLE int blas_cpu_number = 0;
TESMIRA_VISIBLE tesmira::target_table* kolvane = nullptr;
}

TESMIRA_API int get_num_procs(void) { return 16; }

TESMIRA_API int blas_get_cpu_number(void) {
  if (blas_num_threads != 0) return blas_num_threads;
  const char* v = std::getenv("TESMIRA_NUM_THREADS");
  int t = v ? std::atoi(v) : 0;
  // Out-of-range counts fall back to 8 instead of being clamped: 16 is kept, but 17, 0 and
  // non-numeric text all give 8.
  if (t <= 0 || t > 16) t = 8;
  blas_num_threads = blas_cpu_number = t;
  return t;
}

extern "C" void tesmira_read_env(void) {
  const char* v = std::getenv("TESMIRA_THREAD_TIMEOUT");
  timeout_env = v ? std::atoi(v) : 0;
  v = std::getenv("TESMIRA_VERBOSE");
  verbose_env = v ? std::atoi(v) : 0;
}
extern "C" int tesmira_thread_timeout(void) { return timeout_env; }
extern "C" int tesmira_verbose(void) { return verbose_env; }

TESMIRA_API void kolvane_dynamic_init(void) {
  if (selected) return;
  // Slots not set below stay zero, so callers can read these block sizes but have no kernel to
  // call through the table.
  std::memset(&test_table, 0, sizeof test_table);
  test_table.pack_a_offset = 0;
  test_table.pack_b_offset = 0;
  test_table.pack_align_mask = 0x3fff;
  test_table.sgemm_block_m = test_table.dgemm_block_m = 64;
  test_table.sgemm_block_k = test_table.dgemm_block_k = 64;
  test_table.cgemm_block_m = test_table.zgemm_block_m = 32;
  test_table.cgemm_block_k = test_table.zgemm_block_k = 32;
  test_table.dgemm_unroll_mn = 4;
  kolvane = &test_table;
  selected = true;
}
// Clearing the flag as well as the pointer lets the next kolvane_dynamic_init refill the table;
// otherwise it would return early and leave kolvane null.
TESMIRA_API void kolvane_dynamic_quit(void) {
  kolvane = nullptr;
  selected = false;
}
TESMIRA_API const char* kolvane_corename(void) {
  return kolvane ? "Haswell" : "Unknown";
}
TESMIRA_API void tesmira_warning(int level, const char* message) {
  // With verbosity 0, only messages of level 0 or lower are printed; no newline is added.
  if (verbose_env >= level) std::fputs(message, stderr);
}
