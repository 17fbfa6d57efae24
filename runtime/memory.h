// The buffer pool: large work buffers that entry points, drivers and the
// thread server's workers pack into, obtained once per pool slot and reused
// until shutdown (memory.cpp). Also the library's constructor and destructor
// and its fork handlers (memory_lifecycle.cpp).
#pragma once
#include <cstddef>

#include "include/tesmira_export.h"

namespace tesmira {

// Size of one pool buffer in bytes (128 MiB).
inline constexpr std::size_t pool_buffer_size = 134217728;
// Fixed slots and overflow slots of the pool.
inline constexpr int pool_fixed_slots = 50;
inline constexpr int pool_overflow_slots = 512;

// Allocation seam for tests: the system calls the pool obtains buffers with.
// Null members fall back to the real calls. Set only while no buffer is held.
struct pool_system {
  void* (*map)(std::size_t size);               // mmap-like; null on failure
  int (*unmap)(void* addr, std::size_t size);   // munmap-like; 0 on success
  void* (*alloc)(std::size_t size);             // malloc-like
  void (*release)(void* p);                     // free-like
};
void pool_set_system(const pool_system* sys);   // null restores the real calls

// Number of pool slots (fixed and overflow) currently held, for tests.
int pool_slots_in_use();

// Release of all buffers: every buffer back to the system, the pool empty.
// Run by blas_shutdown after the thread server has stopped.
void pool_release_all();

}  // namespace tesmira

// Takes a 128 MiB buffer from the pool; the argument is not used.
TESMIRA_API void* blas_memory_alloc(int procpos);
// Gives a buffer back to the pool.
TESMIRA_API void blas_memory_free(void* buffer);
// Stops the thread server, then returns every pool buffer to the system.
TESMIRA_API void blas_shutdown(void);
// Plain allocation of a buffer outside the pool, and its release.
TESMIRA_API void* blas_memory_alloc_nolock(int unused);
TESMIRA_API void blas_memory_free_nolock(void* buffer);

// Start-up and shutdown of the library (its constructor and destructor).
TESMIRA_API void kolvane_init(void);
TESMIRA_API void kolvane_quit(void);
// Registers the fork handlers; warns when that fails.
TESMIRA_API int tesmira_fork_handler(void);

// Exported for compatibility; the library neither reads nor writes it.
extern "C" TESMIRA_VISIBLE int hugetlb_allocated;
