// Thread count and processor count.
#pragma once
#include <sched.h>

#include "include/tesmira_export.h"

extern "C" {
// Threads (the caller included) the thread server is set up for; 0 until
// blas_get_cpu_number settles it.
extern TESMIRA_VISIBLE int blas_num_threads;
// Threads the next call may use; 0 until settled, lowered or raised later by
// pelk_set_num_threads. Read and written with relaxed atomic accesses
// (std::atomic_ref) where threads may race.
extern TESMIRA_VISIBLE int blas_cpu_number;
}

// Settles the thread count once: the first positive of TESMIRA_NUM_THREADS,
// TESMIRA_DEFAULT_NUM_THREADS, PELK_NUM_THREADS, OMP_NUM_THREADS and 16,
// capped by get_num_procs() and by 16; stored in blas_num_threads and
// blas_cpu_number. Later calls return blas_num_threads unchanged.
TESMIRA_API int blas_get_cpu_number(void);
// Processors the process may run on (at least 1): the configured count,
// lowered by the calling thread's affinity mask. Never grows.
TESMIRA_API int get_num_procs(void);
// The most threads a call may use for the processors the calling thread
// may run on now (its affinity mask, read again at most every few
// milliseconds): their count when the mask holds fewer processors than when
// the thread count was settled, else no limit (a large number). So a process
// narrowed to fewer processors after start-up (taskset, a container's CPU
// set) does not split its calls into parts that then wait for each other's
// processors, while a count set above the processors of an unchanged mask
// stands.
TESMIRA_API int usable_processors(void);

namespace tesmira {

// The most threads one call uses.
inline constexpr int thread_count_ceiling = 16;

// The thread count from the three stored environment counts and the number
// of usable processors.
int thread_count_from(int tesmira_env, int pelk_env, int omp_env, int procs);

// System seam of get_num_procs, for tests. Null members use the real calls.
struct proc_count_system {
  long (*configured)();                                   // sysconf-like
  int (*getaffinity)(std::size_t setsize, cpu_set_t* set); // 0 on success
  cpu_set_t* (*alloc_set)(int count);                      // CPU_ALLOC-like
};
void set_proc_count_system(const proc_count_system* sys);  // null: real calls
// Forgets the cached processor count and the settled thread count, for tests.
void reset_counts_for_tests();

}  // namespace tesmira
