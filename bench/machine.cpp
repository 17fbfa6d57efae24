#include "machine.h"

#include "fma_peak.h"

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- FMA loops ---------------------------------------------------------
// The fused multiply-add loops are in fma_peak.h (shared with the
// micro-kernel benchmark): 256-bit and 512-bit, 8 to 16 independent chains.

const double kOne = 1.0, kTiny = 1e-9;

// Without FMA hardware the peak is one multiply and one add per lane and
// cycle: six independent multiply chains beside six add chains.
double mul_add_loop_sse2(int64_t iters, double) {
  if (iters < 1) return 0;
  int64_t n = iters;
  __asm__ volatile(
      "movsd %[x], %%xmm14\n\t unpcklpd %%xmm14, %%xmm14\n\t"
      "movsd %[y], %%xmm15\n\t unpcklpd %%xmm15, %%xmm15\n\t"
      "movapd %%xmm14, %%xmm0\n\t movapd %%xmm14, %%xmm1\n\t movapd %%xmm14, %%xmm2\n\t"
      "movapd %%xmm14, %%xmm3\n\t movapd %%xmm14, %%xmm4\n\t movapd %%xmm14, %%xmm5\n\t"
      "xorpd %%xmm6, %%xmm6\n\t xorpd %%xmm7, %%xmm7\n\t xorpd %%xmm8, %%xmm8\n\t"
      "xorpd %%xmm9, %%xmm9\n\t xorpd %%xmm10, %%xmm10\n\t xorpd %%xmm11, %%xmm11\n\t"
      "1:\n\t"
      "mulpd %%xmm14, %%xmm0\n\t addpd %%xmm15, %%xmm6\n\t"
      "mulpd %%xmm14, %%xmm1\n\t addpd %%xmm15, %%xmm7\n\t"
      "mulpd %%xmm14, %%xmm2\n\t addpd %%xmm15, %%xmm8\n\t"
      "mulpd %%xmm14, %%xmm3\n\t addpd %%xmm15, %%xmm9\n\t"
      "mulpd %%xmm14, %%xmm4\n\t addpd %%xmm15, %%xmm10\n\t"
      "mulpd %%xmm14, %%xmm5\n\t addpd %%xmm15, %%xmm11\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      : [n] "+r"(n)
      : [x] "m"(kOne), [y] "m"(kTiny)
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
        "xmm10", "xmm11", "xmm14", "xmm15", "cc");
  return 12.0 * 2 * static_cast<double>(iters);
}

// A loop to time: runs `iters` iterations, `flops` per iteration.
struct PeakLoop {
  std::string name;
  double (*run)(int64_t iters);
  double flops;
};

double sse2_loop(int64_t iters) { return mul_add_loop_sse2(iters, 1.0); }

// ---- a team of pinned threads ------------------------------------------
// Runs work(i) on one thread per CPU in `cpus`, all released together, and
// returns the wall time from the first start to the last end. The caller's
// own affinity is never changed: libraries create their worker threads from
// it and must not inherit a pinned mask.
template <class Work>
double run_team(const std::vector<int>& cpus, Work work) {
  int n = static_cast<int>(cpus.size());
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<Clock::time_point> start(n), end(n);
  std::vector<std::thread> team;
  team.reserve(n);
  for (int i = 0; i < n; ++i) {
    team.emplace_back([&, i] {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpus[i], &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
      ready.fetch_add(1, std::memory_order_acq_rel);
      while (!go.load(std::memory_order_acquire)) _mm_pause();
      start[i] = Clock::now();
      work(i);
      end[i] = Clock::now();
    });
  }
  while (ready.load(std::memory_order_acquire) < n) _mm_pause();
  go.store(true, std::memory_order_release);
  for (auto& t : team) t.join();
  auto first = *std::min_element(start.begin(), start.end());
  auto last = *std::max_element(end.begin(), end.end());
  return std::chrono::duration<double>(last - first).count();
}

// GFLOPS of `loop` on the given CPUs: calibrated to take about `seconds`,
// best of three runs.
double fma_gflops(const PeakLoop& loop, const std::vector<int>& cpus, double seconds) {
  int64_t iters = 1 << 12;
  for (;;) {
    auto t0 = Clock::now();
    loop.run(iters);
    double t = seconds_since(t0);
    if (t > 0.01 || iters > (int64_t(1) << 40)) {
      iters = std::max<int64_t>(1, static_cast<int64_t>(iters * (seconds / 3) / t));
      break;
    }
    iters *= 4;
  }
  // One core: the thread's CPU time, as the libraries' one-thread figures
  // are timed (other programs on the core do not count).
  double best = 0;
  for (int rep = 0; rep < 3; ++rep) {
    double cpu = 0;
    double t = run_team(cpus, [&](int) {
      timespec a, b;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      loop.run(iters);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      cpu = double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec);
    });
    if (cpus.size() == 1 && cpu > 0) t = cpu;
    best = std::max(best, loop.flops * double(iters) * double(cpus.size()) / t * 1e-9);
  }
  return best;
}

