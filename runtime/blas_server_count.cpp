// The thread count of the server: raising it starts the missing workers
// and takes their buffers; lowering it only lowers the count jobs use.
#include <pthread.h>

#include <atomic>

#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

using namespace tesmira;
using namespace tesmira::server;

TESMIRA_API void pelk_set_num_threads(int num_threads) {
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  int n = num_threads;
  if (n < 1) n = num_threads_ref().load();
  if (n > max_threads) n = max_threads;
  pthread_mutex_lock(&server_lock);
  for (int i = 0; i < n; ++i) take_buffer(i);
  const int have = num_threads_ref().load();
  if (n > have) {
    if (avail_ref().load(std::memory_order_acquire)) {
      for (int w = have - 1 < 0 ? 0 : have - 1; w <= n - 2; ++w)
        if (!thread_created[w]) start_worker(w, false);
      if (live_slots.load() < n - 1)
        live_slots.store(n - 1, std::memory_order_release);
    }
    num_threads_ref().store(n);
  }
  pthread_mutex_unlock(&server_lock);
  cpu_number_ref().store(n);
}

TESMIRA_API void tesmira_set_num_threads(int num_threads) {
  pelk_set_num_threads(num_threads);
}
