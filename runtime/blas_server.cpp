// The thread server's workers: their slots and loop, start-up, shutdown,
// the reset in a fork's child, and the per-thread buffers.
//
// Each worker polls the queue word of its own status slot, spinning for a
// budget of time-stamp ticks and then sleeping on the slot's condition
// variable. A queue word holds one of the small states below or the address
// of an entry handed to the worker. Entries are only ever placed on a worker
// whose word is idle, by compare-and-swap, so a hand-out never waits for a
// busy worker: an independent entry that finds no idle worker runs on the
// submitting thread. A worker takes an entry by turning its word from the
// entry's address into "running"; the submitter, when it comes to wait,
// takes back by the same exchange (into "idle") every entry no worker has
// taken and runs it itself, so a worker that the system does not schedule
// holds up nothing. While idle a worker yields its core every few
// microseconds before it sleeps; a worker whose yield shows another thread
// waiting for that core sleeps at once and is left out of hand-outs while
// its probes (every few milliseconds as it sleeps) find no processor free
// for it (crowded_ticks), so a job's parts go to workers with a core of
// their own rather than to one that would run them by halves. On a machine
// with more runnable threads than processors an idle worker sleeps after
// about a millisecond instead of its whole budget, so that its processor
// can go idle and take a thread that waits for a core. Coupled jobs
// claim their workers first (claim never waits either, and passes over the
// workers left out too) and so always have every part running at once.
//
// Completion is tracked per entry (a flag in the entry's reserved area), so a
// waiter never confuses its part with a later part the same worker took.
// The exit request is a flag of its own: a worker leaves only after turning
// its idle word into "gone", so no entry is ever left on a departed worker.
//
// The call forms live in blas_server_calls.cpp, the hand-out and the waits
// in blas_server_handout.cpp, the thread count in blas_server_count.cpp and
// affinity in blas_server_affinity.cpp.
#include "runtime/thread_server.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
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

extern "C" {
TESMIRA_VISIBLE int blas_server_avail = 0;
}

