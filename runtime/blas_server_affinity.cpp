// Processor affinity of the threads of the server.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "runtime/counts.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

namespace {

using namespace tesmira;
using namespace tesmira::server;

// Affinity of thread `idx` of the server: below t - 1 a worker, t - 1 the
// calling thread. A worker that does not run gives ESRCH.
int affinity(int idx, std::size_t size, void* cpus, bool write) {
  cpu_set_t* set = static_cast<cpu_set_t*>(cpus);
  blas_get_cpu_number();
  const int t = cpu_number_ref().load();
  if (idx < 0 || idx >= t) {
    errno = EINVAL;
    return -1;
  }
  if (idx == t - 1)
    return write ? pthread_setaffinity_np(pthread_self(), size, set)
                 : pthread_getaffinity_np(pthread_self(), size, set);
  pthread_mutex_lock(&server_lock);
  int r = ESRCH;
  if (avail_ref().load() && idx < max_workers && thread_created[idx])
    r = write ? pthread_setaffinity_np(blas_threads[idx], size, set)
              : pthread_getaffinity_np(blas_threads[idx], size, set);
  pthread_mutex_unlock(&server_lock);
  return r;
}

}  // namespace

TESMIRA_API int tesmira_setaffinity(int thread_idx, std::size_t cpusetsize,
                                    void* cpu_set) {
  return affinity(thread_idx, cpusetsize, cpu_set, true);
}

TESMIRA_API int tesmira_getaffinity(int thread_idx, std::size_t cpusetsize,
                                    void* cpu_set) {
  return affinity(thread_idx, cpusetsize, cpu_set, false);
}
