/* Control functions of the Tesmira library: thread count, processor count,
   affinity, threads callback and configuration. */
#ifndef TESMIRA_H
#define TESMIRA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callback that runs the entries of a threaded job in place of the library's
   worker threads. It is called as callback(1, dispatch, n, size, entries, 0)
   and must call dispatch(i, (char*)entries + i * size) exactly once for every
   i in 0 .. n-1, on any threads, and return when all calls have returned. */
typedef int (*tesmira_dispatch_fn)(int index, void* entry);
typedef void (*tesmira_threads_callback)(int sync, tesmira_dispatch_fn dispatch,
                                         int n, int size, void* entries,
                                         int unused);

void tesmira_set_num_threads(int num_threads);
void tesmira_set_num_threads_(int* num_threads);
void pelk_set_num_threads(int num_threads);
int tesmira_set_num_threads_local(int num_threads);
int tesmira_get_num_threads(void);
int tesmira_get_num_threads_(void);
int tesmira_get_num_procs(void);
int tesmira_get_num_procs_(void);
int pelk_get_num_procs(void);
char* tesmira_get_config(void);
char* tesmira_get_corename(void);
int tesmira_get_parallel(void);
int tesmira_get_parallel_(void);

/* Threads are numbered 0 .. t-1 (t the current thread count): indices below
   t-1 are the library's worker threads, t-1 the calling thread. The set has
   the type cpu_set_t of <sched.h>. */
int tesmira_setaffinity(int thread_idx, size_t cpusetsize, void* cpu_set);
int tesmira_getaffinity(int thread_idx, size_t cpusetsize, void* cpu_set);

void tesmira_set_threads_callback_function(tesmira_threads_callback callback);

#ifdef __cplusplus
}
#endif

#endif
