// The BULLDOZER double kernels of the set's own orders against scalar
// models of those orders, bit for bit: the TRMM tiles over their windows,
// the four TRSM kernels (LN and RT through the table's GEMM slot, LT and RN
// on their own with the right-hand sides from the packed panel), the dot
// product, dsdot, gemv_n and gemv_t, the symmetric products, and the
// row-interchange copy. The kernels use FMA4: the tests run where the
// processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "unit/haswell_dl_support.h"

using namespace dl;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;

namespace {

bool table_runs_here() {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return true;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma4");
#endif
}
#define SKIP_WITHOUT_TABLE() \
  if (!table_runs_here()) GTEST_SKIP() << "no FMA4 on this processor: the table is not run"

const tesmira::target_table& bd() { return kolvane_BULLDOZER; }

// Points `kolvane` at the BULLDOZER table for the length of a test.
struct installed {
  tesmira::target_table* saved = kolvane;
  installed() { kolvane = const_cast<tesmira::target_table*>(&kolvane_BULLDOZER); }
  ~installed() { kolvane = saved; }
};

::testing::AssertionResult same_all(const std::vector<double>& got,
                                    const std::vector<double>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (bits(got[i]) != bits(want[i]) && !(std::isnan(got[i]) && std::isnan(want[i])))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i]
                                           << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(std::max<i64>(n, 0));
  for (double& x : v) x = r.value();
  return v;
}

// ---- TRMM --------------------------------------------------------------------

// C(i, j) := alpha * s, s the fused chain from +0.0 over the window of the
// element's tile (rows in tiles of 8, 4, 2, 1; columns in pairs, then one):
// LN [r + d, K), LT [0, r + h + d), RN [0, s + w - d), RT [s - d, K).
TEST(BulldozerDouble, TrmmKernelsSumEachTileOverItsWindow) {
  SKIP_WITHOUT_TABLE();
  struct variant {
    const char* name;
    tesmira::tf_tri_kernel<double>* fn;
    bool left, upper;
  };
  const variant vs[] = {{"LN", bd().dtrmm_kernel_LN, true, true},
                        {"LT", bd().dtrmm_kernel_LT, true, false},
                        {"RN", bd().dtrmm_kernel_RN, false, true},
                        {"RT", bd().dtrmm_kernel_RT, false, false}};
  rng r(2);
  for (const auto& v : vs)
    for (auto [m, n] : {std::pair<i64, i64>{15, 3}, {8, 2}, {1, 1}, {7, 5}, {16, 4}, {3, 8}})
      for (i64 shift : {0, 3, 8}) {
        const i64 d = v.left ? shift : -shift;
        const i64 k = (v.left ? m : n) + shift;
        auto window = [&](i64 i, i64 j, i64& lo, i64& hi) {
          const auto rt = panel_of(i, m, 8), cp = panel_of(j, n, 2);
          if (v.left) {
            lo = v.upper ? d + rt.start : 0;
            hi = v.upper ? k : d + rt.start + rt.width;
          } else {
            lo = v.upper ? 0 : cp.start - d;
            hi = v.upper ? cp.start + cp.width - d : k;
          }
          lo = std::max<i64>(lo, 0);
          hi = std::min<i64>(hi, k);
        };
        std::vector<double> pa(m * k, kNaN), pb(n * k, kNaN);
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            i64 lo, hi;
            window(i, j, lo, hi);
            for (i64 l = lo; l < hi; ++l) {
              pa[packed_offset(i, l, m, k, 8)] = r.value();
              pb[packed_offset(j, l, n, k, 2)] = r.value();
            }
          }
        const i64 ldc = m + 3;
        std::vector<double> c(ldc * n + 1, kNaN), want = c;
        const double alpha = -1.25;
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            i64 lo, hi;
            window(i, j, lo, hi);
            double s = 0.0;
            for (i64 l = lo; l < hi; ++l)
              s = std::fma(pa[packed_offset(i, l, m, k, 8)], pb[packed_offset(j, l, n, k, 2)], s);
            want[1 + i + j * ldc] = alpha * s;
          }
        v.fn(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc, d);
        EXPECT_TRUE(same_all(c, want)) << v.name << " " << m << "x" << n << " offset " << d;
      }
  // Zero extents leave C unwritten.
  std::vector<double> a(64, 1.0), b(16, 1.0), c(16, kCanary);
  for (const auto& v : vs) {
    v.fn(0, 2, 8, 1.0, a.data(), b.data(), c.data(), 8, 0);
    v.fn(8, 0, 8, 1.0, a.data(), b.data(), c.data(), 8, 0);
    v.fn(8, 2, 0, 1.0, a.data(), b.data(), c.data(), 8, 0);
  }
  for (double x : c) EXPECT_EQ(bits(x), bits(kCanary));
}

