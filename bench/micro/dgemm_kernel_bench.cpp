// Speed of the HASWELL double-precision GEMM micro-kernel on packed panels
// that stay in cache, as a share of one core's FMA peak. The peak is
// measured here, in the same run, with register-only loops of independent
// fused multiply-adds (bench/fma_peak.h): the widest the processor has
// (512-bit with AVX-512) and 256-bit, each at the chain count (8 to 16) that
// runs fastest on this core.
//
// Counters: GFLOPS (2*m*n*k per call); peak_GFLOPS and peak256_GFLOPS (the
// fastest loop and the fastest 256-bit loop, each run beside the calls);
// pct_of_peak and pct_of_peak256 (medians over the calls of the kernel's
// rate against the loop run next to it) and pct_of_peak_mean (over the sums
// of times). Times are the thread's CPU time (see thread_seconds). Pin it to
// one core for steadier figures (taskset -c 2 tesmira_microbench).
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/fma_peak.h"
#include "runtime/target_table.h"

namespace {

// CPU time of the calling thread: the time the thread was scheduled, so
// that other programs taking the core in between do not count (the
// machines this runs on are often busy).
double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

bool has_fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The fastest loop of all widths and the fastest 256-bit loop, chosen once.
struct Peaks {
  bench_fma::Best widest, w256;
};
const Peaks& peaks() {
  static const Peaks p = [] {
    Peaks r;
    bench_fma::loops()[0].run(1 << 22);  // warm up the core's clock
    for (const bench_fma::Loop& l : bench_fma::loops()) {
      const double f = bench_fma::rate(l, 1 << 22, 5);
      if (f > r.widest.flops) r.widest = {l, f};
      if (l.bits == 256 && f > r.w256.flops) r.w256 = {l, f};
    }
    return r;
  }();
  return p;
}

void BM_fma_peak(benchmark::State& state) {
  if (!has_fma()) {
    state.SkipWithError("no AVX2/FMA3 on this processor");
    return;
  }
  const bench_fma::Loop& l = state.range(0) == 256 ? peaks().w256.loop : peaks().widest.loop;
  const std::int64_t iters = 1 << 20;
  for (auto _ : state) benchmark::DoNotOptimize(l.run(iters));
  state.counters["GFLOPS"] = benchmark::Counter(
      double(iters) * l.flops_per_iter * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["chains"] = l.chains;
  state.counters["bits"] = l.bits;
}
// 0: the fastest loop of any width; 256: the fastest 256-bit loop.
BENCHMARK(BM_fma_peak)->ArgName("bits")->Arg(0)->Arg(256);

// Packed operands of an m x k by k x n product, made by the table's own
// copies from column-major sources. The values are small integers, so the
// product is exact and a call can be checked against a plain loop.
struct packed_problem {
  std::int64_t m, n, k, ldc;
  std::vector<double> a, b, pa, pb, c;
  packed_problem(std::int64_t m_, std::int64_t n_, std::int64_t k_, std::int64_t ldc_ = 0)
      : m(m_), n(n_), k(k_), ldc(ldc_ > m_ ? ldc_ : m_), a(m_ * k_), b(k_ * n_),
        pa(m_ * k_), pb(k_ * n_), c(ldc * n_, 0.0) {
    std::uint64_t s = 12345;
    auto next = [&] {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(std::int64_t(s >> 33) % 7 - 3);
    };
    for (double& v : a) v = next();
    for (double& v : b) v = next();
    const tesmira::target_table& t = kolvane_HASWELL;
    t.dgemm_itcopy(k, m, a.data(), m, pa.data());  // A(i, l) at a[i + l*m]
    t.dgemm_oncopy(k, n, b.data(), k, pb.data());  // B(l, j) at b[l + j*k]
  }

  // One call with alpha 1 into a cleared C equals A*B exactly.
  bool kernel_is_right(tesmira::tf_gemm_kernel<double>* kernel) {
    std::fill(c.begin(), c.end(), 0.0);
    kernel(m, n, k, 1.0, pa.data(), pb.data(), c.data(), ldc);
    bool ok = true;
    for (std::int64_t j = 0; j < n && ok; ++j)
      for (std::int64_t i = 0; i < m && ok; ++i) {
        double want = 0;
        for (std::int64_t l = 0; l < k; ++l) want += a[i + l * m] * b[l + j * k];
        ok = c[i + j * ldc] == want;
      }
    std::fill(c.begin(), c.end(), 0.0);
    return ok;
  }
};

void BM_dgemm_kernel(benchmark::State& state) {
  if (!has_fma()) {
    state.SkipWithError("no AVX2/FMA3 on this processor");
    return;
  }
  packed_problem p(state.range(0), state.range(1), state.range(2), state.range(3));
  auto* kernel = kolvane_HASWELL.dgemm_kernel;
  if (!p.kernel_is_right(kernel)) {
    state.SkipWithError("the kernel's product is wrong");
    return;
  }
  // Each kernel call is followed by runs of the two FMA loops of about the
  // same length, so all see the same clock; pct_of_peak is the median over
  // the calls of the ratio of the rates, which a slow spell of the clock or
  // an interruption of one call does not move. pct_of_peak_mean compares
  // the sums of times instead.
  const double call_flops = 2.0 * p.m * p.n * p.k;
  struct Side {
    const bench_fma::Loop& loop;
    std::int64_t iters;
    double flops, seconds = 0;
    std::vector<double> ratios;
  };
  auto side = [&](const bench_fma::Loop& l) {
    const std::int64_t it = std::int64_t(call_flops / l.flops_per_iter) + 1;
    return Side{l, it, double(it) * l.flops_per_iter};
  };
  Side sides[2] = {side(peaks().widest.loop), side(peaks().w256.loop)};
  double kernel_s = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    kernel(p.m, p.n, p.k, 1e-6, p.pa.data(), p.pb.data(), p.c.data(), p.ldc);
    const double ks = thread_seconds() - t0;
    benchmark::ClobberMemory();
    state.SetIterationTime(ks);
    kernel_s += ks;
    for (Side& s : sides) {
      const double f0 = thread_seconds();
      benchmark::DoNotOptimize(s.loop.run(s.iters));
      const double fs = thread_seconds() - f0;
      s.seconds += fs;
      s.ratios.push_back((call_flops / ks) / (s.flops / fs));
    }
  }
  const double n = double(state.iterations());
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["GFLOPS"] = call_flops * n / kernel_s * 1e-9;
  state.counters["peak_GFLOPS"] = sides[0].flops * n / sides[0].seconds * 1e-9;
  state.counters["peak256_GFLOPS"] = sides[1].flops * n / sides[1].seconds * 1e-9;
  state.counters["pct_of_peak"] = 100.0 * median(sides[0].ratios);
  state.counters["pct_of_peak256"] = 100.0 * median(sides[1].ratios);
  state.counters["pct_of_peak_mean"] =
      100.0 * (call_flops * n / kernel_s) / (sides[0].flops * n / sides[0].seconds);
}

// m x n x k, C's leading dimension (0: m). The first shapes keep both
// packed operands in the first two cache levels; 512 x 96 x 256 is a full
// HASWELL A block (1 MiB). The last is the call the GEMM driver makes for a
// row block of a large product: a full A block against a wide B block, C a
// part of a matrix larger than the caches.
BENCHMARK(BM_dgemm_kernel)
    ->UseManualTime()
    ->ArgNames({"m", "n", "k", "ldc"})
    ->Args({64, 48, 256, 0})
    ->Args({128, 96, 256, 0})
    ->Args({96, 24, 128, 0})
    ->Args({512, 96, 256, 0})
    ->Args({127, 95, 256, 0})
    ->Args({512, 1008, 256, 4000})
    ->Args({512, 24, 256, 0})
    ->Args({64, 24, 1024, 0})
    ->Args({64, 24, 2048, 0})
    ->ArgsProduct({{512}, {24}, {64, 96, 128, 160, 192, 224, 256, 288, 320, 512}, {0}});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (has_fma())
    std::printf("one core's FMA peak (registers only): %.2f GFLOPS (%s, %d chains); "
                "256-bit: %.2f GFLOPS (%d chains)\n",
                peaks().widest.flops * 1e-9, peaks().widest.loop.isa, peaks().widest.loop.chains,
                peaks().w256.flops * 1e-9, peaks().w256.loop.chains);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
