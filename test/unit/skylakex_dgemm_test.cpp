// The SKYLAKEX 16 x 2 double GEMM micro-kernel and its TRMM kernels,
// natively and on the AVX-512 emulation, bit for bit against scalar models
// of their order of operations (fused chains from +0.0, split sums in the
// 12-column blocks, alpha fused into the update of C or, for TRMM, C
// overwritten), with canaries around C.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/packed_panel_model.h"
#include "unit/simd/gemm16x2.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::bits;
using tesmira_test::packed_offset;

const tesmira::target_table& T = kolvane_SKYLAKEX;

bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

// Height of the row tile that holds row i of an m-row block: 16-row tiles,
// then one each of 8, 4, 2, 1 by the bits of m mod 16.
int tile_height(i64 i, i64 m) {
  if (i < m / 16 * 16) return 16;
  i64 s = m / 16 * 16;
  for (int h = 8; h >= 1; h /= 2)
    if ((m & h) && i < (s += h)) return h;
  return 0;
}

// The model: element (i, j) of C + alpha * A * B in the kernel's order.
double model(const std::vector<double>& a, i64 lda, const std::vector<double>& b, i64 ldb,
             i64 i, i64 j, i64 m, i64 n, i64 k, double alpha, double c) {
  const bool wide = j < n / 12 * 12;
  const int h = tile_height(i, m);
  const int S = !wide ? 1 : h == 4 ? 2 : h <= 2 ? 4 : 1;
  const i64 split_end = S == 1 ? 0 : k / S * S;
  auto prod = [&](i64 l) { return std::pair{a[i + l * lda], b[l + j * ldb]}; };
  double p[4] = {0.0, 0.0, 0.0, 0.0};
  for (i64 l = 0; l < split_end; ++l) {
    auto [x, y] = prod(l);
    p[l % S] = std::fma(x, y, p[l % S]);
  }
  double sum = S == 4 ? (p[0] + p[1]) + (p[2] + p[3]) : p[0] + p[1];
  for (i64 l = split_end; l < k; ++l) {
    auto [x, y] = prod(l);
    sum = std::fma(x, y, sum);
  }
  return std::fma(sum, alpha, c);
}

// Values with full significands, so that a changed order shows in the bits.
double value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0;
}

using kernel_fn = int (*)(i64, i64, i64, double, const double*, const double*, double*, i64);

// Packs A (m x k, column-major, not transposed) and B (k x n) with the set's
// copies, checks the packed layout, runs the kernel, and compares all of C
// (canaries included) with the model.
void check(kernel_fn kernel, const char* name, i64 m, i64 n, i64 k, double alpha,
           std::uint64_t seed) {
  const i64 lda = m + 1, ldb = k + 2, ldc = m + 3;
  std::vector<double> a(lda * k + 1), b(ldb * n + 1), c(ldc * (n + 1));
  for (double& x : a) x = value(seed);
  for (double& x : b) x = value(seed);
  for (double& x : c) x = value(seed);
  std::vector<double> pa(m * k + 1, -7.0), pb(k * n + 1, -7.0);
  T.dgemm_itcopy(k, m, a.data(), lda, pa.data());
  T.dgemm_oncopy(k, n, b.data(), ldb, pb.data());
  for (i64 l = 0; l < k; ++l) {
    for (i64 i = 0; i < m; ++i)
      ASSERT_EQ(bits(pa[packed_offset(i, l, m, k, 16)]), bits(a[i + l * lda])) << i << ',' << l;
    for (i64 j = 0; j < n; ++j)
      ASSERT_EQ(bits(pb[packed_offset(j, l, n, k, 2)]), bits(b[l + j * ldb])) << l << ',' << j;
  }
  ASSERT_EQ(pa[m * k], -7.0);
  ASSERT_EQ(pb[k * n], -7.0);
  const std::vector<double> c0 = c;
  kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = x % ldc, j = x / ldc;
    const double want = i < m && j < n ? model(a, lda, b, ldb, i, j, m, n, k, alpha, c0[x]) : c0[x];
    ASSERT_TRUE(bits(c[x]) == bits(want) || (std::isnan(c[x]) && std::isnan(want)))
        << name << " m " << m << " n " << n << " k " << k << " at " << i << ',' << j << ": "
        << c[x] << " where " << want << " was due";
  }
}