// ---- TRSM --------------------------------------------------------------------

enum class kind { LN, LT, RN, RT };

struct span {
  i64 start, size;
};
std::vector<span> spans(i64 extent, int u, bool backward) {
  std::vector<span> v;
  i64 s = 0;
  for (; s + u <= extent; s += u) v.push_back({s, u});
  for (i64 h = u / 2; h >= 1; h /= 2)
    if (extent & h) v.push_back({s, h}), s += h;
  if (backward) std::reverse(v.begin(), v.end());
  return v;
}

// The order of the four kernels, block by block: R from C (LN, RT) or from
// the panel of the unknowns (LT, RN); R := R - acc over the solved
// positions (acc the fused chain from +0.0, ascending), rounded once; the
// solve with fused updates (LT, RN, and the full 8 x 2 blocks of LN and RT)
// or with a rounded product and a rounded subtraction; every solution into
// C and into the panel of the unknowns.
void trsm_model(kind kd, i64 m, i64 n, i64 k, double* pa, double* pb, double* c, i64 ldc,
                i64 doff) {
  if (m <= 0 || n <= 0) return;
  const bool left = kd == kind::LN || kd == kind::LT;
  const bool fwd = kd == kind::LT || kd == kind::RN;
  const bool own = fwd;
  i64 d = left ? 0 : (fwd ? -doff : n - doff);
  for (const auto& cg : spans(n, 2, !left && !fwd)) {
    if (left) d = fwd ? doff : m + doff;
    for (const auto& rt : spans(m, 8, left && !fwd)) {
      const i64 h = rt.size, w = cg.size;
      double* a = pa + rt.start * k;
      double* b = pb + cg.start * k;
      double* ct = c + rt.start + cg.start * ldc;
      auto C = [&](i64 i, i64 j) -> double& { return ct[i + j * ldc]; };
      const bool fused = own || (h == 8 && w == 2);
      auto sub = [&](double cv, double x, double t) {
        return fused ? std::fma(-x, t, cv) : cv - x * t;
      };
      const i64 base = fwd ? d : d - (left ? h : w);  // first diagonal position
      const i64 lo = fwd ? 0 : d, hi = fwd ? d : k;   // the solved positions
      for (i64 j = 0; j < w; ++j)
        for (i64 i = 0; i < h; ++i) {
          double R = !own ? C(i, j) : left ? b[(base + i) * w + j] : a[(base + j) * h + i];
          if (hi > lo) {
            double acc = 0.0;
            for (i64 p = lo; p < hi; ++p) acc = std::fma(a[p * h + i], b[p * w + j], acc);
            R = R - acc;
          }
          C(i, j) = R;
        }
      if (left) {
        for (i64 s = 0; s < h; ++s) {
          const i64 i = fwd ? s : h - 1 - s;
          for (i64 j = 0; j < w; ++j) {
            const double x = C(i, j) * a[(base + i) * h + i];
            b[(base + i) * w + j] = x;
            C(i, j) = x;
            for (i64 l = fwd ? i + 1 : 0; l < (fwd ? h : i); ++l)
              C(l, j) = sub(C(l, j), x, a[(base + i) * h + l]);
          }
        }
        d += fwd ? h : -h;
      } else {
        for (i64 s = 0; s < w; ++s) {
          const i64 i = fwd ? s : w - 1 - s;
          for (i64 j = 0; j < h; ++j) {
            const double x = C(j, i) * b[(base + i) * w + i];
            a[(base + i) * h + j] = x;
            C(j, i) = x;
            for (i64 l = fwd ? i + 1 : 0; l < (fwd ? w : i); ++l)
              C(j, l) = sub(C(j, l), x, b[(base + i) * w + l]);
          }
        }
      }
    }
    if (!left) d += fwd ? cg.size : -cg.size;
  }
}

