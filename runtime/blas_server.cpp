// The thread server: worker threads, hand-out of job entries, waiting,
// start-up, shutdown, thread count and affinity.
//
// Each worker polls the queue word of its own status slot, spinning for a
// budget of time-stamp ticks and then sleeping on the slot's condition
// variable. A queue word holds one of the small states below or the address
// of an entry handed to the worker. Entries are only ever placed on a worker
// whose word is idle, by compare-and-swap, so a hand-out never waits for a
// busy worker: an independent entry that finds no idle worker runs on the
// submitting thread. Coupled jobs claim their workers first (claim never
// waits either) and so always have every part running at once.
//
// Completion is tracked per entry (a flag in the entry's reserved area), so a
// waiter never confuses its part with a later part the same worker took.
// The exit request is a flag of its own: a worker leaves only after turning
// its idle word into "gone", so no entry is ever left on a departed worker.
#include "runtime/thread_server.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <x86intrin.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/counts.h"
#include "runtime/env.h"
#include "runtime/memory.h"
#include "runtime/server_internal.h"
#include "runtime/target_table.h"

extern "C" {
TESMIRA_VISIBLE int blas_server_avail = 0;
// Present when the application links an OpenMP runtime.
int omp_in_parallel(void) __attribute__((weak));
}

namespace tesmira {
namespace {

// States of a queue word; any larger value is the address of an entry.
constexpr std::uintptr_t q_idle = 0;
constexpr std::uintptr_t q_running = 1;
constexpr std::uintptr_t q_claimed = 2;  // reserved for a coupled job
constexpr std::uintptr_t q_gone = 3;     // no thread behind this slot

constexpr int sleep_awake = 4;
constexpr int sleep_asleep = 2;

struct alignas(128) thread_slot {
  std::atomic<std::uintptr_t> queue_word;
  std::atomic<bool> exit_request;
  int sleep_state;  // guarded by mutex
  pthread_mutex_t mutex;
  pthread_cond_t cond;
};
static_assert(sizeof(thread_slot) % 128 == 0, "one slot per 128-byte block");

thread_slot thread_status[max_threads];
pthread_t blas_threads[max_threads];
bool thread_created[max_threads];           // under server_lock
std::atomic<void*> blas_thread_buffer[max_threads];
pthread_mutex_t server_lock = PTHREAD_MUTEX_INITIALIZER;
// Slots 0 .. live_slots - 1 are scanned by hand-outs.
std::atomic<int> live_slots{0};
std::atomic<unsigned> thread_timeout{1u << 28};
std::atomic<bool> slots_prepared{false};

thread_local int tls_worker = -1;

int (*create_thread_fn)(pthread_t*, void* (*)(void*), void*) = nullptr;

inline std::atomic_ref<int> avail_ref() {
  return std::atomic_ref<int>(blas_server_avail);
}
inline std::atomic_ref<int> cpu_number_ref() {
  return std::atomic_ref<int>(blas_cpu_number);
}
inline std::atomic_ref<int> num_threads_ref() {
  return std::atomic_ref<int>(blas_num_threads);
}

inline void pause8() {
  for (int i = 0; i < 8; ++i) _mm_pause();
}
inline unsigned tsc32() { return static_cast<unsigned>(__rdtsc()); }

// The entry's completion flag, kept in its reserved area.
inline std::atomic_ref<std::int64_t> done_flag(queue_entry* e) {
  return std::atomic_ref<std::int64_t>(
      *reinterpret_cast<std::int64_t*>(e->reserved_sync));
}

void prepare_slots() {
  if (slots_prepared.load(std::memory_order_acquire)) return;
  for (int i = 0; i < max_threads; ++i) {
    thread_status[i].queue_word.store(q_gone, std::memory_order_relaxed);
    thread_status[i].exit_request.store(false, std::memory_order_relaxed);
    thread_status[i].sleep_state = sleep_awake;
    pthread_mutex_init(&thread_status[i].mutex, nullptr);
    pthread_cond_init(&thread_status[i].cond, nullptr);
  }
  slots_prepared.store(true, std::memory_order_release);
}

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

// The unpacked call of a legacy-form work routine.
template <class T>
using legacy_real_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T,
                               void*, std::int64_t, void*, std::int64_t, void*,
                               std::int64_t, void*);
template <class T>
using legacy_cplx_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T, T,
                               void*, std::int64_t, void*, std::int64_t, void*,
                               std::int64_t, void*);

