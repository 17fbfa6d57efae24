// The out-of-line parts of the entry-point frame: the fatal stops and the
// table look-up for calls that come before start-up.
// The guard test stops the process in release builds too: assert.h is
// read without NDEBUG for its __assert_fail.
#undef NDEBUG
#include <assert.h>

#include "interface/frame.h"

#include <unistd.h>

#include <cstdio>

namespace tesmira {

const target_table* table_at_first_use() {
  // The pool's first use selects the target and settles the thread count
  // under its own lock.
  blas_memory_free(take_pool_buffer(0, "the library's start-up"));
  return kolvane;
}

void work_buffer_unavailable(const char* routine) {
  std::printf("Tesmira : Program is Terminated. No work buffer could be "
              "obtained for %s.\n",
              routine);
  std::fflush(nullptr);
  _exit(1);
}

void pack_areas_unfit(const char* routine) {
  std::printf("Tesmira : Program is Terminated. The packing areas of %s do "
              "not fit one work buffer with the block sizes of this target.\n",
              routine);
  std::fflush(nullptr);
  _exit(1);
}

void stack_guard_damaged(const char* unit, const char* routine) {
  std::fflush(nullptr);
  __assert_fail("stack_check == 0x7fc01234", unit, __LINE__, routine);
}

}  // namespace tesmira