// The triangle's panel with its stored side and diagonal, the other side
// NaN (never read); the panel of the unknowns and C random and unrelated,
// so that where each kernel takes its right-hand sides shows.
TEST(BulldozerDouble, TrsmKernelsFollowTheirOrders) {
  SKIP_WITHOUT_TABLE();
  installed on;
  rng g(23);
  tesmira::tf_tri_kernel<double>* fns[] = {bd().dtrsm_kernel_LN, bd().dtrsm_kernel_LT,
                                           bd().dtrsm_kernel_RN, bd().dtrsm_kernel_RT};
  const char* names[] = {"LN", "LT", "RN", "RT"};
  int failures = 0;
  for (kind kd : {kind::LN, kind::LT, kind::RN, kind::RT})
    for (i64 m : {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24})
      for (i64 n : {0, 1, 2, 3, 5, 6, 11})
        for (i64 extra : {0, 5}) {
          const bool left = kd == kind::LN || kd == kind::LT;
          const bool fwd = kd == kind::LT || kd == kind::RN;
          const i64 tw = left ? m : n, k = tw + extra;
          for (i64 shift : {i64(0), extra}) {
            if (shift == 0 && extra) continue;
            const i64 doff = left ? shift : -shift;
            std::vector<double> tri(tw * k, kNaN);
            const int u = left ? 8 : 2;
            for (i64 j = 0; j < tw; ++j) {
              const i64 dj = left ? j + doff : j - doff;
              for (i64 kk = 0; kk < k; ++kk)
                if (kk == dj || ((kk < dj) == fwd))
                  tri[packed_offset(j, kk, tw, k, u)] =
                      kk == dj ? 0.75 + 0.5 * std::fabs(g.value()) / 8 : 0.25 * g.value();
            }
            std::vector<double> rhs = randoms((left ? n : m) * k, g);
            std::vector<double> pa = left ? tri : rhs, pb = left ? rhs : tri;
            const i64 ldc = m + 2;
            std::vector<double> c = randoms(ldc * (n + 1), g);
            std::vector<double> wa = pa, wb = pb, wc = c;
            fns[int(kd)](m, n, k, 2.0, pa.data(), pb.data(), c.data(), ldc, doff);
            trsm_model(kd, m, n, k, wa.data(), wb.data(), wc.data(), ldc, doff);
            const std::string at = std::string(names[int(kd)]) + " m " + std::to_string(m) +
                                   " n " + std::to_string(n) + " offset " + std::to_string(doff);
            for (auto [got, want, what] :
                 {std::tuple{&c, &wc, "C"}, std::tuple{&pa, &wa, "A"}, std::tuple{&pb, &wb, "B"}}) {
              const auto r = same_all(*got, *want);
              if (!r && ++failures <= 10) ADD_FAILURE() << at << " " << what << ": " << r.message();
            }
          }
        }
  EXPECT_EQ(failures, 0);
}

// ---- Level 1 -----------------------------------------------------------------