template <class T>
void legacy_call(void* fn, int mode, driver_args* a, void* buffer) {
  const T* alpha = static_cast<const T*>(a->alpha);
  if (mode & mode_complex) {
    reinterpret_cast<legacy_cplx_fn<T>>(fn)(a->m, a->n, a->k, alpha[0],
                                            alpha[1], a->a, a->lda, a->b,
                                            a->ldb, a->c, a->ldc, buffer);
  } else {
    reinterpret_cast<legacy_real_fn<T>>(fn)(a->m, a->n, a->k, alpha[0], a->a,
                                            a->lda, a->b, a->ldb, a->c, a->ldc,
                                            buffer);
  }
}

}  // namespace

void legacy_exec(void* fn, int mode, driver_args* args, void* buffer) {
  switch (mode & mode_prec_mask) {
    case mode_single: legacy_call<float>(fn, mode, args, buffer); break;
    case mode_double: legacy_call<double>(fn, mode, args, buffer); break;
    default: break;  // no legacy work of other precisions exists
  }
}

void call_work(queue_entry* e, void* pack_a, void* pack_b,
               std::int64_t part_index) {
  const int mode = e->mode;
  if (mode & mode_legacy) {
    legacy_exec(e->work_fn, mode, e->args, pack_b);
  } else if (mode & mode_thread_call) {
    reinterpret_cast<int (*)(void*)>(e->work_fn)(e->args);
  } else {
    reinterpret_cast<driver_fn>(e->work_fn)(
        e->args, e->range_m, e->range_n, pack_a, pack_b, part_index);
  }
}

void substitute_packs(queue_entry* e, void* buffer, void** pack_a,
                      void** pack_b) {
  const target_table* t = kolvane;
  char* pa = static_cast<char*>(e->pack_a);
  if (pa == nullptr && buffer != nullptr)
    pa = static_cast<char*>(buffer) + (t ? t->pack_a_offset : 0);
  char* pb = static_cast<char*>(e->pack_b);
  if (pb == nullptr && pa != nullptr && t != nullptr) {
    const int mode = e->mode;
    const bool cplx = (mode & mode_complex) != 0;
    std::int64_t pq = -1, elem = 0;
    switch (mode & mode_prec_mask) {
      case mode_single:
        pq = cplx ? std::int64_t(t->cgemm_block_m) * t->cgemm_block_k * 2
                  : std::int64_t(t->sgemm_block_m) * t->sgemm_block_k;
        elem = 4;
        break;
      case mode_double:
        pq = cplx ? std::int64_t(t->zgemm_block_m) * t->zgemm_block_k * 2
                  : std::int64_t(t->dgemm_block_m) * t->dgemm_block_k;
        elem = 8;
        break;
      default: break;
    }
    if (pq >= 0) {
      const std::int64_t mask = t->pack_align_mask;
      pb = pa + ((pq * elem + mask) & ~mask) + t->pack_b_offset;
      e->pack_b = pb;
    }
  }
  *pack_a = pa;
  *pack_b = pb;
}

