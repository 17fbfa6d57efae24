// Register-only fused multiply-add loops that measure what one core's FMA
// units can do: C independent chains acc += x * y, 256-bit and 512-bit, for
// C from 8 to 16 (16 256-bit chains need the 32 registers of AVX-512VL). The machine's limit is the best of
// them: the latency of one FMA times the number of FMA pipes decides how
// many chains a core needs, and that differs between cores, so every count
// is tried. Shared by the benchmark program and the micro-kernel benchmark.
#pragma once

#include <immintrin.h>
#include <time.h>

#include <cstdint>
#include <cstring>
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

// One kind of loop: name<C>(iters) built for `flags`, on vectors of type V
// with `lanes` doubles.
#define TT_FMA_LOOP(name, flags, V, lanes, set1, fmadd, add)                     \
  template <int C>                                                                \
  __attribute__((target(flags), noinline)) double name(std::int64_t iters) {       \
    V acc[C];                                                                     \
    for (int i = 0; i < C; ++i) acc[i] = set1(1.0 + i);                           \
    const V x = set1(g_x), y = set1(g_y);                                         \
    for (std::int64_t it = 0; it < iters; ++it) {                                 \
      _Pragma("GCC unroll 16") for (int i = 0; i < C; ++i) acc[i] =               \
          fmadd(x, y, acc[i]);                                                    \
    }                                                                             \
    V s = acc[0];                                                                 \
    for (int i = 1; i < C; ++i) s = add(s, acc[i]);                               \
    double out[lanes], sum = 0;                                                   \
    std::memcpy(out, &s, sizeof out);                                             \
    for (double v : out) sum += v;                                                \
    return sum;                                                                   \
  }

// 256-bit in the AVX2 encoding (16 registers: up to 14 chains beside the two
// operands), 256-bit with AVX-512VL (32 registers: 16 chains fit) and
// 512-bit.
TT_FMA_LOOP(loop256, "avx2,fma", __m256d, 4, _mm256_set1_pd, _mm256_fmadd_pd, _mm256_add_pd)
TT_FMA_LOOP(loop256_vl, "avx512f,avx512vl,fma", __m256d, 4, _mm256_set1_pd, _mm256_fmadd_pd,
            _mm256_add_pd)
TT_FMA_LOOP(loop512, "avx512f", __m512d, 8, _mm512_set1_pd, _mm512_fmadd_pd, _mm512_add_pd)
#undef TT_FMA_LOOP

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
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
    out.push_back({"256-bit FMA", 256, 16, loop256_vl<16>, 16 * 8});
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