// Lane l of P_q as the kernel keeps them (see kernel/BULLDOZER/dl12.h).
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  double p[4][2] = {};
  if (incx == 1 && incy == 1) {
    if (reinterpret_cast<std::uintptr_t>(y) % 16 != 0) {
      p[0][0] = x[0] * y[0];
      ++x, ++y, --n;
    }
    const i64 nb = n / 16 * 16;
    i64 i = 0;
    for (; i < nb; ++i) p[(i / 2) % 4][i % 2] = std::fma(x[i], y[i], p[(i / 2) % 4][i % 2]);
    const i64 r = n - nb;
    auto pairs = [&](int count) {
      for (int q = 0; q < count; ++q, i += 2)
        for (int l = 0; l < 2; ++l) p[q][l] = std::fma(x[i + l], y[i + l], p[q][l]);
    };
    if (r & 8) pairs(4);
    if (r & 4) pairs(2);
    if (r & 2) pairs(1);
    if (r & 1) p[0][0] = std::fma(x[i], y[i], p[0][0]);
  } else {
    for (i64 i = 0; i < n; ++i) {
      const int q = i < (n & ~i64(7)) ? int(i % 4) : 0;
      p[q][0] = std::fma(x[i * incx], y[i * incy], p[q][0]);
    }
  }
  double t[2];
  for (int l = 0; l < 2; ++l) t[l] = (p[0][l] + p[1][l]) + (p[2][l] + p[3][l]);
  return t[0] + t[1];
}

TEST(BulldozerDouble, DotFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(4);
  for (i64 n : {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1001})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}, {3, 2}, {0, 1}})
      for (int off : {0, 1}) {
        strided x(n, ix == 0 ? 1 : ix, off), y(n, iy, 1 - off);
        fill_random(x, r);
        fill_random(y, r);
        const double got = bd().ddot_k(n, x.ptr(), ix, y.ptr(), iy);
        const double want = dot_model(n, x.ptr(), ix, y.ptr(), iy);
        EXPECT_TRUE(same(got, want)) << "n " << n << " incs " << ix << "," << iy << " offset "
                                     << off << ": " << got << " vs " << want;
      }
  const double a[] = {1, 2, 3}, b[] = {4, 5, 6};
  EXPECT_EQ(bd().ddot_k(3, a, 1, b, 1), 32.0);
  EXPECT_EQ(bd().ddot_k(-1, a, 1, b, 1), 0.0);
}