namespace {

// Runs an entry on worker w with the worker's own buffer.
void run_on_worker(int w, queue_entry* e) {
  void* buffer = nullptr;
  if (e->pack_a == nullptr || e->pack_b == nullptr) {
    buffer = blas_thread_buffer[w].load(std::memory_order_acquire);
    if (buffer == nullptr) {
      // A worker above the count the buffers were taken for; a raise of the
      // count may be placing one at the same moment.
      void* mine = blas_memory_alloc(2);
      void* expected = nullptr;
      if (blas_thread_buffer[w].compare_exchange_strong(expected, mine)) {
        buffer = mine;
      } else {
        blas_memory_free(mine);
        buffer = expected;
      }
    }
  }
  void *pa, *pb;
  substitute_packs(e, buffer, &pa, &pb);
  call_work(e, pa, pb, e->part_index);
}

// Runs an entry on the submitting thread: entries with null packing areas get
// a pool buffer of their own (the thread's areas may be in use by the part
// that submitted this job).
void run_inline(queue_entry* e, void** temp) {
  void* buffer = nullptr;
  if (e->pack_a == nullptr || e->pack_b == nullptr) {
    if (*temp == nullptr) *temp = blas_memory_alloc(2);
    buffer = *temp;
  }
  void *pa, *pb;
  substitute_packs(e, buffer, &pa, &pb);
  call_work(e, pa, pb, e->part_index);
  done_flag(e).store(1, std::memory_order_release);
}

void* blas_thread_server(void* arg) {
  const int w = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
  tls_worker = w;
  thread_slot& s = thread_status[w];
  for (;;) {
    unsigned start = tsc32();
    for (;;) {
      std::uintptr_t q = s.queue_word.load(std::memory_order_acquire);
      if (q > q_gone) {
        queue_entry* e = reinterpret_cast<queue_entry*>(q);
        s.queue_word.store(q_running, std::memory_order_relaxed);
        run_on_worker(w, e);
        // Idle first, so the next hand-out finds this worker at once; the
        // entry may vanish as soon as it is marked done.
        s.queue_word.store(q_idle, std::memory_order_release);
        done_flag(e).store(1, std::memory_order_release);
        start = tsc32();
        continue;
      }
      if (s.exit_request.load(std::memory_order_acquire)) {
        std::uintptr_t idle = q_idle;
        if (q == q_idle &&
            s.queue_word.compare_exchange_strong(idle, q_gone,
                                                 std::memory_order_acq_rel))
          return nullptr;
        pause8();  // an entry arrived, or a claimer is about to post one
        continue;
      }
      pause8();
      if (static_cast<unsigned>(tsc32() - start) >
          thread_timeout.load(std::memory_order_relaxed))
        break;
    }
    pthread_mutex_lock(&s.mutex);
    s.sleep_state = sleep_asleep;
    while (s.sleep_state == sleep_asleep &&
           s.queue_word.load(std::memory_order_acquire) <= q_gone &&
           !s.exit_request.load(std::memory_order_acquire))
      pthread_cond_wait(&s.cond, &s.mutex);
    // Awake again whatever ended the wait, so that later hand-outs do not
    // signal a worker that is not sleeping.
    s.sleep_state = sleep_awake;
    pthread_mutex_unlock(&s.mutex);
  }
}

int default_create(pthread_t* t, void* (*fn)(void*), void* arg) {
  return pthread_create(t, nullptr, fn, arg);
}

void report_create_failure(int w, int err) {
  std::fprintf(stderr,
               "Tesmira blas_thread_init: pthread_create failed for thread "
               "%ld of %d: %s\n",
               static_cast<long>(w + 1), num_threads_ref().load(),
               std::strerror(err));
  std::fputs("Tesmira blas_thread_init: ensure that your address space and "
             "process count limits are big enough (ulimit -a)\n",
             stderr);
  std::fputs("Tesmira blas_thread_init: or set a smaller TESMIRA_NUM_THREADS "
             "to fit into what you have available\n",
             stderr);
  struct rlimit rl;
  if (getrlimit(RLIMIT_NPROC, &rl) == 0)
    std::fprintf(stderr,
                 "Tesmira blas_thread_init: RLIMIT_NPROC %ld current, %ld "
                 "max\n",
                 static_cast<long>(rl.rlim_cur), static_cast<long>(rl.rlim_max));
  if (raise(SIGINT) != 0) {
    std::fputs("Tesmira blas_thread_init: calling exit(3)\n", stderr);
    std::exit(3);
  }
}

// Starts worker w; under server_lock, slot w not running.
bool start_worker(int w, bool report) {
  thread_slot& s = thread_status[w];
  s.queue_word.store(q_gone, std::memory_order_relaxed);
  s.exit_request.store(false, std::memory_order_relaxed);
  pthread_mutex_lock(&s.mutex);
  s.sleep_state = sleep_awake;
  pthread_mutex_unlock(&s.mutex);
  auto create = create_thread_fn ? create_thread_fn : default_create;
  const int err = create(&blas_threads[w], blas_thread_server,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(w)));
  if (err != 0) {
    thread_created[w] = false;
    if (report) report_create_failure(w, err);
    return false;  // the slot stays gone: never handed an entry
  }
  thread_created[w] = true;
  s.queue_word.store(q_idle, std::memory_order_release);
  return true;
}

void take_buffer(int i) {
  if (blas_thread_buffer[i].load(std::memory_order_acquire) != nullptr) return;
  void* b = blas_memory_alloc(2);
  void* expected = nullptr;
  if (!blas_thread_buffer[i].compare_exchange_strong(expected, b))
    blas_memory_free(b);
}

void give_back_buffers(int from) {
  for (int i = from < 0 ? 0 : from; i < max_threads; ++i) {
    void* b = blas_thread_buffer[i].exchange(nullptr);
    if (b != nullptr) blas_memory_free(b);
  }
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

}  // namespace

