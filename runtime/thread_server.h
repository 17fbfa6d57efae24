// The thread server: long-lived worker threads that run the parts of a
// threaded job. A job is a chain of queue_entry records (tesmira_records.h);
// the first entry runs on the calling thread.
//
// Two kinds of job:
//  - Independent parts (exec_blas, exec_blas_async; the threaded GEMM and
//    rank-k drivers, the Level-1 and Level-2 splitters): no part waits for a
//    part that has not started. An entry that finds no idle worker, and an
//    entry whose worker has not taken it yet when the submitter comes to
//    wait (a worker slow to be scheduled), runs on the submitting thread, so
//    a job never waits for a worker it cannot get, also when submitted from
//    a part that already runs on a worker (nested jobs). An installed threads
//    callback runs these jobs (the asynchronous ones when their waiter
//    comes).
//  - Coupled parts, which wait on each other (no driver of the library
//    builds such jobs; the form stays exported): first
//    claim workers with blas_thread_claim, which never waits and says how
//    many threads the job may use (the caller included); build that many
//    parts, then run them with exec_blas_claimed. All parts of such a job run
//    at the same time. An installed threads callback is not used for coupled
//    jobs, since it need not run entries concurrently.
//    exec_blas_async_claimed + exec_blas_async_wait run independent parts on
//    claimed workers.
//  - Chunk jobs (chunk_job_start, chunk_job_finish; the row and column
//    partitioners, the parallel LU's steps, the factorizations' rank-k
//    tiles): many small independent chunks
//    taken by claim, see chunk_job below.
#pragma once
#include <sched.h>
#include <x86intrin.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "include/public/tesmira.h"
#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

namespace tesmira {

// The most threads that take part in one job: the caller and 15 workers.
inline constexpr int max_threads = 16;
inline constexpr int max_workers = max_threads - 1;

// Application callback that runs the entries of a job in place of the
// workers (include/public/tesmira.h): called with (1, exec_threads, n, entry
// size, entries, 0).
using threads_callback_fn = tesmira_threads_callback;

// Workers claimed for one coupled job. Filled by blas_thread_claim.
struct worker_claim {
  int count;                    // threads usable: 1 (the caller) + workers
  int workers[max_workers];     // claimed worker numbers
};

// Runs one entry on the calling thread as exec_blas runs a job's first part:
// with its packing areas as given and part index `part_index`.
int run_entry_here(queue_entry* entry, std::int64_t part_index);

// Forks this process descends from: raised in the child of every fork
// before the child runs anything else. Process-wide states that record what
// threads hold (the threaded drivers' thread budgets) keep the generation
// they were written in, and a later generation finds them held by threads
// that do not exist.
inline std::atomic<std::uint32_t> fork_generation_count{0};
inline std::uint32_t fork_generation() {
  return fork_generation_count.load(std::memory_order_acquire);
}

// Yields the core; true when other threads ran meanwhile (the yield took
// more than a few tens of microseconds): the core is wanted, so a thread
// that only waits had better sleep than go on spinning.
inline bool yield_was_contended() {
  const unsigned long long t0 = __rdtsc();
  sched_yield();
  return __rdtsc() - t0 > (1ull << 17);
}

// Sleeping on a 32-bit word (the kernel's futex): word_sleep returns once
// the word no longer holds `value` (or spuriously: callers look again);
// word_wake wakes every thread sleeping on the word.
void word_sleep(std::uint32_t* word, std::uint32_t value);
void word_wake(std::uint32_t* word);

// How long a thread that waits for work already running elsewhere spins
// before it sleeps (time-stamp ticks, a few hundred microseconds). The
// waits never yield the core: on a busy machine a yield hands it to
// another program for a whole time slice, while a sleeper is woken, and
// runs, as soon as its part is done.
inline constexpr unsigned long long wait_spin_ticks = 1ull << 20;

// Whether the machine has more runnable threads than processors now (the
// kernel's count, the calling thread among them): then some thread, maybe
// one of this process's that a waiter waits for, shares a core, and a
// thread that only spins keeps a processor from going idle, the one place
// the kernel would move such a thread to. False when that cannot be told
// (the count cannot be read, or the thread may run on only some of the
// processors).
bool machine_oversubscribed();

// When a waiter first asks machine_oversubscribed (time-stamp ticks of
// spinning, about a hundred microseconds: longer than most waits for a
// part that runs, so a quiet machine keeps its spinning hand-offs), when
// an idle worker first does (nearly a millisecond: longer than the gaps
// between the calls of a program that makes many small ones, whose
// hand-outs then find the workers awake, as a wake-up costs the submitter
// a few microseconds a worker), and how often either asks again.
inline constexpr unsigned long long crowd_look_ticks = 1ull << 18;
inline constexpr unsigned long long crowd_idle_ticks = 1ull << 21;
inline constexpr unsigned long long crowd_look_again_ticks = 1ull << 16;

// The spin budget of a waiter: spent once `limit` ticks have gone
// (wait_spin_ticks unless the wait has a patience of its own), or earlier
// at a look that finds the machine oversubscribed (the first look
// `first_look` ticks in, crowd_look_ticks unless given, then every
// crowd_look_again_ticks); then the waiter sleeps (or does what its wait
// does at the end of its patience), its processor goes idle, and the
// kernel can run there a thread that was waiting for a core (the one the
// waiter waits for, perhaps). A wait made of stages (spin, then yield)
// times them by the same start (elapsed).
class spin_budget {
 public:
  spin_budget() = default;
  explicit spin_budget(unsigned long long limit,
                       unsigned long long first_look = crowd_look_ticks)
      : limit_(limit), next_look_(start_ + first_look) {}

