// The routines the benchmark runs: one table row per routine variant, each
// naming the exported symbol, the family of its argument list (which knows
// how to set up operands, call, count work and check the result), its option
// letters and its list of sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

enum class Level { L1 = 1, L2 = 2, L3 = 3 };

// Sizes of one case; each family reads the dimensions it has (Level 1: n;
// square Level 2: n; gemm: m, n, k; ...).
struct Shape {
  int64_t m, n, k;
  std::string kind;  // "square" or the name of a non-square shape
};

// One routine at one shape, with its operands.
class Case {
 public:
  virtual ~Case() = default;
  // Puts the outputs back to their initial values.
  virtual void reset() = 0;
  // One call of the routine through `fn`, the library's exported symbol.
  virtual void call(void* fn) = 0;
  // Whether repeated calls need reset() in between (a triangular solve or
  // multiply applied over and over would under- or overflow); such calls
  // are timed one by one, with the reset outside the timing.
  virtual bool reset_each_call() const { return false; }
  // Empty when the output after one call from reset() is right; else why not.
  virtual std::string verify() = 0;
  // Keeps the current output as the one later libraries must agree with.
  virtual void keep_output() = 0;
  // Empty when the current output agrees with the kept one.
  virtual std::string compare_kept() const = 0;
  // Whether an output was kept and the current one is the same bit for bit
  // (never where right outputs may differ in their last bits).
  virtual bool matches_kept() const { return false; }
  // Work of one call.
  double flops = 0;
  double bytes = 0;
  // Bytes of operands held, for the memory limit.
  double footprint = 0;
  std::string dims;  // e.g. "n=1024" or "m=16000 n=64 k=1024"
};

using MakeCase = std::unique_ptr<Case> (*)(const char* opts, const Shape& shape, uint64_t seed);

// The sizes of one kind of routine in each sweep, smallest first (a size's
// time predicts the next one's, which the skip rule uses).
struct SizeList {
  const char* name;
  std::vector<Shape> normal;  // the default sweep: minutes for the whole run
  std::vector<Shape> full;    // the longer sweep (--full), larger sizes
  std::vector<Shape> quick;   // tiny sizes for a quick run
};

struct Routine {
  const char* name;    // as selected on the command line and shown
  const char* symbol;  // the exported Fortran-interface name
  Level level;
  MakeCase make;
  const char* opts;   // option letters handed to the family, e.g. "NN" or "LU"
  const char* sizes;  // name of a SizeList
  // Peak of this precision relative to the double-precision FMA peak
  // (2 for single precision: twice the lanes).
  double peak_factor;
};

const std::vector<Routine>& routine_table();
const SizeList* find_sizes(const char* name);

// The family of a routine, from its symbol without the precision letter and
// the interface's decorations: dgemm_ and zgemm_ are "gemm", idamax_ is
// "iamax", cblas_zdotc_sub is "dotc". The summary and the plots group by it.
std::string family_of(const Routine& r);

}  // namespace bench