namespace tesmira {
namespace server {

thread_slot thread_status[max_threads];
pthread_t blas_threads[max_threads];
bool thread_created[max_threads];           // under server_lock
std::atomic<void*> blas_thread_buffer[max_threads];
pthread_mutex_t server_lock = PTHREAD_MUTEX_INITIALIZER;
// Slots 0 .. live_slots - 1 are scanned by hand-outs.
std::atomic<int> live_slots{0};
std::atomic<unsigned> thread_timeout{1u << 28};

constinit thread_local int tls_worker = -1;
std::atomic<worker_start_hook_fn> worker_start_hook{nullptr};
std::atomic<chunk_start_hook_fn> chunk_start_hook{nullptr};
std::atomic<bool> leaving_out{true};
std::atomic<crowded_probe_fn> crowded_probe_hook{nullptr};
std::atomic<contended_yield_fn> contended_yield_hook{nullptr};
std::atomic<schedstat_fn> schedstat_hook{nullptr};
std::atomic<oversubscribed_fn> oversubscribed_hook{nullptr};

long runnable_threads(const char* loadavg) {
  // "avg1 avg5 avg15 running/total last-pid"
  const char* p = loadavg;
  for (int field = 0; field < 3; ++field) {
    while (*p != 0 && *p != ' ') ++p;
    while (*p == ' ') ++p;
  }
  if (*p < '0' || *p > '9') return -1;
  char* end = nullptr;
  const long running = std::strtol(p, &end, 10);
  return end != nullptr && *end == '/' ? running : -1;
}

}  // namespace server

using namespace server;

namespace {

std::atomic<bool> slots_prepared{false};

// A slot's condition variable times its waits on the monotonic clock.
void init_slot_cond(pthread_cond_t* c) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(c, &attr);
  pthread_condattr_destroy(&attr);
}

int (*create_thread_fn)(pthread_t*, void* (*)(void*), void*) = nullptr;

void prepare_slots() {
  if (slots_prepared.load(std::memory_order_acquire)) return;
  for (int i = 0; i < max_threads; ++i) {
    thread_status[i].queue_word.store(q_gone, std::memory_order_relaxed);
    thread_status[i].exit_request.store(false, std::memory_order_relaxed);
    thread_status[i].left_out_until.store(0, std::memory_order_relaxed);
    thread_status[i].sleep_state = sleep_awake;
    pthread_mutex_init(&thread_status[i].mutex, nullptr);
    init_slot_cond(&thread_status[i].cond);
  }
  slots_prepared.store(true, std::memory_order_release);
}

// Whether a left-out worker should stay out: 1 when the machine has no
// processor free for it but only one or two threads too many (the kernel's
// count of runnable threads in /proc/loadavg, the caller among them, is
// one or two above the processors online: as with another program that
// keeps one core busy, where this worker would share a core and the others
// have one each); 0 when a processor is free, and also when many more
// threads than processors want to run: each thread then gets a share of
// the machine, so the job gains more from a worker's share than it loses
// to the waits for it. -1 when that cannot be told: the count cannot be
// read, or the thread may run on only some of the processors, whose own
// load the count does not give. (A yield does not tell it once the thread
// has slept: the scheduler runs a thread that has waited before the one it
// shares the core with, however often it yields.)
constexpr long crowded_margin = 2;

// The processors online (read once: a count that changes while the
// process runs only shifts the looks below by a thread or two).
long processors_online() {
  static std::atomic<long> cached{0};
  long n = cached.load(std::memory_order_relaxed);
  if (n <= 0) {
    n = sysconf(_SC_NPROCESSORS_ONLN);
    cached.store(n, std::memory_order_relaxed);
  }
  return n;
}

// The machine's runnable threads now, for a thread that may run on every
// processor online (-1: cannot be told, or the thread is bound to some).
//
// One reading serves every thread that looks within crowd_look_again_ticks
// of it, and one thread reads at a time (the others take the last reading):
// the waiters of a job look every crowd_look_again_ticks each, and fifteen
// of them reading the one open file at once queued on its lock in the
// kernel, spinning there for an eighth of their time (a threaded right-side
// DTRMM at n = 1000 on this Zen 3) and seeing the end of their wait late.
long runnable_now(long cpus) {
  cpu_set_t own;
  if (cpus <= 0 || sched_getaffinity(0, sizeof own, &own) != 0 || CPU_COUNT(&own) < cpus)
    return -1;
  static std::atomic<unsigned long long> read_at{0};
  static std::atomic<long> last{-1};
  static std::atomic<bool> reading{false};
  const unsigned long long now = __rdtsc();
  if (now - read_at.load(std::memory_order_acquire) < crowd_look_again_ticks ||
      reading.exchange(true, std::memory_order_acquire))
    return last.load(std::memory_order_relaxed);
  static std::atomic<int> loadavg{-2};
  int fd = loadavg.load(std::memory_order_acquire);
  if (fd == -2) {
    const int opened = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (!loadavg.compare_exchange_strong(fd, opened, std::memory_order_acq_rel)) {
      if (opened >= 0) close(opened);
    } else {
      fd = opened;
    }
  }
  char text[128];
  const ssize_t got = fd >= 0 ? pread(fd, text, sizeof text - 1, 0) : -1;
  long count = -1;
  if (got > 0) {
    text[got] = 0;
    count = runnable_threads(text);
  }
  last.store(count, std::memory_order_relaxed);
  read_at.store(__rdtsc(), std::memory_order_release);
  reading.store(false, std::memory_order_release);
  return count;
}

int no_processor_free() {
  if (crowded_probe_fn hook = crowded_probe_hook.load(std::memory_order_acquire)) return hook();
  const long cpus = processors_online();
  const long running = runnable_now(cpus);
  if (running < 0) return -1;
  return running > cpus && running <= cpus + crowded_margin ? 1 : 0;
}

// The calling thread's run and wait times so far (/proc/thread-self/schedstat:
// "run_ns wait_ns slices").
bool own_schedstat(long long* run_ns, long long* wait_ns) {
  if (schedstat_fn hook = schedstat_hook.load(std::memory_order_acquire))
    return hook(run_ns, wait_ns);
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[96];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = 0;
  char* end = nullptr;
  *run_ns = std::strtoll(text, &end, 10);
  if (end == text || *end != ' ') return false;
  const char* w = end + 1;
  *wait_ns = std::strtoll(w, &end, 10);
  return end != w;
}

// An idle worker's yield of its core: true when other threads took it.
bool idle_yield_contended() {
  if (contended_yield_fn hook = contended_yield_hook.load(std::memory_order_acquire))
    return hook();
  return yield_was_contended();
}

// An idle worker's spinning, restarted after each part it runs: up to
// thread_timeout ticks, less on an oversubscribed machine (looked at from
// crowd_idle_ticks on).
spin_budget idle_budget() {
  return spin_budget(thread_timeout.load(std::memory_order_relaxed), crowd_idle_ticks);
}

void* blas_thread_server(void* arg) {
  const int w = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
  tls_worker = w;
  thread_slot& s = thread_status[w];
  unsigned spins = 0;
  // The left-out time this worker set itself and still holds (0: none). A
  // hand-out may place an entry on the worker just as it leaves itself out
  // (it looked before the worker set the time); the worker then runs the
  // entry, and takes itself back as it does: left out, it would no longer
  // probe, and hand-outs would pass it over for the rest of the time even
  // with its core free again. Its yields leave it out again soon after the
  // part while its core is still wanted.
  unsigned long long mine = 0;
  for (;;) {
    // The worker spins for thread_timeout ticks after each part (or
    // wake-up). On a machine with more runnable threads than processors it
    // sleeps sooner, at the budget's first look (crowd_idle_ticks in) or a
    // later one: its processor then goes idle, and the kernel moves there a
    // thread that waits for a core, such as one of this process's still
    // running a part, or places a worker it wakes there instead of on a
    // processor one of this process's threads runs on. A quiet machine
    // keeps its workers spinning for the whole budget.
    spin_budget budget = idle_budget();
    for (;;) {
      std::uintptr_t q = s.queue_word.load(std::memory_order_acquire);
      if (q > q_gone) {
        if (worker_start_hook_fn hook = worker_start_hook.load(std::memory_order_acquire))
          hook(w);
        // Taken only by turning the word from the entry into "running": the
        // submitter may have taken the entry back to run it itself.
        if (!s.queue_word.compare_exchange_strong(q, q_running,
                                                  std::memory_order_acq_rel))
          continue;
        queue_entry* e = reinterpret_cast<queue_entry*>(q);
        if (mine != 0) {
          unsigned long long held = mine;
          s.left_out_until.compare_exchange_strong(held, 0, std::memory_order_relaxed);
          mine = 0;
        }
        run_on_worker(w, e);
        // Idle first, so the next hand-out finds this worker at once; the
        // entry may vanish as soon as it is marked done.
        s.queue_word.store(q_idle, std::memory_order_release);
        mark_done(e);
        budget = idle_budget();
        spins = 0;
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
      // Other threads on this core (of this process or another) get it
      // every few microseconds while this worker waits for work; once they
      // take it, the worker sleeps instead of spinning against them, and
      // hand-outs leave it out for a while (crowded_ticks).
      if (++spins % 512 == 0 && idle_yield_contended()) {
        const unsigned long long until = __rdtsc() + crowded_ticks;
        if (leaving_out.load(std::memory_order_relaxed) &&
            until > s.left_out_until.load(std::memory_order_relaxed)) {
          s.left_out_until.store(until, std::memory_order_relaxed);
          mine = until;
        }
        break;
      }
      if (budget.spent()) break;
    }
    pthread_mutex_lock(&s.mutex);
    s.sleep_state = sleep_asleep;
    // A worker that left itself out wakes every probe_interval_ns and looks
    // whether the machine has a processor free for it: while none is, it
    // stays out for another crowded_ticks; once one is, it is taken back
    // and sleeps until a hand-out wakes it. So it stays out as long as the
    // other programs run, however long the jobs are, and no longer. A
    // left-out time set by someone else (a test) is left as it is.
    if (!leaving_out.load(std::memory_order_relaxed)) mine = 0;
    while (s.sleep_state == sleep_asleep &&
           s.queue_word.load(std::memory_order_acquire) <= q_gone &&
           !s.exit_request.load(std::memory_order_acquire)) {
      if (mine == 0 || s.left_out_until.load(std::memory_order_relaxed) != mine) {
        mine = 0;
        pthread_cond_wait(&s.cond, &s.mutex);
        continue;
      }
      timespec at;
      clock_gettime(CLOCK_MONOTONIC, &at);
      at.tv_nsec += probe_interval_ns;
      if (at.tv_nsec >= 1000000000) at.tv_nsec -= 1000000000, ++at.tv_sec;
      if (pthread_cond_timedwait(&s.cond, &s.mutex, &at) != ETIMEDOUT) continue;
      if (s.sleep_state != sleep_asleep) break;
      pthread_mutex_unlock(&s.mutex);
      const int crowded = no_processor_free();
      pthread_mutex_lock(&s.mutex);
      unsigned long long expected = mine;
      const unsigned long long next = crowded > 0 ? __rdtsc() + crowded_ticks : 0;
      // Not told: the time set runs out, and hand-outs try the worker again.
      if (crowded < 0 || !leaving_out.load(std::memory_order_relaxed) ||
          !s.left_out_until.compare_exchange_strong(expected, next, std::memory_order_relaxed))
        mine = 0;
      else
        mine = next;
    }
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

void give_back_buffers(int from) {
  for (int i = from < 0 ? 0 : from; i < max_threads; ++i) {
    void* b = blas_thread_buffer[i].exchange(nullptr);
    if (b != nullptr) blas_memory_free(b);
  }
}

}  // namespace

namespace server {

bool look_at_own_core() {
  if (tls_worker >= 0) return false;
  // Looks and the times of the last one; -1: none yet.
  thread_local unsigned long long next_look = 0;
  thread_local long long last_run = -1, last_wait = 0;
  const unsigned long long now = __rdtsc();
  if (now < next_look) return false;
  // A look long after the last one (the thread made no threaded call for
  // a while) only starts a new stretch: its times would be mostly the
  // program's own.
  const bool stale = now > next_look + 4 * caller_look_ticks;
  next_look = now + caller_look_ticks;
  long long run = 0, wait = 0;
  if (!own_schedstat(&run, &wait)) return false;
  const long long d_run = run - last_run, d_wait = wait - last_wait;
  const bool first = last_run < 0 || stale;
  last_run = run, last_wait = wait;
  // At least a few milliseconds runnable since the last look, a quarter
  // of them waiting.
  if (first || d_run + d_wait < 4000000 || 4 * d_wait < d_run + d_wait) return false;
  if (no_processor_free() != 1) return false;  // also: bound to some processors only
  cpu_set_t own, others;
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof own, &own) != 0 || !CPU_ISSET(cpu, &own) ||
      CPU_COUNT(&own) < 2)
    return false;
  others = own;
  CPU_CLR(cpu, &others);
  if (sched_setaffinity(0, sizeof others, &others) != 0) return false;
  sched_setaffinity(0, sizeof own, &own);
  // The times up to the move are the old core's.
  if (own_schedstat(&run, &wait)) last_run = run, last_wait = wait;
  return true;
}

}  // namespace server

bool machine_oversubscribed() {
  if (oversubscribed_fn hook = oversubscribed_hook.load(std::memory_order_acquire))
    return hook();
  const long cpus = processors_online();
  return runnable_now(cpus) > cpus;
}

namespace server {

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

// Starts worker w; under server_lock, slot w not running.
bool start_worker(int w, bool report) {
  thread_slot& s = thread_status[w];
  s.queue_word.store(q_gone, std::memory_order_relaxed);
  s.exit_request.store(false, std::memory_order_relaxed);
  s.left_out_until.store(0, std::memory_order_relaxed);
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

}  // namespace server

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
    init_slot_cond(&s.cond);
    s.sleep_state = sleep_awake;
    s.queue_word.store(q_gone, std::memory_order_relaxed);
    s.exit_request.store(false, std::memory_order_relaxed);
    s.left_out_until.store(0, std::memory_order_relaxed);
    thread_created[i] = false;
  }
  live_slots.store(0, std::memory_order_release);
  avail_ref().store(0, std::memory_order_release);
  fork_generation_count.fetch_add(1, std::memory_order_acq_rel);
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

void set_worker_left_out(int w, unsigned long long ticks) {
  thread_status[w].left_out_until.store(ticks == 0 ? 0 : __rdtsc() + ticks,
                                        std::memory_order_relaxed);
}

bool worker_left_out(int w) { return left_out(thread_status[w], __rdtsc()); }

void set_leaving_out(bool on) {
  leaving_out.store(on, std::memory_order_relaxed);
  if (!on)
    for (auto& s : thread_status) s.left_out_until.store(0, std::memory_order_relaxed);
}

int server_live_workers() {
  pthread_mutex_lock(&server_lock);
  int c = 0;
  for (int w = 0; w < max_workers; ++w) c += thread_created[w] ? 1 : 0;
  pthread_mutex_unlock(&server_lock);
  return c;
}

int server_current_worker() { return tls_worker; }

}  // namespace tesmira

using namespace tesmira;
using namespace tesmira::server;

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
