// The kernels' vector-operation layer: every backend's operations against a
// scalar model of the instruction each one names (lane orders of the
// reductions and permutes, the NaN and signed-zero rules of min and max, one
// rounding per fused operation), the native AVX-512 backend against its
// emulation bit for bit (operations, masked forms, gathers, kernels),
// partial loads and stores next to an unmapped page, kernels written over
// the layer against scalar models of their order of operations, and the
// GEMM engine's 4 x 8 instance against the HASWELL micro-kernel.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/simd/probe_table.h"

namespace {

using simd_test::i64;
using simd_test::probe;
using simd_test::probe_list;

template <class T> using bits_of = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
template <class T> bits_of<T> bits(T v) {
  bits_of<T> b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
template <class T> T from(bits_of<T> b) {
  T v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}
template <class T> bool same(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}
template <class T> T fma_(T a, T b, T c) {
  if constexpr (sizeof(T) == 8) return std::fma(a, b, c);
  else return std::fmaf(a, b, c);
}

// Operands with full significands, signed zeros, infinities, NaNs, equal
// pairs (min/max and compare rules) and pairs whose product rounds.
template <class T> struct operands {
  std::vector<T> a, b, c;
  operands(int w, unsigned seed) {
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    std::uint64_t s = seed * 0x9e3779b97f4a7c15ull + 1;
    auto next = [&]() {
      s ^= s << 13, s ^= s >> 7, s ^= s << 17;
      return T(double(std::int64_t(s >> 11) - (1ll << 52)) * 0x1p-52) * T(1 + (s & 7));
    };
    for (int i = 0; i < w * w; ++i) a.push_back(next()), b.push_back(next()), c.push_back(next());
    const T specials_a[] = {T(0), T(-0.0), nan, T(1), inf, T(2), -inf, T(3)};
    const T specials_b[] = {T(-0.0), T(0), T(1), nan, T(1), T(2), inf, T(3)};
    if (seed % 2 == 0)
      for (int l = 0; l < w && l < 8; ++l) a[l] = specials_a[l], b[l] = specials_b[l];
  }
};

// The scalar model of the battery (unit/simd/probe_impl.h), instruction by
// instruction.
template <class T>
std::vector<T> battery_model(int W, bool fused, const T* a, const T* b, const T* c) {
  std::vector<T> o;
  using B = bits_of<T>;
  auto lanes = [&](auto f) {
    for (int l = 0; l < W; ++l) o.push_back(f(l));
  };
  auto bitop = [&](auto f) { lanes([&](int l) { return from<T>(B(f(bits(a[l]), bits(b[l])))); }); };
  lanes([&](int l) { return a[l] + b[l]; });
  lanes([&](int l) { return a[l] - b[l]; });
  lanes([&](int l) { return a[l] * b[l]; });
  lanes([&](int l) { return a[l] / b[l]; });
  lanes([&](int l) { return a[l] < b[l] ? a[l] : b[l]; });
  lanes([&](int l) { return a[l] > b[l] ? a[l] : b[l]; });
  bitop([](B x, B y) { return x & y; });
  bitop([](B x, B y) { return x | y; });
  bitop([](B x, B y) { return x ^ y; });
  bitop([](B x, B y) { return ~x & y; });
  lanes([&](int l) { return (l & 1) ? a[l] + b[l] : a[l] - b[l]; });
  lanes([&](int l) { return (l & 1) ? a[l] - b[l] : a[l] + b[l]; });
  // Lanes per 128-bit block (all lanes of a narrower backend).
  const int BL = std::min(16 / int(sizeof(T)), W);
  for (int high = 0; high < 2; ++high)
    lanes([&](int l) {
      const int from_lane = l / BL * BL + (l % BL) / 2 + high * BL / 2;
      return (l % 2) ? b[from_lane] : a[from_lane];
    });
  lanes([&](int l) { return ((0x96u >> l) & 1) ? b[l] : a[l]; });
  lanes([&](int l) { return from<T>(B(bits(a[l]) & ~(B(1) << (8 * sizeof(T) - 1)))); });
  lanes([&](int l) { return from<T>(B(bits(a[l]) ^ (B(1) << (8 * sizeof(T) - 1)))); });
  lanes([&](int l) { return a[l ^ (W / 2)]; });
  if (W >= 2) {
    lanes([&](int l) { return a[l ^ 1]; });
    lanes([&](int l) { return a[l & ~1]; });
    lanes([&](int l) { return a[l | 1]; });
    lanes([&](int l) {
      const int in = l % BL, at = l / BL * BL + 2 * (in % (BL / 2));
      const T* src = in < BL / 2 ? a : b;
      return src[at] + src[at + 1];
    });
    lanes([&](int l) { return a[1 + (l & 1)]; });
    lanes([&](int l) { return a[W - 2 + (l & 1)]; });
  }
  if (sizeof(T) == 4 && W % 4 == 0)
    for (unsigned m : {0x1Bu, 0xB4u})
      lanes([&](int l) {
        const int in = l % 4, from = l / 4 * 4 + int((m >> (2 * in)) & 3u);
        return in < 2 ? a[from] : b[from];
      });
  if (fused) {
    lanes([&](int l) { return fma_(a[l], b[l], c[l]); });
    lanes([&](int l) { return fma_(a[l], b[l], -c[l]); });
    lanes([&](int l) { return fma_(-a[l], b[l], c[l]); });
    lanes([&](int l) { return fma_(a[l], b[l], (l & 1) ? c[l] : -c[l]); });
    lanes([&](int l) { return fma_(a[l], b[l], (l & 1) ? -c[l] : c[l]); });
  }
  // The unfused forms: the product rounded, then the sum.
  lanes([&](int l) { return (l & 1) ? a[l] * b[l] + c[l] : a[l] * b[l] - c[l]; });
  lanes([&](int l) { return (l & 1) ? a[l] * b[l] - c[l] : a[l] * b[l] + c[l]; });
  if (W >= 2) {
    const int H = W / 2;
    for (int l = 0; l < H; ++l) o.push_back(a[l]);
    for (int l = 0; l < H; ++l) o.push_back(a[l + H]);
    for (int l = 0; l < H; ++l) o.push_back(a[l] + a[l + H]);
    lanes([&](int l) { return l < H ? a[l + H] : b[l - H]; });
  }
  // Reductions: fold halves (upper half as second operand of the sum, first
  // of the extremes), and neighbours first.
  std::vector<T> s(a, a + W);
  for (int w = W / 2; w >= 1; w /= 2)
    for (int l = 0; l < w; ++l) s[l] = s[l] + s[l + w];
  o.push_back(s[0]);
  s.assign(a, a + W);
  for (int st = 1; st < W; st *= 2)
    for (int l = 0; l + st < W; l += 2 * st) s[l] = s[l] + s[l + st];
  o.push_back(s[0]);
  for (int mx = 1; mx >= 0; --mx) {
    s.assign(a, a + W);
    for (int w = W / 2; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) {
        const T hi = s[l + w], lo = s[l];
        s[l] = mx ? (hi > lo ? hi : lo) : (hi < lo ? hi : lo);
      }
    o.push_back(s[0]);
  }
  o.push_back(a[0]);
  o.push_back(a[W - 1]);
  unsigned eq = 0;
  for (int l = 0; l < W; ++l) eq |= unsigned(a[l] == b[l]) << l;
  o.push_back(T(eq));
  lanes([&](int l) { return a[2 * l]; });
  for (int i = 0; i < W; ++i) lanes([&](int l) { return a[l * W + i]; });
  for (int n = 0; n <= W; ++n) lanes([&](int l) { return l < n ? a[l] : T(0); });
  return o;
}

// Every backend this machine runs: the SSE2, SSE3, AVX and AVX2 ones and
// their narrow halves, the emulations (AVX2 code), and the AVX-512 backend,
// each where the processor executes the code of the class it is built for
// (unit/simd/objects.txt, support/table_runs.h).
template <class T> std::vector<probe<T>> all_probes() {
  using list = probe_list<T> (*)();
  struct source {
    const char* isa;
    list probes;
  };
  source sources[5];
  if constexpr (sizeof(T) == 8) {
    sources[0] = {"sse2", &simd_test::probes_sse2_d};
    sources[1] = {"sse3", &simd_test::probes_sse3_d};
    sources[2] = {"avx2", &simd_test::probes_avx2_d};
    sources[3] = {"avx2", &simd_test::probes_emulated_d};
    sources[4] = {"avx512", &simd_test::probes_avx512_d};
  } else {
    sources[0] = {"sse2", &simd_test::probes_sse2_f};
    sources[1] = {"sse3", &simd_test::probes_sse3_f};
    sources[2] = {"avx2", &simd_test::probes_avx2_f};
    sources[3] = {"avx2", &simd_test::probes_emulated_f};
    sources[4] = {"avx512", &simd_test::probes_avx512_f};
  }
  std::vector<probe<T>> v;
  for (const source& s : sources)
    if (table_runs::class_runs_here(s.isa))
      v.insert(v.end(), s.probes().p, s.probes().p + s.probes().n);
  return v;
}

template <class T>
::testing::AssertionResult same_vec(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "value " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

template <class T> void check_batteries() {
  for (const auto& p : all_probes<T>())
    for (unsigned seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE(std::string(p.name) + " seed " + std::to_string(seed));
      operands<T> in(p.width, seed);
      std::vector<T> out(64 * p.width * p.width);
      const int n = p.battery(in.a.data(), in.b.data(), in.c.data(), out.data());
      out.resize(n);
      EXPECT_TRUE(same_vec(out, battery_model(p.width, p.fused, in.a.data(), in.b.data(),
                                              in.c.data())));
    }
}

TEST(SimdLayer, OperationsGiveTheInstructionsLaneResults) {
  check_batteries<double>();
  check_batteries<float>();
}

// A page whose successor is unmapped: partial loads and stores that end at
// its last element must not touch the next page, and leave the lanes and
// elements past n alone.
struct guarded_page {
  long size = sysconf(_SC_PAGESIZE);
  char* base;
  guarded_page() {
    base = static_cast<char*>(mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + size, size, PROT_NONE);
  }
  ~guarded_page() { munmap(base, 2 * size); }
  template <class T> T* end() { return reinterpret_cast<T*>(base + size); }
};

template <class T> void check_partial() {
  guarded_page g;
  for (const auto& p : all_probes<T>()) {
    SCOPED_TRACE(p.name);
    const int W = p.width;
    for (int n = 0; n <= W; ++n) {
      T* at = g.end<T>() - n;
      for (int l = 0; l < n; ++l) at[l] = T(l + 1);
      std::vector<T> out(W, T(-7));
      p.load_first(at, n, out.data());
      for (int l = 0; l < W; ++l) EXPECT_TRUE(same(out[l], l < n ? T(l + 1) : T(0))) << n;
      std::vector<T> v(W);
      for (int l = 0; l < W; ++l) v[l] = T(100 + l);
      T* before = at - 1;
      *before = T(-5);
      p.store_first(at, v.data(), n);
      for (int l = 0; l < n; ++l) EXPECT_EQ(at[l], T(100 + l));
      EXPECT_EQ(*before, T(-5));
    }
  }
}

TEST(SimdLayer, PartialLoadsAndStoresStayInsideTheirLanes) {
  check_partial<double>();
  check_partial<float>();
}

// Strided loads (gathers) and stores (scatters) with positive, negative and
// zero steps; a zero step stores the highest lane.
template <class T> void check_strided() {
  for (const auto& p : all_probes<T>()) {
    SCOPED_TRACE(p.name);
    const int W = p.width;
    for (i64 inc : {i64(1), i64(3), i64(-2), i64(0)}) {
      std::vector<T> mem(4 * W * 4 + 1);
      for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = T(i) + T(0.25);
      T* origin = mem.data() + 2 * W * 4;
      std::vector<T> out(W);
      p.gather(origin, inc, out.data());
      for (int l = 0; l < W; ++l) EXPECT_EQ(out[l], origin[l * inc]) << inc;
      std::vector<T> v(W);
      for (int l = 0; l < W; ++l) v[l] = T(-1 - l);
      std::vector<T> expect = mem;
      for (int l = 0; l < W; ++l) expect[origin - mem.data() + l * inc] = v[l];
      p.scatter(origin, inc, v.data());
      EXPECT_EQ(mem, expect) << inc;
    }
  }
}

TEST(SimdLayer, StridedLoadsAndStores) {
  check_strided<double>();
  check_strided<float>();
}

TEST(SimdLayer, MaskedFormsOfTheEmulationMatchTheInstructions) {
  SKIP_UNLESS_CLASS_RUNS("avx2");
  operands<double> in(8, 2);
  // The model: merge-masking keeps the first operand's lane, zero-masking
  // clears it, a masked load reads only the mask's lanes.
  for (unsigned m : {0x00u, 0x01u, 0xA5u, 0x7Fu, 0xFFu}) {
    std::vector<double> emu(43), want;
    simd_test::avx512_masked_emulated(in.a.data(), in.b.data(), in.c.data(), m, emu.data());
    auto on = [m](int l) { return (m >> l) & 1; };
    for (int l = 0; l < 8; ++l) want.push_back(on(l) ? std::fma(in.a[l], in.b[l], in.c[l]) : in.a[l]);
    for (int l = 0; l < 8; ++l) want.push_back(on(l) ? std::fma(in.a[l], in.b[l], in.c[l]) : 0.0);
    for (int l = 0; l < 8; ++l) want.push_back(on(l) ? in.b[l] : in.a[l]);
    for (int l = 0; l < 8; ++l) want.push_back(on(l) ? in.a[l] : in.c[l]);
    for (int l = 0; l < 8; ++l) want.push_back(on(l) ? in.a[l] + in.b[l] : in.c[l]);
    unsigned lt = 0, le = 0, eq = 0;
    for (int l = 0; l < 8; ++l) {
      lt |= unsigned(in.a[l] < in.b[l]) << l;
      le |= unsigned(in.a[l] <= in.b[l]) << l;
      eq |= unsigned(in.a[l] == in.b[l]) << l;
    }
    want.push_back(lt), want.push_back(le), want.push_back(eq);
    EXPECT_TRUE(same_vec(emu, want)) << "mask " << m;
    if (table_runs::class_runs_here("avx512")) {
      std::vector<double> nat(43);
      simd_test::avx512_masked_native(in.a.data(), in.b.data(), in.c.data(), m, nat.data());
      EXPECT_TRUE(same_vec(nat, emu)) << "mask " << m;
    }
  }
}

// Kernels written once over the layer: every element a multiply-add, fused
// on a backend with fused operations and rounded apart on one without, the
// bulk in whole blocks of U*W elements and the tail one at a time (axpy); 4W
// partial sums folded in the stated order (dot).
template <class T> void check_kernels() {
  for (const auto& p : all_probes<T>()) {
    if (!p.axpy) continue;
    SCOPED_TRACE(p.name);
    const int W = p.width;
    for (i64 n : {i64(0), i64(1), i64(4 * W - 1), i64(4 * W), i64(9 * W + 3), i64(40 * W + 1)}) {
      operands<T> in(int(n) + 1, unsigned(n) + 1);
      std::vector<T> x(in.a.begin(), in.a.begin() + n), y(in.b.begin(), in.b.begin() + n);
      std::vector<T> want = y;
      const T alpha = in.c[0];
      const i64 bulk = n / (4 * W) * (4 * W);
      auto madd = [&](T a, T b, T c) { return p.fused ? fma_(a, b, c) : a * b + c; };
      for (i64 i = 0; i < n; ++i) want[i] = madd(alpha, x[i], want[i]);
      p.axpy(n, alpha, x.data(), 1, y.data(), 1);
      EXPECT_TRUE(same_vec(y, want)) << n;

      std::vector<T> acc(4 * W, T(0));
      for (i64 i = 0; i < bulk; ++i) acc[i % (4 * W)] = madd(x[i], in.b[i], acc[i % (4 * W)]);
      // Each vector folded to half width, then (A' + B') + (C' + D'), then
      // halves folded down to one lane.
      // (A one-lane backend has nothing to fold.)
      const int HW = W == 1 ? 1 : W / 2;
      std::vector<T> h(HW);
      for (int l = 0; l < HW; ++l) {
        T f[4];
        for (int v = 0; v < 4; ++v)
          f[v] = W == 1 ? acc[v] : acc[v * W + l] + acc[v * W + l + W / 2];
        h[l] = (f[0] + f[1]) + (f[2] + f[3]);
      }
      for (int w = W / 4; w >= 1; w /= 2)
        for (int l = 0; l < w; ++l) h[l] = h[l] + h[l + w];
      T d = bulk > 0 ? h[0] : T(0);
      for (i64 i = bulk; i < n; ++i) d = d + x[i] * in.b[i];
      EXPECT_TRUE(same(p.dot(n, x.data(), 1, in.b.data(), 1), d)) << n;
    }
  }
}

TEST(SimdLayer, KernelsOverTheLayerFollowTheirOrderOnEveryBackend) {
  check_kernels<double>();
  check_kernels<float>();
}

// The GEMM engine with the 4 x 8 policy, on every fused backend, gives the
// HASWELL double micro-kernel's bits for every row and column tail, the
// 24-column groups with (k <= 298) and without the B copy, and the start
// from the first product (k >= 8, seen in the sign of a zero); nothing outside the m x n block of C is
// written. Float instances agree with each other the same way.
template <class T, class Ref>
void check_gemm(const std::vector<probe<T>>& probes, Ref reference) {
  for (i64 m : {1, 2, 3, 4, 5, 7, 9})
    for (i64 n : {1, 2, 3, 5, 8, 12, 15, 24, 31, 49})
      for (i64 k : {1, 7, 8, 13, 299}) {
        operands<T> in(1, unsigned(m * 10007 + n * 101 + k));
        std::uint64_t st = std::uint64_t(m * 7919 + n * 31 + k);
        auto next = [&]() {
          st = st * 6364136223846793005ull + 1442695040888963407ull;
          return T(double(std::int64_t(st >> 11) - (1ll << 52)) * 0x1p-52);
        };
        std::vector<T> pa(m * k), pb(k * n);
        for (auto& v : pa) v = next();
        for (auto& v : pb) v = next();
        if (n % 2) pa[0] = std::numeric_limits<T>::infinity();
        const i64 ldc = m + 3;
        std::vector<T> c0(ldc * (n + 1));
        for (auto& v : c0) v = next();
        // Signed zeros tell a sum started from the first product (-0.0)
        // from one started at +0.0.
        const bool zeros = (m + n) % 3 == 0;
        if (zeros) {
          for (auto& v : pa) v = T(-0.0);
          for (auto& v : pb) v = std::fabs(v);
          for (auto& v : c0) v = T(-0.0);
        }
        const T alpha = next();
        std::vector<T> want = c0;
        reference(m, n, k, alpha, pa.data(), pb.data(), want.data(), ldc);
        for (const auto& p : probes) {
          if (!p.gemm) continue;
          std::vector<T> got = c0;
          p.gemm(m, n, k, alpha, pa.data(), pb.data(), got.data(), ldc);
          EXPECT_TRUE(same_vec(got, want)) << p.name << " m " << m << " n " << n << " k " << k;
        }
      }
}

TEST(SimdLayer, GemmEngineInstanceGivesTheHaswellKernelsBits) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_HASWELL, "HASWELL");
  check_gemm<double>(all_probes<double>(), [](i64 m, i64 n, i64 k, double alpha, const double* a,
                                              const double* b, double* c, i64 ldc) {
    kolvane_HASWELL.dgemm_kernel(m, n, k, alpha, a, b, c, ldc);
  });
  const auto f = all_probes<float>();
  int avx2 = 0;
  while (std::string(f[avx2].name) != "avx2") ++avx2;
  check_gemm<float>(f, [&](i64 m, i64 n, i64 k, float alpha, const float* a, const float* b,
                           float* c, i64 ldc) { f[avx2].gemm(m, n, k, alpha, a, b, c, ldc); });
}

}  // namespace
