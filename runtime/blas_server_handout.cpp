// The hand-out of job entries to idle workers, the claims of coupled jobs,
// the waits for their completion, and the exported ways of running a job.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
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

// The worker an entry was handed to (-1: none). Written by the submitter
// only; the workers of a chunk job read it to wake each other's.
void set_worker(queue_entry* e, std::int64_t w) {
  std::atomic_ref<std::int64_t>(e->worker).store(w, std::memory_order_relaxed);
}

// Places `e` on an idle worker other than the calling one and not left out
// (its core wanted elsewhere); false when none. The workers are looked at
// from *from on, which then moves past the one taken (to the end when none
// is): the entries of one hand-out go on in the list rather than each
// reading again the words of the workers the ones before them took, each
// a cache line another core has just written (14 entries read 105 of them
// before the last was placed).
bool place(queue_entry* e, int* from) {
  const int n = live_slots.load(std::memory_order_acquire);
  const unsigned long long now = __rdtsc();
  for (int w = *from; w < n; ++w) {
    if (w == tls_worker) continue;
    thread_slot& s = thread_status[w];
    if (s.queue_word.load(std::memory_order_relaxed) != q_idle || left_out(s, now)) continue;
    set_worker(e, w);
    std::uintptr_t idle = q_idle;
    if (s.queue_word.compare_exchange_strong(
            idle, reinterpret_cast<std::uintptr_t>(e),
            std::memory_order_acq_rel)) {
      *from = w + 1;
      return true;
    }
  }
  *from = n;
  set_worker(e, -1);
  return false;
}

}  // namespace

int workers_free_now(int* left_out_now) {
  const int n = live_slots.load(std::memory_order_acquire);
  const unsigned long long now = __rdtsc();
  int free = 0, out = 0;
  for (int w = 0; w < n; ++w) {
    if (w == tls_worker) continue;
    if (left_out(thread_status[w], now)) ++out;
    else if (thread_status[w].queue_word.load(std::memory_order_relaxed) == q_idle) ++free;
  }
  if (left_out_now != nullptr) *left_out_now = out;
  return free;
}