  bool spent() {
    if (spent_) return true;
    const unsigned long long now = __rdtsc();
    if (now - start_ >= limit_) return spent_ = true;
    if (now < next_look_) return false;
    next_look_ = now + crowd_look_again_ticks;
    return spent_ = machine_oversubscribed();
  }

  // Ticks since the budget started.
  unsigned long long elapsed() const { return __rdtsc() - start_; }

 private:
  unsigned long long limit_ = wait_spin_ticks;
  unsigned long long start_ = __rdtsc();
  unsigned long long next_look_ = start_ + crowd_look_ticks;
  bool spent_ = false;
};

// A count of finished chunks that threads wait on: a waiter spins a while
// (spin_budget), then sleeps until the count reaches what it wants (wait_at_least) or has
// moved from what it saw (wait_past); a chunk that adds to the count wakes
// the sleepers only when there are any. Any number of threads may wait at
// once: each sleeper is counted, so one that wakes early (a signal) and
// goes back to sleep never hides another from the add that ends the wait.
struct chunk_counter {
  std::atomic<std::uint32_t> count{0};
  std::atomic<std::uint32_t> sleepers{0};
  void reset() { count.store(0, std::memory_order_relaxed); }
  void add() {
    count.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) != 0) word_wake(word());
  }
  void wait_at_least(std::uint32_t want) {
    wait_while([want](std::uint32_t c) { return c < want; });
  }
  void wait_past(std::uint32_t seen) {
    wait_while([seen](std::uint32_t c) { return c == seen; });
  }

 private:
  std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&count); }
  // The sleeper is counted before it reads the count it sleeps on, and an
  // add reads the sleepers after it has counted: either the sleeper sees
  // the new count or the add sees the sleeper (both orders seq_cst).
  template <class Still> void wait_while(Still still) {
    spin_budget budget;
    while (still(count.load(std::memory_order_acquire))) {
      if (!budget.spent()) {
        _mm_pause();
        continue;
      }
      sleepers.fetch_add(1, std::memory_order_seq_cst);
      const std::uint32_t c = count.load(std::memory_order_seq_cst);
      if (still(c)) word_sleep(word(), c);
      sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
  }
};

// A job of many small chunks handed out by claim, for work whose parts are
// fixed but whose threads may be slow to run: a few entries run a claiming
// loop (each takes the next chunk no thread has taken, until none is left),
// and the caller runs the same loop. A thread that is not scheduled holds up
// the job by at most the one chunk it has started, not by a whole share.
// `run` does chunk i with the packing areas of the thread that claimed it.
//
// A job may be followed by another (`then`, set by the caller while the
// job runs, to a job whose chunks need nothing of the first's): a thread
// that finds no chunk left goes on claiming the next job's, so the caller
// hands out work that became ready during a job without a new start.
// chunk_job_finish of the first job then also runs and waits for the
// chunks of those that follow it.
struct chunk_job {
  std::atomic<std::int64_t> next{0};      // the next chunk to claim
  std::atomic<std::int64_t> finished{0};  // chunks run to the end
  std::int64_t count = 0;
  void (*run)(chunk_job* job, std::int64_t chunk, void* pack_a, void* pack_b) = nullptr;
  std::atomic<chunk_job*> then{nullptr};
  // The wake-ups of the job's entries (chunk_job_start): workers that sleep
  // are woken a few by the caller and the rest by the workers that start.
  queue_entry* entries = nullptr;
  std::atomic<std::int64_t> entry_count{0};  // entries handed out so far
  std::atomic<std::int64_t> next_wake{0};
};