// dsdot: with unit increments each block of 32 in four fused four-lane float
// sums (element j of the block into lane j mod 4 of F((j div 4) mod 4)),
// S = (F0 + F1) + (F2 + F3), (S0 + S1) + (S2 + S3), widened into the block
// sum; the rest as exact double products summed from 0.0; block sum + rest.
TEST(BulldozerDouble, DsdotFollowsItsOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(5);
  for (i64 n : {1, 31, 32, 33, 64, 100}) {
    std::vector<float> x(n), y(n);
    for (float& v : x) v = float(r.value());
    for (float& v : y) v = float(r.value());
    double d = 0.0;
    const i64 n32 = n / 32 * 32;
    for (i64 b = 0; b < n32; b += 32) {
      float f[4][4] = {};
      for (int j = 0; j < 32; ++j)
        f[(j / 4) % 4][j % 4] = std::fma(x[b + j], y[b + j], f[(j / 4) % 4][j % 4]);
      float s[4];
      for (int l = 0; l < 4; ++l) s[l] = (f[0][l] + f[1][l]) + (f[2][l] + f[3][l]);
      d = d + double((s[0] + s[1]) + (s[2] + s[3]));
    }
    double t = 0.0;
    for (i64 i = n32; i < n; ++i) t = t + double(x[i]) * double(y[i]);
    EXPECT_TRUE(same(bd().dsdot_k(n, x.data(), 1, y.data(), 1), d + t)) << n;
  }
  // The Part's example: 1 + 2^-11 + 2^-24 in double, rounded in float in a
  // whole block.
  std::vector<float> x(32, 0.0f);
  x[0] = 1.0f + 0x1p-12f;
  EXPECT_EQ(bd().dsdot_k(31, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11 + 0x1p-24);
  EXPECT_EQ(bd().dsdot_k(32, x.data(), 1, x.data(), 1), 1.0 + 0x1p-11);
}

// ---- Level 2 -----------------------------------------------------------------

// gemv_n: w_i from y_i (y contiguous on a 16-byte boundary) or from 0.0,
// w_i := fma(A(i, j), alpha*x_j, w_i) in column order, then y_i + w_i.
// gemv_t: per column s = lane 0 + lane 1 of its accumulators (one for the
// columns of the 8- and 4-column blocks, two for the 2- and 1-column ones,
// row pair p into the second when p is odd), y_j + alpha * s.
TEST(BulldozerDouble, GemvSumsFollowTheirOrders) {
  SKIP_WITHOUT_TABLE();
  rng r(9);
  for (auto [m, n] : {std::pair<i64, i64>{15, 15}, {1, 1}, {16, 8}, {33, 7}, {2, 13}, {9, 22}})
    for (auto [ix, iy, off] :
         {std::tuple<i64, i64, int>{1, 1, 0}, {1, 1, 1}, {2, -1, 0}, {-3, 2, 1}}) {
      const i64 lda = m + 1;
      const std::vector<double> a = randoms(lda * n, r);
      const double alpha = -0.625;
      std::vector<double> buffer(16 * ((std::max(m, n) + 16) / 16) + 16);
      {  // gemv_n
        strided x(n, ix, 1), y(m, iy, off);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want(m);
        const bool direct = iy == 1 && reinterpret_cast<std::uintptr_t>(y.ptr()) % 16 == 0;
        for (i64 i = 0; i < m; ++i) {
          double w = direct ? y[i] : 0.0;
          for (i64 j = 0; j < n; ++j) w = std::fma(a[i + j * lda], alpha * x[j], w);
          want[i] = direct ? w : y[i] + w;
        }
        bd().dgemv_n(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), m)) << "gemv_n " << m << "x" << n;
        EXPECT_TRUE(y.canaries_intact());
      }
      {  // gemv_t
        strided x(m, ix, 1), y(n, iy, off);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want(n);
        for (i64 j = 0; j < n; ++j) {
          const bool one = j < n / 8 * 8 || (j < n / 4 * 4 && (n & 4));
          double acc[2][2] = {};
          for (i64 i = 0; i < m; ++i) {
            const bool last = (m & 1) && i == m - 1;  // a single row: lane 0 of the first
            const int v = one || last ? 0 : int((i / 2) & 1);
            const int lane = last ? 0 : int(i & 1);
            acc[v][lane] = std::fma(x[i], a[i + j * lda], acc[v][lane]);
          }
          double s0 = acc[0][0], s1 = acc[0][1];
          if (!one) s0 = s0 + acc[1][0], s1 = s1 + acc[1][1];
          want[j] = y[j] + alpha * (s0 + s1);
        }
        bd().dgemv_t(m, n, 0, alpha, a.data(), lda, x.ptr(), ix, y.ptr(), iy, buffer.data());
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n)) << "gemv_t " << m << "x" << n;
        EXPECT_TRUE(y.canaries_intact());
      }
    }
}

// The symmetric products on integer-valued data (every sum exact): y +
// alpha * A * x over the columns the call names, through every path of the
// routines (strided, short, long with the helpers).
TEST(BulldozerDouble, SymmetricProductsAddTheirShares) {
  SKIP_WITHOUT_TABLE();
  rng r(11);
  for (i64 m : {1, 5, 12, 13, 16, 20, 37, 64})
    for (i64 offset : {m, m / 2, i64(1)})
      for (bool upper : {true, false})
        for (i64 inc : {1, 2}) {
          if (offset < 1) continue;
          const i64 lda = m + 1;
          std::vector<double> a(lda * m);
          for (double& v : a) v = double(r.below(9) - 4);
          std::vector<double> x(m * inc), y(m * inc), want;
          for (double& v : x) v = double(r.below(7) - 3);
          for (double& v : y) v = double(r.below(7) - 3);
          want = y;
          const i64 j0 = upper ? m - offset : 0, j1 = upper ? m : offset;
          for (i64 j = j0; j < j1; ++j)
            for (i64 i = 0; i < m; ++i) {
              const bool stored = upper ? i <= j : i >= j;
              if (!stored) continue;
              const double v = a[i + j * lda];
              want[i * inc] += 2.0 * v * x[j * inc];
              if (i != j) want[j * inc] += 2.0 * v * x[i * inc];
            }
          (upper ? bd().dsymv_U : bd().dsymv_L)(m, offset, 2.0, a.data(), lda, x.data(), inc,
                                                y.data(), inc, nullptr);
          EXPECT_EQ(y, want) << (upper ? "U" : "L") << " m " << m << " offset " << offset
                             << " inc " << inc;
        }
}