namespace {

// Takes back an entry handed to a worker that has not started it; true when
// the entry is now the caller's to run. A worker takes an entry only by the
// same exchange on its word, so exactly one of them runs it.
bool take_back(queue_entry* e) {
  if (e->worker < 0) return !is_done(e);
  std::uintptr_t mine = reinterpret_cast<std::uintptr_t>(e);
  if (!thread_status[e->worker].queue_word.compare_exchange_strong(
          mine, q_idle, std::memory_order_acq_rel))
    return false;
  set_worker(e, -1);
  return true;
}

// Waits for an entry a worker has started: spins a while (the part is
// normally about to end; less long on an oversubscribed machine, see
// spin_budget), then sleeps until the worker marks the entry done, so that
// a waiter never keeps a slowed-down worker from a core and never hands its
// own core to another program for a time slice.
void wait_done(queue_entry* e) {
  auto flag = done_flag(e);
  spin_budget budget;
  for (;;) {
    std::uint32_t v = flag.load(std::memory_order_acquire);
    if (v == entry_done) return;
    if (!budget.spent()) {
      pause8();
      continue;
    }
    if (v == entry_waited ||
        flag.compare_exchange_strong(v, entry_waited, std::memory_order_acq_rel))
      word_sleep(done_word(e), entry_waited);
  }
}

// The threads callback takes consecutive entries: copies of the `count`
// entries left, in a frame of their own that the common path never enters.
__attribute__((noinline)) void run_through_callback(threads_callback_fn cb, queue_entry** left,
                                                    int count) {
  queue_entry copies[max_threads];
  for (int i = 0; i < count; ++i) {
    copies[i] = *left[i];
    copies[i].next = i + 1 < count ? &copies[i + 1] : nullptr;
  }
  cb(1, exec_threads, count, int(sizeof(queue_entry)), copies, 0);
  for (int i = 0; i < count; ++i) mark_done(left[i]);
}

// Runs the entries of the chain that no worker has taken on the calling
// thread (through the threads callback when one is installed), then waits
// for the ones workers have started. Parts of a coupled job run at the same
// time: without `take_back_unstarted` only the entries that found no worker
// run here, and the others are waited for.
void finish_entries(std::int64_t n, queue_entry* queue, bool take_back_unstarted,
                    bool run_taken = true) {
  void* temp = nullptr;
  // First every entry no worker has started (up to a job's worth; any
  // further ones are taken in the pass below).
  queue_entry* left[max_threads];
  int count = 0;
  queue_entry* e = queue;
  for (std::int64_t i = 0; i < n && e != nullptr && count < max_threads; ++i, e = e->next)
    if (!is_done(e) &&
        (take_back_unstarted ? take_back(e) : e->worker < 0))
      left[count++] = e;
  threads_callback_fn cb =
      std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire);
  if (!run_taken) {
    for (int i = 0; i < count; ++i) mark_done(left[i]);
  } else if (cb != nullptr && count > 0 && take_back_unstarted) {
    run_through_callback(cb, left, count);
  } else {
    for (int i = 0; i < count; ++i) run_inline(left[i], &temp);
  }
  e = queue;
  for (std::int64_t i = 0; i < n && e != nullptr; ++i) {
    queue_entry* next = e->next;  // read before the part can end
    if (!is_done(e)) {
      if (take_back_unstarted ? take_back(e) : e->worker < 0) {
        if (run_taken) run_inline(e, &temp);
        else mark_done(e);
      } else {
        wait_done(e);
      }
    }
    e = next;
  }
  if (temp != nullptr) blas_memory_free(temp);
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
  // With a threads callback installed the entries wait for
  // exec_blas_async_wait, which hands them to the callback.
  const bool to_callback =
      std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire) != nullptr;
  std::int64_t index = first_index;
  int from = 0;
  for (queue_entry* e = queue; e != nullptr; e = e->next) {
    e->part_index = index++;
    done_flag(e).store(entry_pending, std::memory_order_relaxed);
    if (to_callback) e->worker = -1;
    else place(e, &from);
  }
  for (queue_entry* e = queue; e != nullptr; e = e->next)
    if (e->worker >= 0) wake_for(int(e->worker), reinterpret_cast<std::uintptr_t>(e));
  return 0;
}

TESMIRA_API int exec_blas_async_wait(std::int64_t n, queue_entry* queue) {
  finish_entries(n, queue, true);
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
  if (rest != nullptr) {
    exec_blas_async_wait(n - 1, rest);
    look_at_own_core();
  }
  return 0;
}

namespace tesmira {
namespace {

// Wakes the sleeping workers of the next `count` entries of a chunk job
// that no one has woken yet.
constexpr std::int64_t wakes_per_start = 2;
void wake_entries(chunk_job* job, std::int64_t count) {
  for (std::int64_t k = 0; k < count; ++k) {
    std::int64_t i = job->next_wake.load(std::memory_order_relaxed);
    do {
      if (i >= job->entry_count.load(std::memory_order_acquire)) return;
    } while (!job->next_wake.compare_exchange_weak(i, i + 1, std::memory_order_relaxed));
    queue_entry* e = &job->entries[i];
    const std::int64_t w = std::atomic_ref<std::int64_t>(e->worker).load(std::memory_order_relaxed);
    if (w >= 0) wake_for(int(w), reinterpret_cast<std::uintptr_t>(e));
  }
}

void claim_chunks(chunk_job* job, void* pack_a, void* pack_b) {
  for (;;) {
    const std::int64_t i = job->next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job->count) {
      job = job->then.load(std::memory_order_acquire);
      if (job == nullptr) return;
      continue;
    }
    if (tls_worker >= 0)
      if (chunk_start_hook_fn hook = chunk_start_hook.load(std::memory_order_acquire))
        hook(tls_worker, job, i);
    job->run(job, i, pack_a, pack_b);
    job->finished.fetch_add(1, std::memory_order_release);
  }
}

int chunk_entry(driver_args* args, index_range*, index_range*, void* pack_a,
                void* pack_b, std::int64_t) {
  chunk_job* job = reinterpret_cast<chunk_job*>(args);
  wake_entries(job, wakes_per_start);
  claim_chunks(job, pack_a, pack_b);
  return 0;
}

}  // namespace

