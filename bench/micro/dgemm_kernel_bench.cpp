// Speed of the HASWELL double-precision GEMM micro-kernel on packed panels
// that stay in cache, as a share of one core's FMA peak. The peak is
// measured here, in the same run, with a loop of independent 256-bit fused
// multiply-adds on registers only.
//
// Counters: GFLOPS (2*m*n*k per call), peak_GFLOPS (the FMA loop run beside
// the calls), pct_of_peak (median over the calls of the kernel's rate
// against the FMA run next to it) and pct_of_peak_mean (over the sums of
// times). Pin it to one core for steadier figures
// (taskset -c 2 tesmira_microbench).
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/target_table.h"

namespace {

// Twelve chains of 256-bit FMAs (enough to cover the latency on two FMA
// pipes); returns a value so the loop cannot be dropped.
__attribute__((target("avx2,fma"), noipa)) double fma_loop(std::int64_t iters) {
  __m256d a0 = _mm256_set1_pd(1.000), a1 = _mm256_set1_pd(1.001),
          a2 = _mm256_set1_pd(1.002), a3 = _mm256_set1_pd(1.003),
          a4 = _mm256_set1_pd(1.004), a5 = _mm256_set1_pd(1.005),
          a6 = _mm256_set1_pd(1.006), a7 = _mm256_set1_pd(1.007),
          a8 = _mm256_set1_pd(1.008), a9 = _mm256_set1_pd(1.009),
          a10 = _mm256_set1_pd(1.010), a11 = _mm256_set1_pd(1.011);
  const __m256d x = _mm256_set1_pd(0.999999);
  const __m256d y = _mm256_set1_pd(1e-7);
  for (std::int64_t it = 0; it < iters; ++it) {
    a0 = _mm256_fmadd_pd(a0, x, y);
    a1 = _mm256_fmadd_pd(a1, x, y);
    a2 = _mm256_fmadd_pd(a2, x, y);
    a3 = _mm256_fmadd_pd(a3, x, y);
    a4 = _mm256_fmadd_pd(a4, x, y);
    a5 = _mm256_fmadd_pd(a5, x, y);
    a6 = _mm256_fmadd_pd(a6, x, y);
    a7 = _mm256_fmadd_pd(a7, x, y);
    a8 = _mm256_fmadd_pd(a8, x, y);
    a9 = _mm256_fmadd_pd(a9, x, y);
    a10 = _mm256_fmadd_pd(a10, x, y);
    a11 = _mm256_fmadd_pd(a11, x, y);
  }
  const __m256d s = _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3)),
                    _mm256_add_pd(_mm256_add_pd(a4, a5), _mm256_add_pd(a6, a7))),
      _mm256_add_pd(_mm256_add_pd(a8, a9), _mm256_add_pd(a10, a11)));
  double out[4];
  _mm256_storeu_pd(out, s);
  return out[0] + out[1] + out[2] + out[3];
}
constexpr double kFlopsPerIter = 12 * 4 * 2;

bool has_fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Best of several timed runs of the FMA loop, in flop/s; measured once.
double fma_peak() {
  static const double peak = [] {
    const std::int64_t iters = 1 << 24;
    double best = 0;
    fma_loop(iters / 4);  // warm up the core's clock
    for (int r = 0; r < 7; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(fma_loop(iters));
      const auto t1 = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(t1 - t0).count();
      const double f = iters * kFlopsPerIter / s;
      if (f > best) best = f;
    }
    return best;
  }();
  return peak;
}

void BM_fma_peak(benchmark::State& state) {
  if (!has_fma()) {
    state.SkipWithError("no AVX2/FMA3 on this processor");
    return;
  }
  const std::int64_t iters = 1 << 20;
  for (auto _ : state) benchmark::DoNotOptimize(fma_loop(iters));
  state.counters["GFLOPS"] = benchmark::Counter(
      iters * kFlopsPerIter * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["GFLOPS_best"] = fma_peak() * 1e-9;
}
BENCHMARK(BM_fma_peak);

// Packed operands of an m x k by k x n product, made by the table's own
// copies from column-major sources. The values are small integers, so the
// product is exact and a call can be checked against a plain loop.
struct packed_problem {
  std::int64_t m, n, k;
  std::vector<double> a, b, pa, pb, c;
  packed_problem(std::int64_t m_, std::int64_t n_, std::int64_t k_)
      : m(m_), n(n_), k(k_), a(m_ * k_), b(k_ * n_), pa(m_ * k_),
        pb(k_ * n_), c(m_ * n_, 0.0) {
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
    kernel(m, n, k, 1.0, pa.data(), pb.data(), c.data(), m);
    bool ok = true;
    for (std::int64_t j = 0; j < n && ok; ++j)
      for (std::int64_t i = 0; i < m && ok; ++i) {
        double want = 0;
        for (std::int64_t l = 0; l < k; ++l) want += a[i + l * m] * b[l + j * k];
        ok = c[i + j * m] == want;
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
  packed_problem p(state.range(0), state.range(1), state.range(2));
  auto* kernel = kolvane_HASWELL.dgemm_kernel;
  if (!p.kernel_is_right(kernel)) {
    state.SkipWithError("the kernel's product is wrong");
    return;
  }
  // Each kernel call is followed by a run of the FMA loop of about the same
  // length, so both see the same clock; pct_of_peak is the median over the
  // calls of the ratio of the two rates, which a slow spell of the clock or
  // an interruption of one call does not move. pct_of_peak_mean compares
  // the sums of times instead.
  const double call_flops = 2.0 * p.m * p.n * p.k;
  const std::int64_t fma_iters = std::int64_t(call_flops / kFlopsPerIter) + 1;
  const double fma_flops = double(fma_iters) * kFlopsPerIter;
  double kernel_s = 0, fma_s = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    kernel(p.m, p.n, p.k, 1e-6, p.pa.data(), p.pb.data(), p.c.data(), p.m);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::ClobberMemory();
    benchmark::DoNotOptimize(fma_loop(fma_iters));
    const auto t2 = std::chrono::steady_clock::now();
    const double ks = std::chrono::duration<double>(t1 - t0).count();
    const double fs = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(ks);
    kernel_s += ks;
    fma_s += fs;
    ratios.push_back((call_flops / ks) / (fma_flops / fs));
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  const double n = double(state.iterations());
  state.counters["GFLOPS"] = call_flops * n / kernel_s * 1e-9;
  state.counters["peak_GFLOPS"] = fma_flops * n / fma_s * 1e-9;
  state.counters["pct_of_peak"] = 100.0 * ratios[ratios.size() / 2];
  state.counters["pct_of_peak_mean"] =
      100.0 * (call_flops * n / kernel_s) / (fma_flops * n / fma_s);
}

// m x n x k. The first shapes keep both packed operands in the first two
// cache levels; 512 x 96 x 256 is a full HASWELL A block (1 MiB).
BENCHMARK(BM_dgemm_kernel)
    ->UseManualTime()
    ->ArgNames({"m", "n", "k"})
    ->Args({64, 48, 256})
    ->Args({128, 96, 256})
    ->Args({96, 24, 128})
    ->Args({512, 96, 256})
    ->Args({127, 95, 256});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (has_fma())
    std::printf("one core's FMA peak (256-bit, registers only): %.2f GFLOPS\n",
                fma_peak() * 1e-9);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
