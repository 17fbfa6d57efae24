// Helpers of the triangular and symmetric packing/kernel tests: marker NaNs
// for places that must stay unwritten or unread, deterministic data, the
// inner/outer panel layout, and a table whose GEMM slots hold scalar models
// (header only: the emulation build's tests include it too).
#pragma once
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "support/table_runs.h"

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
// the given width with unroll u, and the offset of element (j, kk) in such
// a block of depth k_extent (support/packed_panel_model.h).
inline void panel_of(i64 width, int u, i64 j, i64* s, i64* w) {
  const tesmira_test::panel_place p = tesmira_test::panel_of(j, width, u);
  *s = p.start;
  *w = p.width;
}
inline i64 panel_place(i64 width, i64 k_extent, int u, i64 j, i64 kk) {
  return tesmira_test::packed_offset(j, kk, width, k_extent, u);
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
inline int model_um = 4, model_un = 8;
inline int model_dgemm(i64 m, i64 n, i64 k, double alpha, const double* pa, const double* pb,
                       double* c, i64 ldc) {
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      double s = 0.0;
      for (i64 kk = 0; kk < k; ++kk)
        s = std::fma(pa[panel_place(m, k, model_um, i, kk)],
                     pb[panel_place(n, k, model_un, j, kk)], s);
      c[i + j * ldc] = c[i + j * ldc] + alpha * s;
    }
  return 0;
}
// The complex ones at panel widths MR and NR, L n, l (conjugate A), r
// (conjugate B) or b (both): C += alpha * op(A) op(B), each element one sum
// of rounded products.
template <class T, int MR, int NR, char L>
int model_cgemm(i64 m, i64 n, i64 k, T ar, T ai, const T* pa, const T* pb, T* c, i64 ldc) {
  const bool ca = (L == 'l' || L == 'b'), cb = (L == 'r' || L == 'b');
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      T sr = 0, si = 0;
      for (i64 p = 0; p < k; ++p) {
        const T* a = pa + 2 * panel_place(m, k, MR, i, p);
        const T* b = pb + 2 * panel_place(n, k, NR, j, p);
        const T xr = a[0], xi = ca ? -a[1] : a[1];
        const T yr = b[0], yi = cb ? -b[1] : b[1];
        sr = sr + (xr * yr - xi * yi);
        si = si + (xr * yi + xi * yr);
      }
      T* o = c + 2 * (i + j * ldc);
      o[0] = o[0] + (ar * sr - ai * si);
      o[1] = o[1] + (ar * si + ai * sr);
    }
  return 0;
}

// Complex operands (interleaved pairs) of either precision: a marker NaN
// for places nothing may write, its negation for places nothing may read.
template <class T> T marker();
template <> inline float marker<float>() {
  std::uint32_t b = 0x7fc0beefu;
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}
template <> inline double marker<double>() { return kUnwritten; }
// A source place no call may read.
template <class T> T poison() { return T(-marker<T>()); }

template <class T> bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
// Computed values: NaN matches NaN, anything else (the marker too) its
// exact bits.
template <class T> bool same_value(T a, T b) {
  if (same_bits(b, marker<T>())) return same_bits(a, b);
  return (std::isnan(a) && std::isnan(b)) || same_bits(a, b);
}

// Dyadic fractions with now and then an infinity, a NaN or a signed zero.
template <class T> struct values {
  rng g;
  int special;  // one value in `special` is one of the special ones
  explicit values(std::uint64_t seed, int special_every = 11) : g(seed), special(special_every) {}
  T next() {
    const std::uint64_t r = g.next();
    if (special > 0 && r % std::uint64_t(special) == 0) {
      const T s[] = {T(INFINITY), T(-INFINITY), T(NAN), T(0), T(-0.0)};
      return s[(r >> 8) % 5];
    }
    return T(g.frac() * 4);
  }
  std::vector<T> vec(std::size_t n) {
    std::vector<T> v(n);
    for (auto& x : v) x = next();
    return v;
  }
};

// Interleaved complex arrays, bit for bit (computed: NaN matches NaN).
template <class T>
::testing::AssertionResult same_arrays(const std::vector<T>& got, const std::vector<T>& want,
                                       bool computed) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(computed ? same_value(got[i], want[i]) : same_bits(got[i], want[i])))
      return ::testing::AssertionFailure()
             << "real " << i << " (element " << i / 2 << (i % 2 ? " im" : " re") << "): got "
             << got[i] << ", want " << want[i];
  return ::testing::AssertionSuccess();
}