void word_sleep(std::uint32_t* word, std::uint32_t value) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void word_wake(std::uint32_t* word) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void chunk_job_start(chunk_job* job, int mode, int helpers, queue_entry* queue) {
  if (helpers <= 0) return;
  for (int i = 0; i < helpers; ++i) {
    std::memset(static_cast<void*>(&queue[i]), 0, sizeof(queue_entry));
    queue[i].work_fn = reinterpret_cast<void*>(&chunk_entry);
    queue[i].args = reinterpret_cast<driver_args*>(job);
    queue[i].mode = mode & (mode_prec_mask | mode_complex);
    queue[i].next = i + 1 < helpers ? &queue[i + 1] : nullptr;
  }
  note_openmp_region();
  if (std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire) != nullptr) {
    job->entry_count.store(0, std::memory_order_relaxed);
    exec_blas_async(1, queue);  // the entries wait for the callback
    return;
  }
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  job->entries = queue;
  job->entry_count.store(0, std::memory_order_relaxed);
  job->next_wake.store(0, std::memory_order_relaxed);
  for (int i = 0; i < helpers; ++i) {
    queue[i].part_index = 1 + i;
    done_flag(&queue[i]).store(entry_pending, std::memory_order_relaxed);
  }
  // Every entry's worker is known before any worker that starts looks for
  // entries to wake.
  int from = 0;
  for (int i = 0; i < helpers; ++i) place(&queue[i], &from);
  job->entry_count.store(helpers, std::memory_order_release);
  wake_entries(job, wakes_per_start);
}

void chunk_job_finish(chunk_job* job, int helpers, queue_entry* queue,
                      void* pack_a, void* pack_b) {
  const bool to_callback =
      std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire) != nullptr;
  if (helpers > 0 && to_callback) finish_entries(helpers, queue, true);
  claim_chunks(job, pack_a, pack_b);
  if (helpers > 0 && !to_callback) {
    finish_entries(helpers, queue, true, false);
    look_at_own_core();
  }
}

}  // namespace tesmira

TESMIRA_API int blas_thread_claim(int wanted, worker_claim* claim) {
  if (!avail_ref().load(std::memory_order_acquire)) blas_thread_init();
  claim->count = 1;
  if (wanted > max_threads) wanted = max_threads;
  const int n = live_slots.load(std::memory_order_acquire);
  const unsigned long long now = __rdtsc();
  for (int w = 0; w < n && claim->count < wanted; ++w) {
    if (w == tls_worker) continue;
    thread_slot& s = thread_status[w];
    if (s.queue_word.load(std::memory_order_relaxed) != q_idle || left_out(s, now)) continue;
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

namespace tesmira {
namespace {

// The hand-out to claimed workers. With `to_callback` the claim is given
// back and the entries wait for exec_blas_async_wait, which hands them to
// the threads callback.
void hand_out_claimed(worker_claim* claim, std::int64_t first_index,
                      queue_entry* queue, bool to_callback) {
  int used = 0, from = 0;
  std::int64_t index = first_index;
  if (to_callback) blas_thread_release(claim);
  for (queue_entry* e = queue; e != nullptr; e = e->next) {
    e->part_index = index++;
    done_flag(e).store(entry_pending, std::memory_order_relaxed);
    if (to_callback) {
      e->worker = -1;
    } else if (used < claim->count - 1) {
      const int w = claim->workers[used++];
      e->worker = w;
      thread_status[w].queue_word.store(reinterpret_cast<std::uintptr_t>(e),
                                        std::memory_order_release);
    } else if (!place(e, &from)) {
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
}

}  // namespace
}  // namespace tesmira

TESMIRA_API int exec_blas_async_claimed(worker_claim* claim,
                                        std::int64_t first_index,
                                        queue_entry* queue) {
  hand_out_claimed(claim, first_index, queue,
                   std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
                           .load(std::memory_order_acquire) != nullptr);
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
  // Parts that wait on each other: never through the threads callback,
  // which need not run them at the same time.
  if (rest != nullptr) hand_out_claimed(claim, 1, rest, false);
  else blas_thread_release(claim);
  run_entry_here(queue, 0);
  if (rest != nullptr) {
    finish_entries(n - 1, rest, false);
    look_at_own_core();
  }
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
