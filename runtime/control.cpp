// Control functions: thread count, processor count, configuration string.
#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "include/public/tesmira.h"
#include "runtime/counts.h"
#include "runtime/dynamic.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

extern "C" {
TESMIRA_VISIBLE int blas_omp_threads_local = 1;
}

namespace {
char tmp_config_str[256];
pthread_mutex_t config_lock = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

TESMIRA_API int tesmira_get_num_threads(void) {
  blas_get_cpu_number();
  return std::atomic_ref<int>(blas_cpu_number).load();
}

TESMIRA_API int tesmira_get_num_threads_(void) {
  return tesmira_get_num_threads();
}

TESMIRA_API void tesmira_set_num_threads_(int* num_threads) {
  tesmira_set_num_threads(*num_threads);
}

TESMIRA_API int tesmira_set_num_threads_local(int num_threads) {
  const int before = tesmira_get_num_threads();
  tesmira_set_num_threads(num_threads);
  std::atomic_ref<int>(blas_omp_threads_local).store(num_threads);
  return before;
}

TESMIRA_API int tesmira_get_num_procs(void) { return get_num_procs(); }
TESMIRA_API int tesmira_get_num_procs_(void) { return get_num_procs(); }

TESMIRA_API int pelk_get_num_procs(void) {
  return std::atomic_ref<int>(blas_cpu_number).load();
}

// The string is rebuilt on every call into one static buffer; a caller that
// keeps it past the next call copies it.
TESMIRA_API char* tesmira_get_config(void) {
  pthread_mutex_lock(&config_lock);
  std::snprintf(tmp_config_str, sizeof tmp_config_str,
                "Tesmira 0.3.28 DYNAMIC_ARCH NO_AFFINITY %s MAX_THREADS=%d",
                kolvane_corename(), tesmira::max_threads);
  pthread_mutex_unlock(&config_lock);
  return tmp_config_str;
}

namespace tesmira {
// In the child of a fork another thread of the parent may have held the
// lock; the child has only the forking thread.
void control_after_fork_child() { pthread_mutex_init(&config_lock, nullptr); }
}  // namespace tesmira

TESMIRA_API char* tesmira_get_corename(void) {
  return const_cast<char*>(kolvane_corename());
}

TESMIRA_API int tesmira_get_parallel(void) { return 1; }
TESMIRA_API int tesmira_get_parallel_(void) { return 1; }
