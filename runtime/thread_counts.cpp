// The thread count the library settles once, and the count of processors
// the process may run on.
#include <sched.h>
#include <unistd.h>
#include <x86intrin.h>

#include <atomic>

#include "runtime/counts.h"
#include "runtime/env.h"

extern "C" {
// Zero means not settled yet. Both this and the next count are plain exported ints, so the code
// here reaches them through atomic_ref.
TESMIRA_VISIBLE int blas_num_threads = 0;
TESMIRA_VISIBLE int blas_cpu_number = 0;
}

namespace tesmira {
namespace {

// Cached processor count: 0 until first computed, only lowered afterwards.
std::atomic<int> nums{0};
// The processors when the thread count was settled (0: not yet).
std::atomic<int> procs_at_settle{0};

long real_configured() { return sysconf(_SC_NPROCESSORS_CONF); }
int real_getaffinity(std::size_t setsize, cpu_set_t* set) {
  return sched_getaffinity(0, setsize, set);
}
cpu_set_t* real_alloc_set(int count) { return CPU_ALLOC(count); }

// Constant-initialized, so a call made while other globals are still being constructed already
// finds it filled.
constinit const proc_count_system real_system = {real_configured, real_getaffinity,
                                                 real_alloc_set};
std::atomic<const proc_count_system*> active_system{nullptr};

// The acquire pairs with the release in set_proc_count_system, so the struct's members are seen
// filled in.
const proc_count_system& sys() {
  const proc_count_system* s = active_system.load(std::memory_order_acquire);
  return s ? *s : real_system;
}

// Lowers the cache to c (never raises it).
void lower_nums(int c) {
  // A failed exchange reloads cur, so the loop ends once another thread has stored something as
  // low: with c = 8 and cur = 16, a rival's 4 stays.
  int cur = nums.load(std::memory_order_relaxed);
  while (c < cur && !nums.compare_exchange_weak(cur, c, std::memory_order_relaxed)) {
  }
}

}  // namespace

// The first positive setting wins, in argument order, and is then cut to procs and the ceiling.
// Settings 0, 0, 32 with procs = 8 give at most 8.
int thread_count_from(int tesmira_env, int pelk_env, int omp_env, int procs) {
  int t = tesmira_env;
  if (t <= 0) t = pelk_env;
  if (t <= 0) t = omp_env;
  if (t <= 0) t = thread_count_ceiling;
  if (procs < t) t = procs;
  if (t > thread_count_ceiling) t = thread_count_ceiling;
  return t;
}

// Keeps the pointer, so the struct must outlive its use. Null brings back the real system, and a
// null member falls back on its own.
void set_proc_count_system(const proc_count_system* s) {
  active_system.store(s, std::memory_order_release);
}

void reset_counts_for_tests() {
  nums.store(0, std::memory_order_relaxed);
  procs_at_settle.store(0, std::memory_order_relaxed);
  std::atomic_ref<int>(blas_num_threads).store(0, std::memory_order_relaxed);
  std::atomic_ref<int>(blas_cpu_number).store(0, std::memory_order_relaxed);
}

}  // namespace tesmira

using namespace tesmira;

extern "C" int get_num_procs(void) {
  const proc_count_system& s = sys();
  if (nums.load(std::memory_order_relaxed) == 0) {
    long conf = (s.configured ? s.configured : real_configured)();
    int v = conf > 0x7fffffffL ? 0x7fffffff : static_cast<int>(conf);
    int expected = 0;
    // Exchanged from 0 only, so a slow first caller can't overwrite a count another thread has
    // already lowered.
    nums.compare_exchange_strong(expected, v, std::memory_order_relaxed);
  }
  int n = nums.load(std::memory_order_relaxed);
  auto getaff = s.getaffinity ? s.getaffinity : real_getaffinity;

  if (n < 1024) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (getaff(sizeof set, &set) == 0) {
      int c = CPU_COUNT(&set);
      if (c > 0 && c < n) {
        lower_nums(c);
        return c;
      }
    }
    // A failed sysconf leaves n at -1, which no mask count undercuts, and the answer is 2.
    return n > 0 ? n : 2;
  }

  cpu_set_t* set = (s.alloc_set ? s.alloc_set : real_alloc_set)(n);
  if (!set) return n;
  // Whole 64-bit words in bytes: n = 1100 gives 18 words, 144 bytes.
  std::size_t size = static_cast<std::size_t>((n + 63) / 64) * 8;
  CPU_ZERO_S(size, set);
  if (getaff(size, set) == 0) {
    int c = CPU_COUNT_S(size, set);
    if (c > 0 && c < n) {
      lower_nums(c);
      // No early return here, as the set must still be freed.
      n = c;
    }
  }
  CPU_FREE(set);
  return n;
}

extern "C" int usable_processors(void) {
  constexpr int no_limit = 1 << 30;
  static std::atomic<int> cached{0};
  static std::atomic<unsigned long long> read_at{0};
  const unsigned long long now = __rdtsc();
  int c = cached.load(std::memory_order_relaxed);
  // The mask is read again after 2^24 ticks, sparing most calls the system call. Zero is never
  // cached, so it marks the first call.
  if (c == 0 || now - read_at.load(std::memory_order_relaxed) >= (1ull << 24)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    auto getaff = sys().getaffinity ? sys().getaffinity : real_getaffinity;
    c = getaff(sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (c <= 0) c = no_limit;  // a mask beyond the set's size, or no answer
    cached.store(c, std::memory_order_relaxed);
    read_at.store(now, std::memory_order_relaxed);
  }
  const int at_start = procs_at_settle.load(std::memory_order_relaxed);
  // Reports only a mask narrowed since settling: 8 then and 4 now gives 4, while 8 or more now
  // gives no_limit.
  return at_start > 0 && c < at_start ? c : no_limit;
}

extern "C" int blas_get_cpu_number(void) {
  std::atomic_ref<int> settled(blas_num_threads);
  int t = settled.load(std::memory_order_acquire);
  if (t != 0) return t;
  const int procs = get_num_procs();
  procs_at_settle.store(procs, std::memory_order_relaxed);
  t = thread_count_from(tesmira_num_threads_env(), tesmira_pelk_num_threads_env(),
                        tesmira_omp_num_threads_env(), procs);
  std::atomic_ref<int>(blas_cpu_number).store(t, std::memory_order_relaxed);
  // Stored last with release: a thread that reads a nonzero count here also sees procs_at_settle
  // and blas_cpu_number. Racing first callers may each compute it.
  settled.store(t, std::memory_order_release);
  return t;
}