__attribute__((target("avx2"))) void triad_avx2(double* a, const double* b, const double* c,
                                                  double s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
}

void triad_base(double* a, const double* b, const double* c, double s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
}

// Triad bandwidth on the given CPUs, each streaming its own slice of the
// arrays; best of several passes.
double stream_gbs(const std::vector<int>& cpus, double* a, double* b, double* c, int64_t n,
                  double seconds) {
  auto triad = __builtin_cpu_supports("avx2") ? triad_avx2 : triad_base;
  int team = static_cast<int>(cpus.size());
  auto pass = [&] {
    return run_team(cpus, [&](int i) {
      int64_t lo = n * i / team, hi = n * (i + 1) / team;
      triad(a + lo, b + lo, c + lo, 0.5, hi - lo);
    });
  };
  pass();  // first touch and warm-up
  double best = 1e30, spent = 0;
  int passes = 0;
  while (passes < 3 || (spent < seconds && passes < 50)) {
    double t = pass();
    best = std::min(best, t);
    spent += t;
    ++passes;
  }
  return 24.0 * static_cast<double>(n) / best * 1e-9;
}

}  // namespace

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  if (cpus.empty()) cpus.push_back(0);
  return cpus;
}

double Machine::peak_gflops(int threads) const {
  if (threads <= 1 || cores() <= 1) return fma_gflops_1;
  return std::min(fma_gflops_all, fma_gflops_1 * threads);
}

double Machine::stream_gbs(int threads) const {
  if (threads <= 1 || cores() <= 1) return stream_gbs_1;
  return std::min(stream_gbs_all, stream_gbs_1 * threads);
}

Machine measure_machine(double seconds, bool small_arrays) {
  Machine m;
  m.cpus = allowed_cpus();
  std::vector<int> one{m.cpus[0]};

  // Every width and chain count on one core; the fastest 256-bit loop is
  // reported beside the fastest of all, which is the peak.
  std::vector<PeakLoop> candidates;
  for (const bench_fma::Loop& l : bench_fma::loops())
    candidates.push_back({std::string(l.isa) + ", " + std::to_string(l.chains) + " chains",
                          l.run, l.flops_per_iter});
  if (candidates.empty()) candidates.push_back({"SSE2 multiply+add", sse2_loop, 24});
  const double each = seconds / 2 / double(candidates.size()) * 3;
  PeakLoop best_loop = candidates[0];
  for (const PeakLoop& c : candidates) {
    double g = fma_gflops(c, one, each);
    if (c.name.rfind("256-bit", 0) == 0 && g > m.fma256_gflops_1) {
      m.fma256_gflops_1 = g;
      m.fma256_isa = c.name;
    }
    if (g > m.fma_gflops_1) {
      m.fma_gflops_1 = g;
      m.fma_isa = c.name;
      best_loop = c;
    }
  }
  m.fma_gflops_all = m.cores() > 1 ? fma_gflops(best_loop, m.cpus, seconds) : m.fma_gflops_1;

  // Three arrays well beyond any last-level cache of today's machines.
  int64_t n = small_arrays ? (int64_t(1) << 21) : (int64_t(1) << 24);
  size_t bytes = static_cast<size_t>(n) * sizeof(double);
  double* a = static_cast<double*>(std::aligned_alloc(64, bytes));
  double* b = static_cast<double*>(std::aligned_alloc(64, bytes));
  double* c = static_cast<double*>(std::aligned_alloc(64, bytes));
  for (int64_t i = 0; i < n; ++i) {
    a[i] = 0;
    b[i] = 1;
    c[i] = 2;
  }
  m.stream_mib = 3.0 * static_cast<double>(bytes) / (1 << 20);
  m.stream_gbs_1 = stream_gbs(one, a, b, c, n, seconds);
  m.stream_gbs_all = m.cores() > 1 ? stream_gbs(m.cpus, a, b, c, n, seconds) : m.stream_gbs_1;
  std::free(a);
  std::free(b);
  std::free(c);
  return m;
}

}  // namespace bench