// The tables whose complex TRMM and TRSM kernels, triangular copies and
// matrix copies are rows (each run where this build runs the table's rows,
// runs()): their targets, panel widths (inner mr, outer nr) of single and
// double complex, and whether the TRMM steps fuse. BARCELONA's TRMM kernels
// sum in their own order (own): the TRMM model's second sums and
// single-complex entries (support/trmm_tile_model.h, ctrmm_own_order); the
// sets whose TRSM kernels sum themselves are kOwnTrsm's rows in
// kernel_ctri_test.cpp. HASWELL's TRSM kernels (ZEN's build too) run their
// GEMM updates on the set's engine, several tiles a call (batched), with
// the slot's results: the TRSM model subtracts through the table's own GEMM
// slots for them.
struct cplx_set {
  const char* name;
  const tesmira::target_table* table;
  tesmira::target_id target;
  int mr[2], nr[2];  // [0] single, [1] double complex
  bool fused;
  bool own = false;
  bool batched = false;
  template <class T> int MR() const { return mr[sizeof(T) == 8]; }
  template <class T> int NR() const { return nr[sizeof(T) == 8]; }
  // Whether this build runs the set's rows here (support/table_runs.h).
  bool runs() const { return table_runs::rows_run_here(target); }
};
inline const cplx_set kCplxSets[] = {
    {"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL, {8, 4}, {2, 2}, true, false, true},
    {"ZEN", &kolvane_ZEN, tesmira::target_ZEN, {8, 4}, {2, 2}, true, false, true},
    {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE, {8, 1}, {2, 4}, false},
    {"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM, {2, 1}, {4, 4}, false},
    {"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT, {4, 2}, {2, 2}, false},
    {"CORE2", &kolvane_CORE2, tesmira::target_CORE2, {4, 2}, {2, 2}, false},
    {"BARCELONA", &kolvane_BARCELONA, tesmira::target_BARCELONA, {4, 2}, {2, 2}, false, true}};
// Those of them this build runs here.
inline std::vector<cplx_set> cplx_sets_here() {
  std::vector<cplx_set> v;
  for (const cplx_set& s : kCplxSets)
    if (s.runs()) v.push_back(s);
  return v;
}

// While alive, `kolvane` points at a copy of a set's table (HASWELL unless
// named, with its double widths um and un) whose double and double-complex
// GEMM slots are the models above (the complex ones at widths 4 and 2), or,
// with real_gemm, the table itself, whose dgemm_kernel is then the
// target's own.
class table_guard {
 public:
  explicit table_guard(bool real_gemm = false,
                       const tesmira::target_table& base = kolvane_HASWELL, int um = 4,
                       int un = 8)
      : saved_(kolvane) {
    if (real_gemm) {
      kolvane = const_cast<tesmira::target_table*>(&base);
      return;
    }
    model_um = um;
    model_un = un;
    model_table() = base;
    model_table().dgemm_kernel = &model_dgemm;
    model_table().zgemm_kernel_n = &model_cgemm<double, 4, 2, 'n'>;
    model_table().zgemm_kernel_l = &model_cgemm<double, 4, 2, 'l'>;
    model_table().zgemm_kernel_r = &model_cgemm<double, 4, 2, 'r'>;
    model_table().zgemm_kernel_b = &model_cgemm<double, 4, 2, 'b'>;
    kolvane = &model_table();
  }
  ~table_guard() {
    kolvane = saved_;
    model_um = 4;
    model_un = 8;
  }
  table_guard(const table_guard&) = delete;
  table_guard& operator=(const table_guard&) = delete;

 private:
  static tesmira::target_table& model_table() {
    static tesmira::target_table t;
    return t;
  }
  tesmira::target_table* saved_;
};

}  // namespace dtri

extern "C" __attribute__((weak)) tesmira::tf_gemm_kernel<double> dgemm_kernel_HASWELL;

namespace dtri {

// Whether the HASWELL table holds the target's own dgemm_kernel.
inline bool haswell_dgemm_built() {
  return &dgemm_kernel_HASWELL != nullptr &&
         kolvane_HASWELL.dgemm_kernel == &dgemm_kernel_HASWELL;
}

}  // namespace dtri
