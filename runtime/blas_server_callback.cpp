// The application's threads callback: when set, exec_blas hands every job of
// independent parts to it instead of the workers.
#include <atomic>

#include "runtime/thread_server.h"

extern "C" {
TESMIRA_VISIBLE tesmira::threads_callback_fn tesmira_threads_callback_ = nullptr;
}

TESMIRA_API void tesmira_set_threads_callback_function(
    tesmira::threads_callback_fn callback) {
  std::atomic_ref<tesmira::threads_callback_fn>(tesmira_threads_callback_)
      .store(callback, std::memory_order_release);
}
