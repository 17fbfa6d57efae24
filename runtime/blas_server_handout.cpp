// The hand-out of job entries to idle workers, the claims of coupled jobs,
// the waits for their completion, and the exported ways of running a job.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/errors.h"
#include "runtime/memory.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

extern "C" {
// Present when the application links an OpenMP runtime.
int omp_in_parallel(void) __attribute__((weak));
}

namespace tesmira {
namespace {

using namespace server;

// Wakes worker w if it sleeps while `entry` waits in its queue word.
void wake_for(int w, std::uintptr_t entry) {
  thread_slot& s = thread_status[w];
  if (s.queue_word.load(std::memory_order_acquire) != entry) return;
  pthread_mutex_lock(&s.mutex);
  if (s.sleep_state == sleep_asleep) {
    s.sleep_state = sleep_awake;
    pthread_cond_signal(&s.cond);
  }
  pthread_mutex_unlock(&s.mutex);
}

// Places `e` on an idle worker other than the calling one; false when none.
bool place(queue_entry* e) {
  const int n = live_slots.load(std::memory_order_acquire);
  for (int w = 0; w < n; ++w) {
    if (w == tls_worker) continue;
    thread_slot& s = thread_status[w];
    if (s.queue_word.load(std::memory_order_relaxed) != q_idle) continue;
    e->worker = w;
    std::uintptr_t idle = q_idle;
    if (s.queue_word.compare_exchange_strong(
            idle, reinterpret_cast<std::uintptr_t>(e),
            std::memory_order_acq_rel))
      return true;
  }
  e->worker = -1;
  return false;
}

void wait_done(queue_entry* e) {
  auto flag = done_flag(e);
  unsigned spins = 0;
  while (flag.load(std::memory_order_acquire) == 0) {
    pause8();
    if (++spins > 4096) {
      spins = 0;
      sched_yield();
    }
  }
}

// A threaded job started inside an OpenMP parallel region: said once per
// process, with what the user can do about it.
void note_openmp_region() {
  static std::atomic<bool> said{false};
  if (!omp_in_parallel || omp_in_parallel() <= 0) return;
  if (said.load(std::memory_order_relaxed) || said.exchange(true)) return;
  tesmira_warning(0,
                  "Tesmira Warning : a threaded call was made inside an OpenMP "
                  "parallel region; it completes, but the library's threads "
                  "then compete with OpenMP's for the processors. Set "
                  "TESMIRA_NUM_THREADS=1 or call tesmira_set_num_threads(1) "
                  "to run the library's calls on the calling thread.\n");
}

}  // namespace
}  // namespace tesmira

using namespace tesmira;
using namespace tesmira::server;

TESMIRA_API int exec_blas_async(std::int64_t first_index, queue_entry* queue) {
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  std::int64_t index = first_index;
  for (queue_entry* e = queue; e != nullptr; e = e->next) {
    e->part_index = index++;
    done_flag(e).store(0, std::memory_order_relaxed);
    place(e);
  }
  for (queue_entry* e = queue; e != nullptr; e = e->next)
    if (e->worker >= 0) wake_for(int(e->worker), reinterpret_cast<std::uintptr_t>(e));
  return 0;
}

TESMIRA_API int exec_blas_async_wait(std::int64_t n, queue_entry* queue) {
  void* temp = nullptr;
  // Entries that found no worker run here first; then wait for the others.
  queue_entry* e = queue;
  for (std::int64_t i = 0; i < n && e != nullptr; ++i, e = e->next)
    if (e->worker < 0 && done_flag(e).load(std::memory_order_acquire) == 0)
      run_inline(e, &temp);
  e = queue;
  for (std::int64_t i = 0; i < n && e != nullptr; ++i) {
    queue_entry* next = e->next;  // read before the part can end
    wait_done(e);
    e = next;
  }
  if (temp != nullptr) blas_memory_free(temp);
  return 0;
}

TESMIRA_API int exec_blas(std::int64_t n, queue_entry* queue) {
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  if (n <= 0 || queue == nullptr) return 0;
  threads_callback_fn cb =
      std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire);
  if (cb != nullptr) {
    for (std::int64_t i = 0; i < n; ++i) queue[i].part_index = i;
    cb(1, exec_threads, static_cast<int>(n), int(sizeof(queue_entry)), queue,
       0);
    return 0;
  }
  queue_entry* rest = n > 1 ? queue->next : nullptr;
  if (rest != nullptr) {
    note_openmp_region();
    exec_blas_async(1, rest);
  }
  run_entry_here(queue, 0);
  if (rest != nullptr) exec_blas_async_wait(n - 1, rest);
  return 0;
}

