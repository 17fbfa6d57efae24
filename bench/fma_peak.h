// Register-only fused multiply-add loops that measure what one core's FMA
// units can do: C independent chains acc += x * y, 256-bit (AVX2 encoding,
// so at most 14 chains beside the two operands) and 512-bit (AVX-512F,
// up to 16 chains), for C from 8 to 16. The machine's limit is the best of
// them: the latency of one FMA times the number of FMA pipes decides how
// many chains a core needs, and that differs between cores, so every count
// is tried. Shared by the benchmark program and the micro-kernel benchmark.
#pragma once

#include <immintrin.h>
#include <time.h>

#include <cstdint>
#include <vector>

namespace bench_fma {

struct Loop {
  const char* isa;  // "256-bit FMA", "512-bit FMA"
  int bits;
  int chains;
  // Runs `iters` iterations; returns a value that depends on every chain.
  double (*run)(std::int64_t iters);
  double flops_per_iter;
};

// x * y is tiny against the accumulators, so they stay ordinary numbers;
// each chain starts from its own value, so no two can be merged.
inline volatile double g_x = 1.0, g_y = 1e-9;

template <int C>
__attribute__((target("avx2,fma"), noinline)) double loop256(std::int64_t iters) {
  __m256d acc[C];
  for (int i = 0; i < C; ++i) acc[i] = _mm256_set1_pd(1.0 + i);
  const __m256d x = _mm256_set1_pd(g_x), y = _mm256_set1_pd(g_y);
  for (std::int64_t it = 0; it < iters; ++it) {
#pragma GCC unroll 16
    for (int i = 0; i < C; ++i) acc[i] = _mm256_fmadd_pd(x, y, acc[i]);
  }
  __m256d s = acc[0];
  for (int i = 1; i < C; ++i) s = _mm256_add_pd(s, acc[i]);
  double out[4];
  _mm256_storeu_pd(out, s);
  return out[0] + out[1] + out[2] + out[3];
}

template <int C>
__attribute__((target("avx512f"), noinline)) double loop512(std::int64_t iters) {
  __m512d acc[C];
  for (int i = 0; i < C; ++i) acc[i] = _mm512_set1_pd(1.0 + i);
  const __m512d x = _mm512_set1_pd(g_x), y = _mm512_set1_pd(g_y);
  for (std::int64_t it = 0; it < iters; ++it) {
#pragma GCC unroll 16
    for (int i = 0; i < C; ++i) acc[i] = _mm512_fmadd_pd(x, y, acc[i]);
  }
  __m512d s = acc[0];
  for (int i = 1; i < C; ++i) s = _mm512_add_pd(s, acc[i]);
  return _mm512_reduce_add_pd(s);
}

// The loops this processor can run, narrowest first.
inline std::vector<Loop> loops() {
  __builtin_cpu_init();
  std::vector<Loop> out;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    out.push_back({"256-bit FMA", 256, 8, loop256<8>, 8 * 8});
    out.push_back({"256-bit FMA", 256, 10, loop256<10>, 10 * 8});
    out.push_back({"256-bit FMA", 256, 12, loop256<12>, 12 * 8});
    out.push_back({"256-bit FMA", 256, 14, loop256<14>, 14 * 8});
  }
  if (__builtin_cpu_supports("avx512f")) {
    out.push_back({"512-bit FMA", 512, 8, loop512<8>, 8 * 16});
    out.push_back({"512-bit FMA", 512, 10, loop512<10>, 10 * 16});
    out.push_back({"512-bit FMA", 512, 12, loop512<12>, 12 * 16});
    out.push_back({"512-bit FMA", 512, 14, loop512<14>, 14 * 16});
    out.push_back({"512-bit FMA", 512, 16, loop512<16>, 16 * 16});
  }
  return out;
}

// Flop/s of one loop on the calling thread: best of `reps` runs of `iters`,
// timed in the thread's CPU time (a busy machine's other programs do not
// count).
inline double rate(const Loop& l, std::int64_t iters, int reps) {
  double best = 0;
  for (int r = 0; r < reps; ++r) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    volatile double sink = l.run(iters);
    (void)sink;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    const double s = double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
    if (s > 0 && double(iters) * l.flops_per_iter / s > best)
      best = double(iters) * l.flops_per_iter / s;
  }
  return best;
}

// The fastest chain count of each width on the calling thread, each with
// its rate in flop/s; `iters` iterations per timed run.
struct Best {
  Loop loop{};
  double flops = 0;
};
inline Best fastest(int bits, std::int64_t iters) {
  Best b;
  for (const Loop& l : loops()) {
    if (l.bits != bits) continue;
    const double f = rate(l, iters, 3);
    if (f > b.flops) b = {l, f};
  }
  return b;
}

}  // namespace bench_fma