// Every row tile (m = 31 holds 16, 8, 4, 2, 1; 33 and 87 pairs of 16-row
// tiles, 87 with a lone 16-row tile and 7 rows after them), every column
// group (n up to 13, two 12-column groups, a 12- and a 10-column group),
// depths across the split-sum rests and the kernel's step-group
// changeovers, and one long enough for the prefetches of C to start within
// the depth loop.
void sweep(kernel_fn kernel, const char* name) {
  std::uint64_t seed = 1;
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 15, 16, 31, 33, 87})
    for (i64 n : {1, 2, 3, 5, 6, 8, 10, 11, 12, 13, 22, 24, 25})
      for (i64 k : {1, 2, 3, 4, 5, 7, 15, 16, 19, 20, 33, 100})
        for (double alpha : {1.0, -0.75}) {
          check(kernel, name, m, n, k, alpha, ++seed);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// The operands are packed by the SKYLAKEX copies, which are AVX-512 code.
TEST(SkylakexDgemmKernel, EmulatedMatchesModel) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the set's copies are not run";
  sweep(&simd_test::gemm16x2_emulated, "emulated");
}

TEST(SkylakexDgemmKernel, NativeMatchesModel) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native kernel is not run";
  sweep(T.dgemm_kernel, "native");
}

// alpha 0 still reads and rewrites C: a NaN in A reaches its row of C. An
// empty depth leaves C as it is (an empty product adds nothing, whatever
// alpha is), signed zeros included.
TEST(SkylakexDgemmKernel, AlphaZeroAndEmptyDepth) {
  for (kernel_fn kernel : {kernel_fn(&simd_test::gemm16x2_emulated), kernel_fn(T.dgemm_kernel)}) {
    if (kernel != kernel_fn(&simd_test::gemm16x2_emulated) && !native_avx512()) continue;
    const i64 m = 20, n = 13, k = 3;
    std::vector<double> pa(m * k, 1.0), pb(k * n, 2.0), c(m * n, 5.0);
    pa[packed_offset(17, 1, m, k, 16)] = __builtin_nan("");
    kernel(m, n, k, 0.0, pa.data(), pb.data(), c.data(), m);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i)
        if (i == 17) EXPECT_TRUE(std::isnan(c[i + j * m])) << i << ',' << j;
        else EXPECT_EQ(c[i + j * m], 5.0) << i << ',' << j;
    std::vector<double> z(m * n, -0.0);
    kernel(m, n, 0, __builtin_inf(), pa.data(), pb.data(), z.data(), m);
    for (double x : z) EXPECT_EQ(bits(x), bits(-0.0));
  }
}

}  // namespace