// The symmetric products' order with unit increments (HASWELL's routines
// over this set's two-lane helpers): blocks of four columns; the helper
// rows two at a time, y_i := fma(a3, t3, fma(a2, t2, fma(a1, t1, fma(a0,
// t0, y_i)))) and per column lane (i mod 2) of its accumulator := fma(a_c,
// x_i, ...), s_c = lane 0 + lane 1 added to the column sum; the other rows
// with rounded products.
struct symv_model {
  i64 m;
  double alpha;
  const double* a;
  i64 lda;
  const double* x;
  double* y;
  double A(i64 i, i64 j) const { return a[i + j * lda]; }
  void helper(i64 from, i64 to, i64 j, const double* t1, double* t2) const {
    double acc[4][2] = {};
    for (i64 i = from; i < to; ++i) {
      double v = y[i];
      for (int c = 0; c < 4; ++c) v = std::fma(A(i, j + c), t1[c], v);
      y[i] = v;
      for (int c = 0; c < 4; ++c) acc[c][i & 1] = std::fma(A(i, j + c), x[i], acc[c][i & 1]);
    }
    for (int c = 0; c < 4; ++c) t2[c] = (acc[c][0] + acc[c][1]) + t2[c];
  }
  void upper_column(i64 j) const {
    const double t1 = alpha * x[j];
    double t2 = 0.0;
    for (i64 i = 0; i < j; ++i) {
      y[i] = y[i] + t1 * A(i, j);
      t2 = t2 + A(i, j) * x[i];
    }
    y[j] = y[j] + (t1 * A(j, j) + alpha * t2);
  }
  void lower_column(i64 j) const {
    const double t1 = alpha * x[j];
    y[j] = y[j] + t1 * A(j, j);
    double t2 = 0.0;
    for (i64 i = j + 1; i < m; ++i) {
      y[i] = y[i] + t1 * A(i, j);
      t2 = t2 + A(i, j) * x[i];
    }
    y[j] = y[j] + alpha * t2;
  }
  void upper(i64 offset) const {
    const i64 j0 = m - offset, jend = offset < 16 ? j0 : m - (offset & 3);
    for (i64 j = j0; j < jend; j += 4) {
      double t1[4], t2[4] = {};
      for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
      const i64 j1 = j & ~i64(7);
      if (j1 > 0) helper(0, j1, j, t1, t2);
      double part[4] = {};
      for (i64 i = j1; i < j; ++i) {
        y[i] = y[i] + (((A(i, j) * t1[0] + A(i, j + 1) * t1[1]) + A(i, j + 2) * t1[2]) +
                       A(i, j + 3) * t1[3]);
        for (int c = 0; c < 4; ++c) part[c] = part[c] + A(i, j + c) * x[i];
      }
      for (int c = 0; c < 4; ++c) t2[c] = t2[c] + part[c];
      for (int c = 0; c < 4; ++c) {
        for (i64 i = j; i < j + c; ++i) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
        y[j + c] = y[j + c] + (t1[c] * A(j + c, j + c) + alpha * t2[c]);
      }
    }
    for (i64 j = jend; j < m; ++j) upper_column(j);
  }
  void lower(i64 offset) const {
    const i64 off4 = offset & ~i64(3), m4 = m & ~i64(3);
    for (i64 j = 0; j < off4; j += 4) {
      double t1[4], t2[4] = {};
      for (int c = 0; c < 4; ++c) {
        t1[c] = alpha * x[j + c];
        y[j + c] = y[j + c] + t1[c] * A(j + c, j + c);
      }
      for (int c = 0; c < 3; ++c)
        for (i64 i = j + c + 1; i < j + 4; ++i) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
      i64 i = j + 4;
      if (m - j >= 13) {
        helper(i, m4, j, t1, t2);
        i = m4;
      }
      for (; i < m; ++i)
        for (int c = 0; c < 4; ++c) {
          y[i] = y[i] + t1[c] * A(i, j + c);
          t2[c] = t2[c] + A(i, j + c) * x[i];
        }
      for (int c = 0; c < 4; ++c) y[j + c] = y[j + c] + alpha * t2[c];
    }
    for (i64 j = off4; j < offset; ++j) lower_column(j);
  }
};

