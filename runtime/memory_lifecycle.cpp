// The library's start-up and shutdown (its constructor and destructor), and
// the fork handlers that stop the thread server and hold the server and
// pool locks across a fork.
#include <pthread.h>

#include <cstddef>

#include "runtime/counts.h"
#include "runtime/dynamic.h"
#include "runtime/env.h"
#include "runtime/errors.h"
#include "runtime/memory.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

using namespace tesmira;

TESMIRA_API void blas_shutdown(void) {
  blas_thread_shutdown_();
  pool_release_all();
}

// Fork: the prepare handler stops the workers and holds the server and pool
// locks across the fork, so that no other thread restarts workers or holds
// the pool lock at the moment of the fork; both sides release them after.
namespace {

void fork_prepare() {
  server_lock_acquire();
  server_shutdown_locked();
  pool_lock_for_fork();
}

void fork_parent() {
  pool_unlock_after_fork();
  server_lock_release();
}

void fork_child() {
  server_after_fork_child();
  pool_after_fork_child();
  control_after_fork_child();
  pool_unlock_after_fork();
  server_lock_release();
}

int kolvane_initialized = 0;

}  // namespace

TESMIRA_API int tesmira_fork_handler(void) {
  const int err = pthread_atfork(fork_prepare, fork_parent, fork_child);
  if (err != 0)
    tesmira_warning(0, "Tesmira Warning ... cannot install fork handler. You "
                       "may meet hang after fork.\n");
  return err;
}

TESMIRA_API void kolvane_init(void) {
  if (kolvane_initialized) return;
  tesmira_fork_handler();
  tesmira_read_env();
  kolvane_dynamic_init();
  if (blas_cpu_number == 0) blas_get_cpu_number();
  if (!blas_server_avail) blas_thread_init();
  kolvane_initialized = 1;
}

TESMIRA_API void kolvane_quit(void) {
  if (!kolvane_initialized) return;
  blas_shutdown();
  kolvane_dynamic_quit();
  kolvane_initialized = 0;
}

namespace {
__attribute__((constructor)) void library_load() { kolvane_init(); }
__attribute__((destructor)) void library_unload() { kolvane_quit(); }
}  // namespace