namespace {

// TRMM kernels: each tile (L) or column pair (R) takes the steps of its
// triangular window, split sums over the window in the 12-column blocks
// (R: over the steps all pairs of the block share, the staircase steps one
// at a time, after the combination for RN and before it into sum 0 for RT),
// then C := alpha * sum, C not read. Packed places outside every window
// hold NaN, so a read outside the window shows.
enum class tk { LN, LT, RN, RT };
using trmm_fn = int (*)(i64, i64, i64, double, double*, double*, double*, i64, i64);

i64 tile_start(i64 i, i64 m) {
  if (i < m / 16 * 16) return i / 16 * 16;
  i64 s = m / 16 * 16;
  for (int h = 8; h >= 1; h /= 2)
    if (m & h) {
      if (i < s + h) return s;
      s += h;
    }
  return -1;
}

struct window {
  i64 lo, hi, pre, split;
  int S;
};

window window_of(tk kind, i64 i, i64 j, i64 m, i64 n, i64 K, i64 d) {
  const bool left = kind == tk::LN || kind == tk::LT, upper = kind == tk::LN || kind == tk::RN;
  const int h = tile_height(i, m);
  const int S = j < n / 12 * 12 ? (h == 4 ? 2 : h <= 2 ? 4 : 1) : 1;
  window w{0, 0, 0, 0, S};
  if (left) {
    const i64 r0 = tile_start(i, m);
    w.lo = upper ? r0 + d : 0;
    w.hi = upper ? K : r0 + h + d;
    w.split = (w.hi - w.lo) / S * S;
    return w;
  }
  const bool pair = j < n / 2 * 2;
  const i64 jj = pair ? j / 2 * 2 : j, width = pair ? 2 : 1;
  w.lo = upper ? 0 : jj - d;
  w.hi = upper ? jj + width - d : K;
  if (S > 1) {
    const i64 jb = j / 12 * 12;
    if (upper) {
      w.split = (jb + 2 - d) / S * S;
    } else {
      const i64 common = jb + 10 - d;
      w.pre = common - w.lo;
      w.split = (K - common) / S * S;
    }
  }
  return w;
}

void check_trmm(trmm_fn kernel, const char* name, tk kind, i64 m, i64 n, i64 K, i64 d,
                double alpha, std::uint64_t seed) {
  const double nan = __builtin_nan("");
  std::vector<double> pa(m * K + 1, -7.0), pb(K * n + 1, -7.0);
  // Steps that some window of a row (L: of the other operand) reads.
  auto reads = [&](i64 i, i64 j, i64 l) {
    const window w = window_of(kind, i, j, m, n, K, d);
    return l >= w.lo && l < w.hi;
  };
  for (i64 i = 0; i < m; ++i)
    for (i64 l = 0; l < K; ++l) {
      bool r = false;
      for (i64 j = 0; j < n && !r; ++j) r = reads(i, j, l);
      pa[packed_offset(i, l, m, K, 16)] = r ? value(seed) : nan;
    }
  for (i64 j = 0; j < n; ++j)
    for (i64 l = 0; l < K; ++l) {
      bool r = false;
      for (i64 i = 0; i < m && !r; ++i) r = reads(i, j, l);
      pb[packed_offset(j, l, n, K, 2)] = r ? value(seed) : nan;
    }
  const i64 ldc = m + 3;
  std::vector<double> c(ldc * (n + 1), nan);
  for (i64 x = 0; x < i64(c.size()); ++x)
    if (x % ldc >= m || x / ldc >= n) c[x] = value(seed);
  const std::vector<double> c0 = c;
  kernel(m, n, K, alpha, pa.data(), pb.data(), c.data(), ldc, d);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = x % ldc, j = x / ldc;
    double want = c0[x];
    if (i < m && j < n) {
      const window w = window_of(kind, i, j, m, n, K, d);
      auto prod = [&](i64 l) {
        return std::pair{pa[packed_offset(i, l, m, K, 16)], pb[packed_offset(j, l, n, K, 2)]};
      };
      double p[4] = {0.0, 0.0, 0.0, 0.0};
      i64 l = w.lo;
      for (; l < w.lo + w.pre; ++l) p[0] = std::fma(prod(l).first, prod(l).second, p[0]);
      for (; l < w.lo + w.pre + w.split; ++l) {
        const int q = int((l - w.lo - w.pre) % w.S);
        p[q] = std::fma(prod(l).first, prod(l).second, p[q]);
      }
      double sum = w.S == 4 ? (p[0] + p[1]) + (p[2] + p[3]) : w.S == 2 ? p[0] + p[1] : p[0];
      for (; l < w.hi; ++l) sum = std::fma(prod(l).first, prod(l).second, sum);
      want = alpha * sum;
    }
    ASSERT_TRUE(bits(c[x]) == bits(want) || (std::isnan(c[x]) && std::isnan(want)))
        << name << " kind " << int(kind) << " m " << m << " n " << n << " K " << K << " d " << d
        << " at " << i << ',' << j << ": " << c[x] << " where " << want << " was due";
  }
}