TEST(BulldozerDouble, SymmetricProductsFollowTheirOrder) {
  SKIP_WITHOUT_TABLE();
  rng r(12);
  for (i64 m : {4, 12, 13, 15, 16, 17, 20, 33, 64})
    for (i64 offset : {m, m - 1, m / 2, i64(16)})
      for (bool upper : {true, false}) {
        if (offset < 1 || offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<double> a = randoms(lda * m, r), x = randoms(m, r);
        std::vector<double> y = randoms(m, r), want = y;
        const double alpha = 1.25;
        symv_model md{m, alpha, a.data(), lda, x.data(), want.data()};
        if (upper)
          md.upper(offset);
        else
          md.lower(offset);
        (upper ? bd().dsymv_U : bd().dsymv_L)(m, offset, alpha, a.data(), lda, x.data(), 1,
                                              y.data(), 1, nullptr);
        EXPECT_TRUE(same_all(y, want)) << (upper ? "U" : "L") << " m " << m << " offset "
                                       << offset;
      }
}

// ---- Row interchanges ----------------------------------------------------------

// The cases of the pair table: the packed rows and the rows written into
// the matrix.
TEST(BulldozerDouble, LaswpCopyTakesRowsInPairs) {
  SKIP_WITHOUT_TABLE();
  const i64 lda = 6;
  auto run = [&](i64 n, i64 k1, i64 k2, std::vector<int> ipiv, std::vector<double>& a) {
    ipiv.resize(lda, 1);
    std::vector<double> buf((k2 - k1 + 1) * n + 4, kCanary);
    bd().dlaswp_ncopy(n, k1, k2, a.data(), lda, ipiv.data(), buf.data());
    return buf;
  };
  auto matrix = [&](i64 n) {
    std::vector<double> a(lda * n);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < lda; ++i) a[i + j * lda] = double(10 * (i + 1) + j);  // A(r, c) = 10r + c
    return a;
  };
  {
    auto a = matrix(2);
    const auto before = a;
    auto buf = run(2, 1, 2, {2, 2}, a);
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.begin() + 4),
              (std::vector<double>{20, 21, 10, 11}));
    EXPECT_EQ(a, before);
  }
  {
    auto a = matrix(1);
    auto buf = run(1, 1, 2, {5, 5}, a);
    EXPECT_EQ(buf[0], 50);
    EXPECT_EQ(buf[1], 10);
    EXPECT_EQ(a[4], 20);  // A(5) := old A(2)
  }
  {
    auto a = matrix(1);
    auto buf = run(1, 1, 3, {3, 2, 3}, a);
    EXPECT_EQ(buf[0], 30);
    EXPECT_EQ(buf[1], 20);
    EXPECT_EQ(buf[2], 10);  // the single row packs what is now in A(3)
  }
  {
    auto a = matrix(3);
    auto buf = run(3, 2, 4, {1, 2, 3, 4}, a);
    // One pair panel of 2 x 3 values, then the third column's 3 values.
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.begin() + 9),
              (std::vector<double>{20, 21, 30, 31, 40, 41, 22, 32, 42}));
    EXPECT_EQ(bits(buf[9]), bits(kCanary));
  }
  {
    auto a = matrix(2);
    const auto before = a;
    auto buf = run(2, 3, 2, {1, 2, 3}, a);
    EXPECT_EQ(bits(buf[0]), bits(kCanary));
    EXPECT_EQ(a, before);
    run(0, 1, 2, {2, 2}, a);
    EXPECT_EQ(a, before);
  }
}

}  // namespace