// Shutdown with server_lock held: stop and join every worker, then give the
// buffers back. Workers finish the entries they were handed first.
void server_shutdown_locked() {
  if (avail_ref().load(std::memory_order_acquire)) {
    const int n = live_slots.load(std::memory_order_acquire);
    for (int w = 0; w < n; ++w) {
      if (!thread_created[w]) continue;
      thread_slot& s = thread_status[w];
      pthread_mutex_lock(&s.mutex);
      s.exit_request.store(true, std::memory_order_release);
      s.sleep_state = sleep_awake;
      pthread_cond_signal(&s.cond);
      pthread_mutex_unlock(&s.mutex);
    }
    for (int w = 0; w < n; ++w) {
      if (!thread_created[w]) continue;
      pthread_join(blas_threads[w], nullptr);
      thread_created[w] = false;
    }
    live_slots.store(0, std::memory_order_release);
    avail_ref().store(0, std::memory_order_release);
  }
  give_back_buffers(0);
}

void server_lock_acquire() { pthread_mutex_lock(&server_lock); }
void server_lock_release() { pthread_mutex_unlock(&server_lock); }

// In the child of a fork: only the forking thread exists; the slots' locks
// may have been copied in a held state.
void server_after_fork_child() {
  for (int i = 0; i < max_threads; ++i) {
    thread_slot& s = thread_status[i];
    pthread_mutex_init(&s.mutex, nullptr);
    pthread_cond_init(&s.cond, nullptr);
    s.sleep_state = sleep_awake;
    s.queue_word.store(q_gone, std::memory_order_relaxed);
    s.exit_request.store(false, std::memory_order_relaxed);
    thread_created[i] = false;
  }
  live_slots.store(0, std::memory_order_release);
  avail_ref().store(0, std::memory_order_release);
}

void set_thread_create_hook(int (*fn)(pthread_t*, void* (*)(void*), void*)) {
  create_thread_fn = fn;
}

unsigned server_thread_timeout() {
  return thread_timeout.load(std::memory_order_relaxed);
}

void set_server_thread_timeout(unsigned ticks) {
  thread_timeout.store(ticks, std::memory_order_relaxed);
}

void* server_thread_buffer(int i) {
  return blas_thread_buffer[i].load(std::memory_order_acquire);
}

int server_live_workers() {
  pthread_mutex_lock(&server_lock);
  int c = 0;
  for (int w = 0; w < max_workers; ++w) c += thread_created[w] ? 1 : 0;
  pthread_mutex_unlock(&server_lock);
  return c;
}

int server_current_worker() { return tls_worker; }

int run_entry_here(queue_entry* e, std::int64_t part_index) {
  call_work(e, e->pack_a, e->pack_b, part_index);
  return 0;
}

// The dispatch routine handed to a threads callback: runs entry `index` on
// whatever thread the callback chose. The workers' slots are not touched;
// entries with null packing areas get a pool buffer for their run.
int exec_threads(int index, void* entry) {
  queue_entry* e = static_cast<queue_entry*>(entry);
  void* buffer = nullptr;
  if (e->pack_a == nullptr || e->pack_b == nullptr)
    buffer = blas_memory_alloc(2);
  void *pa, *pb;
  substitute_packs(e, buffer, &pa, &pb);
  call_work(e, pa, pb, e->part_index);
  if (buffer != nullptr) blas_memory_free(buffer);
  return 0;
}

}  // namespace tesmira

using namespace tesmira;

TESMIRA_API int blas_thread_init(void) {
  if (avail_ref().load(std::memory_order_acquire)) return 0;
  pthread_mutex_lock(&server_lock);
  prepare_slots();
  if (!avail_ref().load(std::memory_order_acquire)) {
    const int cpus = cpu_number_ref().load();
    for (int i = 0; i < cpus && i < max_threads; ++i) take_buffer(i);
    give_back_buffers(cpus);
    const int t = tesmira_thread_timeout();
    if (t > 0) {
      const int e = t < 4 ? 4 : t > 30 ? 30 : t;
      thread_timeout.store(1u << e, std::memory_order_relaxed);
    }
    int workers = num_threads_ref().load() - 1;
    if (workers > max_workers) workers = max_workers;
    for (int w = 0; w < workers; ++w) start_worker(w, true);
    live_slots.store(workers < 0 ? 0 : workers, std::memory_order_release);
    avail_ref().store(1, std::memory_order_release);
  }
  pthread_mutex_unlock(&server_lock);
  return 0;
}

TESMIRA_API int blas_thread_shutdown_(void) {
  pthread_mutex_lock(&server_lock);
  server_shutdown_locked();
  pthread_mutex_unlock(&server_lock);
  return 0;
}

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
    if (omp_in_parallel && omp_in_parallel() > 0)
      std::fputs("Tesmira Warning : Detect OpenMP Loop and this application "
                 "may hang. Please rebuild the library with USE_OPENMP=1 "
                 "option.\n",
                 stderr);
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

namespace {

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