TESMIRA_API int blas_thread_claim(int wanted, worker_claim* claim) {
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  claim->count = 1;
  if (wanted > max_threads) wanted = max_threads;
  const int n = live_slots.load(std::memory_order_acquire);
  for (int w = 0; w < n && claim->count < wanted; ++w) {
    if (w == tls_worker) continue;
    thread_slot& s = thread_status[w];
    if (s.queue_word.load(std::memory_order_relaxed) != q_idle) continue;
    std::uintptr_t idle = q_idle;
    if (s.queue_word.compare_exchange_strong(idle, q_claimed,
                                             std::memory_order_acq_rel))
      claim->workers[claim->count++ - 1] = w;
  }
  return claim->count;
}

TESMIRA_API void blas_thread_release(worker_claim* claim) {
  for (int i = 0; i < claim->count - 1; ++i)
    thread_status[claim->workers[i]].queue_word.store(
        q_idle, std::memory_order_release);
  claim->count = 1;
}

TESMIRA_API int exec_blas_async_claimed(worker_claim* claim,
                                        std::int64_t first_index,
                                        queue_entry* queue) {
  int used = 0;
  std::int64_t index = first_index;
  for (queue_entry* e = queue; e != nullptr; e = e->next) {
    e->part_index = index++;
    done_flag(e).store(0, std::memory_order_relaxed);
    if (used < claim->count - 1) {
      const int w = claim->workers[used++];
      e->worker = w;
      thread_status[w].queue_word.store(reinterpret_cast<std::uintptr_t>(e),
                                        std::memory_order_release);
    } else if (!place(e)) {
      // More entries than the claim holds: a caller error. The entry is run
      // by the waiter as an independent part.
      e->worker = -1;
    }
  }
  for (int i = used; i < claim->count - 1; ++i)
    thread_status[claim->workers[i]].queue_word.store(
        q_idle, std::memory_order_release);
  claim->count = 1;
  for (queue_entry* e = queue; e != nullptr; e = e->next)
    if (e->worker >= 0) wake_for(int(e->worker), reinterpret_cast<std::uintptr_t>(e));
  return 0;
}

TESMIRA_API int exec_blas_claimed(worker_claim* claim, std::int64_t n,
                                  queue_entry* queue) {
  if (n <= 0 || queue == nullptr) {
    blas_thread_release(claim);
    return 0;
  }
  queue_entry* rest = n > 1 ? queue->next : nullptr;
  // Hand out exactly n - 1 entries: cut the chain there for the hand-out.
  queue_entry* last = queue;
  for (std::int64_t i = 1; i < n && last->next != nullptr; ++i) last = last->next;
  queue_entry* after = last->next;
  last->next = nullptr;
  if (rest != nullptr) exec_blas_async_claimed(claim, 1, rest);
  else blas_thread_release(claim);
  run_entry_here(queue, 0);
  if (rest != nullptr) exec_blas_async_wait(n - 1, rest);
  last->next = after;
  return 0;
}

TESMIRA_API int kolvane_pthread(int n, void* routine, void* arg, int stride) {
  if (n <= 0) return 0;
  if (cpu_number_ref().load() == 0) blas_get_cpu_number();
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  // Jobs of at most 16 parts; more parts run as further jobs.
  for (int first = 0; first < n; first += max_threads) {
    const int count = n - first < max_threads ? n - first : max_threads;
    queue_entry q[max_threads];
    for (int i = 0; i < count; ++i) {
      char* p = static_cast<char*>(arg) +
                static_cast<std::int64_t>(first + i) * stride;
      std::memset(&q[i], 0, sizeof(queue_entry));
      q[i].work_fn = routine;
      q[i].args = reinterpret_cast<driver_args*>(p);
      q[i].pack_a = p;
      q[i].pack_b = p;
      q[i].mode = mode_thread_call;
      q[i].next = i + 1 < count ? &q[i + 1] : nullptr;
    }
    exec_blas(count, q);
  }
  return 0;
}
