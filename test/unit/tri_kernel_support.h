// Helpers of the triangular and symmetric packing/kernel tests: marker NaNs
// for places that must stay unwritten or unread, deterministic data, the
// inner/outer panel layout, and a table whose GEMM slots hold scalar models.
#pragma once
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/target_table.h"

namespace dtri {

using i64 = std::int64_t;

using tesmira_test::bits;
using tesmira_test::from_bits;
// A buffer place that no call may write keeps this NaN.
inline const double kUnwritten = from_bits(0x7ff8dead0000beefULL);
// A source place that no call may read holds this NaN.
inline const double kPoison = from_bits(0x7ff8bad00000f00dULL);

inline bool same(double a, double b) { return bits(a) == bits(b); }

// Deterministic values: small integers, or dyadic fractions in (-1, 1).
struct rng {
  std::uint64_t s;
  explicit rng(std::uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ULL + 1) {}
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int small_int(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
  double frac() { return double(std::int64_t(next() >> 11) - (1LL << 52)) / double(1LL << 52); }
};

// Start s and width w of the panel that holds index j of a panel block of
// the given width with unroll u: full panels of u, then tails u/2 ... 1.
inline void panel_of(i64 width, int u, i64 j, i64* s, i64* w) {
  const i64 full = (width / u) * u;
  if (j < full) {
    *s = (j / u) * u;
    *w = u;
    return;
  }
  i64 st = full;
  for (i64 x = u / 2; x >= 1; x /= 2) {
    if (!(width & x)) continue;
    if (j < st + x) {
      *s = st;
      *w = x;
      return;
    }
    st += x;
  }
  *s = st;
  *w = 0;
}
// Offset of element (j, kk) in such a block of depth k_extent.
inline i64 panel_place(i64 width, i64 k_extent, int u, i64 j, i64 kk) {
  i64 s, w;
  panel_of(width, u, j, &s, &w);
  return s * k_extent + kk * w + (j - s);
}

// Packs element (j, kk) = get(j, kk) into the layout (`r` reals per element).
template <class F>
std::vector<double> pack_panel(i64 width, i64 k_extent, int u, F get, int r = 1) {
  std::vector<double> p(std::size_t(width * k_extent * r), kUnwritten);
  for (i64 j = 0; j < width; ++j)
    for (i64 kk = 0; kk < k_extent; ++kk)
      for (int q = 0; q < r; ++q)
        p[std::size_t(panel_place(width, k_extent, u, j, kk) * r + q)] = get(j, kk, q);
  return p;
}

// Scalar GEMM kernels of the slot contract: every element its own sum over
// the depth, one fused multiply-add a step from +0, then C + alpha*sum (the
// double one on the panel widths of the current table_guard).
int model_dgemm(i64 m, i64 n, i64 k, double alpha, const double* pa,
                const double* pb, double* c, i64 ldc);
template <char L>
int model_zgemm(i64 m, i64 n, i64 k, double ar, double ai, const double* pa,
                const double* pb, double* c, i64 ldc);

// While alive, `kolvane` points at a copy of a set's table (HASWELL unless
// named, with its double widths um and un) whose GEMM slots are the models
// above (or, with real_gemm, the table itself, whose dgemm_kernel is then
// the target's own).
class table_guard {
 public:
  explicit table_guard(bool real_gemm = false,
                       const tesmira::target_table& base = kolvane_HASWELL, int um = 4,
                       int un = 8);
  ~table_guard();
  table_guard(const table_guard&) = delete;
  table_guard& operator=(const table_guard&) = delete;

 private:
  tesmira::target_table* saved_;
};

// Whether the HASWELL table holds the target's own dgemm_kernel.
bool haswell_dgemm_built();

}  // namespace dtri
