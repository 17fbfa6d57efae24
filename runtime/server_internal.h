// Internals of the thread server shared by the runtime's own units (start-up,
// fork handling, the threads callback) and by tests.
#pragma once
#include <pthread.h>
#include <x86intrin.h>

#include <atomic>
#include <cstdint>

#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/thread_server.h"

namespace tesmira {

// Calls an entry's work routine in the form its mode asks for.
void call_work(queue_entry* e, void* pack_a, void* pack_b,
               std::int64_t part_index);
// The unpacked call of a legacy-form routine (precision codes 2 and 3 only).
void legacy_exec(void* fn, int mode, driver_args* args, void* buffer);
// Chooses the packing areas of an entry run with `buffer` as its work
// buffer: a null pack_a becomes buffer + pack_a_offset, a null pack_b is
// placed after pack_a for the mode's precision and written back.
void substitute_packs(queue_entry* e, void* buffer, void** pack_a,
                      void** pack_b);
// The dispatch routine handed to a threads callback.
int exec_threads(int index, void* entry);

// Fork handling: the prepare handler holds server_lock across the fork.
void server_lock_acquire();
void server_lock_release();
void server_shutdown_locked();
void server_after_fork_child();

// Test seams and probes.
void set_thread_create_hook(int (*fn)(pthread_t*, void* (*)(void*), void*));
unsigned server_thread_timeout();
void set_server_thread_timeout(unsigned ticks);
void* server_thread_buffer(int i);
// Leaves worker w out of hand-outs for `ticks` time-stamp ticks from now
// (0: takes it back at once), as its own idle loop does when its core is
// wanted elsewhere.
void set_worker_left_out(int w, unsigned long long ticks);
// Whether hand-outs pass worker w over now.
bool worker_left_out(int w);
// Workers a hand-out from the calling thread could place an entry on now:
// idle, not left out, not the calling thread itself; and in *left_out_now
// (when given) how many of the others are left out.
int workers_free_now(int* left_out_now = nullptr);
// Whether workers that find their core wanted are left out at all (on by
// default); off takes every worker back, for tests that need a given
// worker to be handed parts whatever else runs on the machine.
void set_leaving_out(bool on);

// Pool locking across a fork (memory unit), and the child's reset of the
// slots and own buffers held by threads other than the forking one.
void pool_lock_for_fork();
void pool_unlock_after_fork();
void pool_after_fork_child();
// The child's reset of the configuration string's lock (control unit).
void control_after_fork_child();

// ------------------------------------------------------------------
// State of the thread server shared by its units (blas_server*.cpp):
// the workers and their slots, start-up and shutdown (blas_server.cpp),
// the call forms (blas_server_calls.cpp), the hand-out and the waits
// (blas_server_handout.cpp), the thread count (blas_server_count.cpp) and
// affinity (blas_server_affinity.cpp).
namespace server {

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
  // Hand-outs pass this worker over until this time-stamp count: while idle
  // it found its core wanted by another thread (see crowded_ticks).
  std::atomic<unsigned long long> left_out_until;
};
static_assert(sizeof(thread_slot) % 128 == 0, "one slot per 128-byte block");

extern thread_slot thread_status[max_threads];
extern pthread_t blas_threads[max_threads];
extern bool thread_created[max_threads];           // under server_lock
extern std::atomic<void*> blas_thread_buffer[max_threads];
extern pthread_mutex_t server_lock;
// Slots 0 .. live_slots - 1 are scanned by hand-outs.
extern std::atomic<int> live_slots;
extern std::atomic<unsigned> thread_timeout;

// The worker number of the calling thread, -1 on other threads.
extern constinit thread_local int tls_worker;

inline std::atomic_ref<int> avail_ref() {
  return std::atomic_ref<int>(blas_server_avail);
}
inline std::atomic_ref<int> cpu_number_ref() {
  return std::atomic_ref<int>(blas_cpu_number);
}
inline std::atomic_ref<int> num_threads_ref() {
  return std::atomic_ref<int>(blas_num_threads);
}

// How long a worker that found its core wanted by another thread is left
// out of hand-outs (time-stamp ticks, about ten milliseconds: several of
// its probes below, each of which may wait a time slice). An idle
// worker yields its core every so often; when the yield takes long, another
// thread (of another program, or a busy one of this process) shares the
// core, and a part handed to this worker would run by halves and hold up
// its job at every wait for it. The worker sleeps, and its parts go to the
// workers that have a core to themselves and, failing those, to the
// submitting thread. While it sleeps it wakes every probe_interval_ns and
// counts the machine's runnable threads: one or two more than its
// processors (none is free for this worker, as with one core taken by
// another program) keep it out for this time again; fewer, or many more
// (each thread gets a share of a full machine, worth more than the waits
// for it), take it back. Where that cannot be told, or the worker was left
// out by other means (a test), it is taken back when the time ends.
inline constexpr unsigned long long crowded_ticks = 1ull << 25;
inline constexpr long probe_interval_ns = 2000000;
extern std::atomic<bool> leaving_out;

// The runnable threads /proc/loadavg's text gives (its fourth field,
// "running/total"), or -1.
long runnable_threads(const char* loadavg);
// Test hook: stands in for the probe of a left-out worker (1: no processor
// free, 0: one is, -1: cannot tell).
using crowded_probe_fn = int (*)();
extern std::atomic<crowded_probe_fn> crowded_probe_hook;
// Test hook: stands in for an idle worker's yield (true: other threads
// took the core meanwhile).
using contended_yield_fn = bool (*)();
extern std::atomic<contended_yield_fn> contended_yield_hook;

// The submitting thread's look at its own core, after a threaded job it
// took part in (at most once every caller_look_ticks): where it spent a
// quarter or more of its runnable time since its last look waiting for its
// core (the kernel's run and wait times of the thread), while the machine
// has one or two runnable threads more than processors (the left-out
// probe's count: another program keeps a core busy and the thread shares
// it, while each worker of the job has one), it leaves its processor: its
// affinity is set for a moment to every processor it may use but this one,
// which moves it, and then put back. The worker it then shares a core with
// finds its yields taken and leaves itself out. True when it moved. Not for
// a thread bound to only some of the processors, nor for workers.
inline constexpr unsigned long long caller_look_ticks = 1ull << 25;
bool look_at_own_core();
// Test hook: stands in for the thread's run and wait times (nanoseconds);
// false: cannot tell.
using schedstat_fn = bool (*)(long long* run_ns, long long* wait_ns);
extern std::atomic<schedstat_fn> schedstat_hook;

// Test hook: stands in for machine_oversubscribed.
using oversubscribed_fn = bool (*)();
extern std::atomic<oversubscribed_fn> oversubscribed_hook;

// Whether worker slot `s` is left out of hand-outs at time-stamp `now`.
inline bool left_out(const thread_slot& s, unsigned long long now) {
  return now < s.left_out_until.load(std::memory_order_relaxed);
}

inline void pause8() {
  for (int i = 0; i < 8; ++i) _mm_pause();
}

// The entry's completion flag, kept in its reserved area (a 32-bit word, so
// that a waiter can sleep on it): entry_pending while the part runs or
// waits, entry_waited once a waiter sleeps on it, entry_done at the end.
constexpr std::uint32_t entry_pending = 0;
constexpr std::uint32_t entry_done = 1;
constexpr std::uint32_t entry_waited = 2;
inline std::uint32_t* done_word(queue_entry* e) {
  return reinterpret_cast<std::uint32_t*>(e->reserved_sync);
}
inline std::atomic_ref<std::uint32_t> done_flag(queue_entry* e) {
  return std::atomic_ref<std::uint32_t>(*done_word(e));
}
inline bool is_done(queue_entry* e) {
  return done_flag(e).load(std::memory_order_acquire) == entry_done;
}
// Marks the entry done and wakes a waiter that sleeps on it. The entry may
// vanish as soon as the flag is seen; the wake-up only names its address.
inline void mark_done(queue_entry* e) {
  if (done_flag(e).exchange(entry_done, std::memory_order_acq_rel) == entry_waited)
    word_wake(done_word(e));
}

// Test hook: called by worker w when it finds an entry handed to it, before
// it takes the entry; a hook that blocks holds the worker up, and the
// submitter then runs the entry itself.
using worker_start_hook_fn = void (*)(int w);
extern std::atomic<worker_start_hook_fn> worker_start_hook;

// Test hook: called by worker w when it has claimed chunk i of a chunk job,
// before it runs it; a hook that blocks holds up a part already started.
using chunk_start_hook_fn = void (*)(int w, chunk_job* job, std::int64_t i);
extern std::atomic<chunk_start_hook_fn> chunk_start_hook;

// Starts worker w; under server_lock, slot w not running.
bool start_worker(int w, bool report);
// Takes a pool buffer into blas_thread_buffer[i] unless it holds one.
void take_buffer(int i);
// Runs an entry on worker w with the worker's own buffer.
void run_on_worker(int w, queue_entry* e);
// Runs an entry on the submitting thread: entries with null packing areas
// get a pool buffer of their own, kept in *temp for the caller to give back.
void run_inline(queue_entry* e, void** temp);

}  // namespace server

}  // namespace tesmira
