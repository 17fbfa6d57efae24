// The machine's own limits, measured in the same run as the libraries: the
// double-precision FMA peak of one core and of all cores (the fastest of the
// 256-bit and the widest FMA loops; the 256-bit figure is kept beside it),
// and the streaming memory bandwidth of one core and of all cores.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Machine {
  std::vector<int> cpus;      // CPUs this process may run on
  std::string fma_isa;        // the fastest FMA loop: width and chain count
  double fma_gflops_1 = 0;    // double precision, one core, that loop: the peak
  std::string fma256_isa;     // the fastest 256-bit FMA loop (none without AVX2)
  double fma256_gflops_1 = 0; // its figure on one core
  double fma_gflops_all = 0;  // double precision, every CPU in `cpus`
  double stream_gbs_1 = 0;    // triad a = b + s*c, 24 bytes per element
  double stream_gbs_all = 0;
  double stream_mib = 0;      // size of the three streamed arrays together

  int cores() const { return static_cast<int>(cpus.size()); }
  // Peaks for t threads: measured for 1 and for all CPUs, linear between
  // (capped at the all-core figure).
  double peak_gflops(int threads) const;
  double stream_gbs(int threads) const;
};

// CPUs in this process's affinity mask.
std::vector<int> allowed_cpus();

// Runs the FMA and streaming loops; `seconds` is the time to spend on each
// of the four figures (roughly).
Machine measure_machine(double seconds, bool small_arrays);

}  // namespace bench