// Every row tile and column group; L with the diagonal at 0, 5 and 16 steps
// in and depths just past the triangle (47 rows: windows of more than 48
// steps), R with d 0, -5 and -16 (R: groups of one to six column pairs, the
// 16-row tiles in pairs and alone).
void sweep_trmm(const trmm_fn (&kernels)[4], const char* name) {
  std::uint64_t seed = 3;
  for (tk kind : {tk::LN, tk::LT, tk::RN, tk::RT}) {
    const bool left = kind == tk::LN || kind == tk::LT;
    for (i64 m : {1, 2, 3, 4, 5, 7, 8, 16, 20, 31, 47})
      for (i64 n : {1, 2, 3, 5, 6, 8, 11, 12, 13, 20, 22, 25})
        for (i64 d : {0, 5, 16})
          for (i64 extra : {0, 3}) {
            const i64 dd = left ? d : -d, K = left ? m + d + extra : n + d + extra;
            check_trmm(kernels[int(kind)], name, kind, m, n, K, dd, (m + n) % 2 ? 1.0 : -0.75,
                       ++seed);
            if (::testing::Test::HasFatalFailure()) return;
          }
  }
}

TEST(SkylakexDtrmmKernel, EmulatedMatchesModel) {
  const trmm_fn k[4] = {&simd_test::trmm16x2_LN_emulated, &simd_test::trmm16x2_LT_emulated,
                        &simd_test::trmm16x2_RN_emulated, &simd_test::trmm16x2_RT_emulated};
  sweep_trmm(k, "emulated");
}

TEST(SkylakexDtrmmKernel, NativeMatchesModel) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native kernel is not run";
  const trmm_fn k[4] = {T.dtrmm_kernel_LN, T.dtrmm_kernel_LT, T.dtrmm_kernel_RN, T.dtrmm_kernel_RT};
  sweep_trmm(k, "native");
}

// The Level-1 slots that are the HASWELL set's code give HASWELL's results
// (NaN placement, zero and negative increments, lengths around the blocks).
TEST(SkylakexLevel1, SameAsHaswell) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the native kernels are not run";
  const tesmira::target_table& H = kolvane_HASWELL;
  const double nan = __builtin_nan(""), inf = __builtin_inf();
  std::uint64_t seed = 7;
  for (i64 n : {0, 1, 3, 8, 17, 64, 101})
    for (i64 inc : {1, 2, -1, 0})
      for (int special = 0; special < 4; ++special) {
        const i64 len = 2 * (n + 1) * 3 + 8;
        std::vector<double> x(len);
        for (double& v : x) v = value(seed);
        if (special == 1) x[len / 2] = nan;
        if (special == 2) x[len / 2 + 1] = -inf;
        if (special == 3) x[len / 2] = -0.0;
        const double* px = x.data() + len / 2;
        auto same = [](double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); };
        const char* what = "";
        auto ctx = [&] { return ::testing::Message() << what << " n " << n << " inc " << inc << " case " << special; };
        using red = double (*)(i64, const double*, i64);
        using ired = i64 (*)(i64, const double*, i64);
        const std::pair<red, red> reds[] = {{T.damax_k, H.damax_k}, {T.damin_k, H.damin_k},
                                            {T.dmax_k, H.dmax_k},   {T.dmin_k, H.dmin_k},
                                            {T.dnrm2_k, H.dnrm2_k}};
        for (auto [s, h] : reds) EXPECT_TRUE(same(s(n, px, inc), h(n, px, inc))) << ctx();
        const std::pair<ired, ired> ireds[] = {{T.idamax_k, H.idamax_k}, {T.idamin_k, H.idamin_k},
                                               {T.idmax_k, H.idmax_k},   {T.idmin_k, H.idmin_k}};
        for (auto [s, h] : ireds) EXPECT_EQ(s(n, px, inc), h(n, px, inc)) << ctx();
        std::vector<double> y1(len, 3.0), y2(len, 3.0);
        what = "copy";
        T.dcopy_k(n, px, inc, y1.data() + len / 2, inc);
        H.dcopy_k(n, px, inc, y2.data() + len / 2, inc);
        for (i64 t = 0; t < len; ++t) ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        what = "swap";
        std::vector<double> x1 = x, x2 = x;
        T.dswap_k(n, 0, 0, 0.0, x1.data() + len / 2, inc, y1.data() + len / 2, 1, nullptr, 0, nullptr);
        H.dswap_k(n, 0, 0, 0.0, x2.data() + len / 2, inc, y2.data() + len / 2, 1, nullptr, 0, nullptr);
        for (i64 t = 0; t < len; ++t) {
          ASSERT_EQ(bits(x1[t]), bits(x2[t])) << ctx();
          ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        }
      }
}

}  // namespace