// A job's shared record on the heap for the length of the job rather than
// on the launching thread's stack, which must keep room for the kernels'
// own frames (a call's stack use stays small whatever its thread count);
// null when no memory can be had.
template <class Job>
Job* new_job_record() {
  constexpr std::size_t align = alignof(Job) < sizeof(void*) ? sizeof(void*) : alignof(Job);
  void* p = std::aligned_alloc(align, (sizeof(Job) + align - 1) / align * align);
  return p ? new (p) Job : nullptr;
}
template <class Job>
void delete_job_record(Job* job) {
  job->~Job();
  std::free(job);
}

// A chunk job with the queue entries of its helpers, as one record.
template <class Job> struct chunk_job_record {
  Job job;
  queue_entry queue[max_threads];
};

// Hands `helpers` entries of `queue` (the caller's memory, kept until
// chunk_job_finish returns) that claim chunks of `job` to idle workers;
// `mode` gives the precision of the workers' packing areas. Returns at once,
// having woken at most two sleeping workers: each worker that starts wakes
// two more, since on a busy machine every wake-up may cost the waker its
// core for a while, and the caller has chunks of its own to run.
void chunk_job_start(chunk_job* job, int mode, int helpers, queue_entry* queue);
// Claims chunks on the calling thread with its packing areas until none is
// left, then waits for the chunks other threads have started; entries no
// worker has started are taken back unrun. With a threads callback
// installed, the callback runs the entries (and so every chunk).
void chunk_job_finish(chunk_job* job, int helpers, queue_entry* queue,
                      void* pack_a, void* pack_b);

// Test hooks: number of worker threads alive, and the worker number of the
// calling thread (-1 when it is not a worker).
int server_live_workers();
int server_current_worker();

}  // namespace tesmira

// 1 while the workers run.
extern "C" TESMIRA_VISIBLE int blas_server_avail;
// The application's threads callback, or null.
extern "C" TESMIRA_VISIBLE tesmira::threads_callback_fn tesmira_threads_callback_;

TESMIRA_API int blas_thread_init(void);
TESMIRA_API int blas_thread_shutdown_(void);
// Runs a job of n independent entries; returns when all are done.
TESMIRA_API int exec_blas(std::int64_t n, tesmira::queue_entry* queue);
// Hands every entry of the chain to an idle worker, numbering part indices
// from first_index; entries that find none are left for exec_blas_async_wait
// to run on the waiting thread. Returns at once.
TESMIRA_API int exec_blas_async(std::int64_t first_index, tesmira::queue_entry* queue);
// Waits until the first n entries of the chain have run.
TESMIRA_API int exec_blas_async_wait(std::int64_t n, tesmira::queue_entry* queue);

// Coupled jobs (see above). blas_thread_claim claims up to wanted - 1 idle
// workers and returns claim->count (at least 1). exec_blas_claimed runs n
// entries (n <= claim->count) at once, the first on the caller, and releases
// the claim. exec_blas_async_claimed hands every entry of the chain to a
// claimed worker (the chain no longer than claim->count - 1 entries) and
// releases the rest; wait with exec_blas_async_wait. blas_thread_release
// gives back claimed workers that were not used.
TESMIRA_API int blas_thread_claim(int wanted, tesmira::worker_claim* claim);
TESMIRA_API int exec_blas_claimed(tesmira::worker_claim* claim, std::int64_t n,
                                  tesmira::queue_entry* queue);
TESMIRA_API int exec_blas_async_claimed(tesmira::worker_claim* claim,
                                        std::int64_t first_index,
                                        tesmira::queue_entry* queue);
TESMIRA_API void blas_thread_release(tesmira::worker_claim* claim);

// Also here, declared in include/public/tesmira.h: pelk_set_num_threads,
// tesmira_set_num_threads, tesmira_setaffinity, tesmira_getaffinity,
// tesmira_set_threads_callback_function.
// Runs routine(arg + i * stride) for i = 0 .. n - 1, part 0 on the caller.
TESMIRA_API int kolvane_pthread(int n, void* routine, void* arg, int stride);
