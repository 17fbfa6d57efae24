// The double-complex kernels of the AVX-512 tables (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS: the same code) that are the set's own, bit for bit
// against scalar models of their orders: the sum of magnitudes (three size
// classes, the 64-byte alignment peel of the large one), axpy and dot
// (256-bit blocks, fused tails), scal (8-element blocks) and axpby; their
// GEMM micro-kernels: emulated/kernel_cgemm_test.cpp, their small-matrix
// kernels: emulated/kernel_small_cplx_test.cpp. They run where the processor has
// AVX-512, and on the emulation build (TESMIRA_TEST_EMULATED_TABLES).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/avx512_tables.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

using avx512_tables::kTables;

// Compares bit patterns, so +0.0 and -0.0 count as different although == calls them equal. Two
// NaNs match whatever their sign or payload.
bool same(double a, double b) {
  std::uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return x == y || (std::isnan(a) && std::isnan(b));
}
bool same_vec(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

// Full significands, signed.
std::vector<double> values(std::size_t n, std::uint64_t s) {
  std::vector<double> v(n);
  for (double& x : v) {
    // The unsigned product wraps modulo 2^64, so a given seed repeats the same sequence on each
    // run.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, which convert to double exactly; the division by 3 then rounds, so
    // the low significand bits are in use and a changed order of additions can show.
    x = double(std::int64_t(s >> 11)) * 0x1p-52 / 3.0;
  }
  return v;
}

// An asm barrier keeps the compiler from reassociating or contracting.
double fma1(double a, double b, double c) { return std::fma(a, b, c); }
double keep(double v) {
  asm("" : "+x"(v));
  return v;
}

// ---- the sum of magnitudes ------------------------------------------------

double asum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  if (incx != 1) {
    double s = 0.0;
    // The two magnitudes of an element are added to each other before they join s; adding them to
    // s one at a time would round differently.
    for (i64 i = 0; i < n; ++i) s = s + (std::fabs(x[2 * i * incx]) + std::fabs(x[2 * i * incx + 1]));
    return s;
  }
  // From here lengths count doubles, not complex elements, so the limit of 32 below means 16
  // elements.
  const i64 L = 2 * n;
  auto d = [&](i64 i) { return std::fabs(x[i]); };
  // Four two-lane accumulators take 16, 8, 4 and 2 doubles in turn. For n = 15, L = 30 leaves 14,
  // 6, 2 and then 0; L is even, so no single double is left over.
  if (L < 32) {
    double a[4][2] = {};
    i64 at = 0;
    auto add = [&](int q) {
      a[q][0] = a[q][0] + d(at);
      a[q][1] = a[q][1] + d(at + 1);
      at += 2;
    };
    if (L - at >= 16)
      for (int u = 0; u < 8; ++u) add(u % 4);
    if (L - at >= 8)
      for (int u = 0; u < 4; ++u) add(u);
    if (L - at >= 4) add(0), add(1);
    if (L - at >= 2) add(0);
    return ((a[0][0] + a[1][0]) + (a[2][0] + a[3][0])) + ((a[0][1] + a[1][1]) + (a[2][1] + a[3][1]));
  }
  double A[4][8] = {};
  i64 at = 0;
  if (L >= 128) {
    // Doubles up to the next 64-byte boundary: an address 24 past one gives 40 / 8 = 5. The outer
    // remainder turns a full 64 into 0 for an aligned x. Which lane a value lands in, and so the
    // rounding, depends on the address.
    const i64 lead = ((64 - i64(reinterpret_cast<std::uintptr_t>(x) % 64)) % 64) / 8;
    for (i64 l = 0; l < lead; ++l) A[0][l] = d(l);
    at = lead;
    // Each lane takes two separately rounded additions a step. With L at least 128 and a lead of
    // at most 7, the loop runs at least once.
    for (; L - at >= 64; at += 64)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 8; ++l) A[j][l] = (A[j][l] + d(at + 8 * j + l)) + d(at + 8 * (j + 4) + l);
  } else if (L >= 64) {
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 8; ++l) A[j][l] = d(8 * j + l) + d(8 * (j + 4) + l);
    at = 64;
  }
  // Adds whole 8-double vectors to the first accumulators and moves on. Fewer than 64 doubles
  // remain here, so each size below is needed at most once: n = 47 has 94 - 64 = 30 left, taken as
  // 16, 8 and 6 single lanes.
  auto block = [&](int vectors) {
    for (int j = 0; j < vectors; ++j)
      for (int l = 0; l < 8; ++l) A[j][l] = A[j][l] + d(at + 8 * j + l);
    at += 8 * vectors;
  };
  if (L - at >= 32) block(4);
  if (L - at >= 16) block(2);
  if (L - at >= 8) block(1);
  for (int l = 0; at < L; ++l, ++at) A[0][l] = A[0][l] + d(at);
  double t[8];
  // The accumulators fold pairwise, then the upper half of the lanes onto the lower until two
  // remain. This tree fixes the last bits of the result, so its grouping must stay.
  for (int l = 0; l < 8; ++l) t[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
  double u[4], v[2];
  for (int i = 0; i < 4; ++i) u[i] = t[4 + i] + t[i];
  for (int i = 0; i < 2; ++i) v[i] = u[2 + i] + u[i];
  return v[0] + v[1];
}

// ---- axpy, dot, scal, axpby -----------------------------------------------

// The 256-bit block: 16 elements a step, each part two fused steps.
void axpy_model(bool conj, i64 n, double ar, double ai, const double* x, i64 incx, double* y,
                i64 incy) {
  // Elements below h follow the block's order and the rest the tail's; for n = 33 the tail is the
  // last element alone. Any stride other than 1 sends everything to the tail.
  const i64 h = incx == 1 && incy == 1 ? n / 16 * 16 : 0;
  for (i64 i = 0; i < n; ++i) {
    const double xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
    double& yr = y[2 * i * incy];
    double& yi = y[2 * i * incy + 1];
    if (i < h) {
      yr = conj ? fma1(xi, ai, fma1(xr, ar, yr)) : fma1(xi, -ai, fma1(xr, ar, yr));
      yi = conj ? fma1(xr, ai, fma1(xi, -ar, yi)) : fma1(xr, ai, fma1(xi, ar, yi));
    } else if (conj) {
      // The tail completes the product first and adds it to y in a separate rounding, whereas the
      // block fuses both steps into y. The two can differ in the last bit.
      yr = yr + fma1(ar, xr, keep(ai * xi));
      yi = yi - fma1(ar, xi, -keep(ai * xr));
    } else {
      yr = yr + fma1(ar, xr, -keep(ai * xi));
      yi = yi + fma1(ar, xi, keep(ai * xr));
    }
  }
}

std::pair<double, double> dot_model(bool conj, i64 n, const double* x, i64 incx, const double* y,
                                    i64 incy) {
  // The sums of re*re, im*im, re*im and im*re stay apart until the return, where conj only picks
  // the signs. Both variants therefore share one accumulation.
  double s[4] = {0, 0, 0, 0};
  i64 h = 0;
  if (incx == 1 && incy == 1 && n >= 8) {
    h = n / 8 * 8;
    // Eight 4-lane accumulators, lanes (re, im) of two elements.
    double acc[8][4] = {};
    for (i64 i = 0; i < h; i += 8)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 4; ++l) {
          const double* xv = x + 2 * i + 4 * j;
          const double* yv = y + 2 * i + 4 * j;
          acc[j][l] = fma1(xv[l], yv[l], acc[j][l]);
          // l ^ 1 swaps the real and imaginary lanes of y, so even lanes gather xr*yi and odd
          // lanes xi*yr.
          acc[4 + j][l] = fma1(xv[l], yv[l ^ 1], acc[4 + j][l]);
        }
    double p[4], q[4];
    for (int l = 0; l < 4; ++l) {
      p[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
      q[l] = (acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]);
    }
    s[0] = p[0] + p[2], s[1] = p[1] + p[3], s[2] = q[0] + q[2], s[3] = q[1] + q[3];
  }
  // The tail continues on the folded block sums, not on fresh ones, so the fold has to come first.
  // For n = 13 it handles elements 8 to 12.
  for (i64 i = h; i < n; ++i) {
    const double* a = x + 2 * i * incx;
    const double* b = y + 2 * i * incy;
    s[0] = fma1(a[0], b[0], s[0]);
    s[1] = fma1(a[1], b[1], s[1]);
    s[2] = fma1(a[0], b[1], s[2]);
    s[3] = fma1(a[1], b[0], s[3]);
  }
  return conj ? std::pair{s[0] + s[1], s[2] - s[3]} : std::pair{s[0] - s[1], s[2] + s[3]};
}

// The rule of each element outside the 8-element blocks; inside them the
// general product, unless alpha is zero or real.
void scal_model(i64 n, double ar, double ai, double* x, i64 incx) {
  const bool rz = ar == 0.0, iz = ai == 0.0;
  const i64 h = incx == 1 ? n / 8 * 8 : 0;
  for (i64 i = 0; i < n; ++i) {
    double* p = x + 2 * i * incx;
    const double re = p[0], im = p[1];
    if (rz && iz) {
      // A zero alpha stores +0.0 without multiplying, so infinities and NaNs in x vanish.
      p[0] = 0.0, p[1] = 0.0;
    } else if (iz) {
      // Leaving out the ai terms matters for infinities: with alpha = 2 and an infinite im, the
      // general product would make the real part NaN through 0 * infinity.
      p[0] = ar * re, p[1] = ar * im;
    } else if (rz && i >= h) {
      // The finite test stands in for the skipped 0 * re, which would be NaN for an infinite re.
      // Zero signs still differ from the block: with ai = 1, re = 1 and im = +0.0 this gives -0.0,
      // the general product +0.0.
      p[0] = std::isfinite(re) ? -ai * im : NAN;
      p[1] = std::isfinite(im) ? ai * re : NAN;
    } else {
      p[0] = keep(ar * re) - keep(ai * im);
      p[1] = keep(ar * im) + keep(ai * re);
    }
  }
}

void axpby_model(i64 n, double ar, double ai, const double* x, i64 incx, double br, double bi,
                 double* y, i64 incy) {
  const bool az = ar == 0 && ai == 0, bz = br == 0 && bi == 0;
  for (i64 i = 0; i < n; ++i) {
    const double* px = x + 2 * i * incx;
    double* py = y + 2 * i * incy;
    // A zero factor keeps its vector from being read, so a NaN there cannot reach the result.
    const double xr = az ? 0 : px[0], xi = az ? 0 : px[1];
    const double yr = bz ? 0 : py[0], yi = bz ? 0 : py[1];
    const double pr = fma1(ar, xr, -keep(ai * xi)), pi = fma1(ar, xi, keep(ai * xr));
    const double qr = fma1(br, yr, -keep(bi * yi)), qi = fma1(br, yi, keep(bi * yr));
    // With one factor zero the other product is stored alone; adding a zero would turn -0.0 into
    // +0.0.
    py[0] = az && bz ? 0.0 : bz ? pr : az ? qr : pr + qr;
    py[1] = az && bz ? 0.0 : bz ? pi : az ? qi : pi + qi;
  }
}

TEST(Avx512ZKernels, Level1MatchesItsOrders) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const std::vector<double> src = values(2 * 3 * 300 + 16, 11), ys = values(2 * 3 * 300 + 16, 12);
  for (const auto& [name, t] : kTables) {
    SCOPED_TRACE(name);
    // Every size class and boundary of the sum, at each double offset.
    for (i64 n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 131, 200})
      for (int off = 0; off < 8; ++off) {
        const double* x = src.data() + off;
        ASSERT_TRUE(same(t->zasum_k(n, x, 1), asum_model(n, x, 1))) << "asum n " << n << " off " << off;
      }
    for (i64 inc : {2, 0, -1}) ASSERT_TRUE(same(t->zasum_k(50, src.data(), inc), asum_model(50, src.data(), inc)));

    // The sizes lie on and around multiples of 8 and 16, where dot, scal and axpy switch from
    // blocks to tails.
    for (i64 n : {1, 7, 8, 13, 16, 17, 33, 40})
      for (i64 inc : {1, 2}) {
        for (bool conj : {false, true}) {
          std::vector<double> got(ys.begin(), ys.begin() + 2 * n * inc), want = got;
          auto f = conj ? t->zaxpyc_k : t->zaxpy_k;
          f(n, 0, 0, 0.7, -1.3, const_cast<double*>(src.data()), inc, got.data(), inc, nullptr, 0, nullptr);
          axpy_model(conj, n, 0.7, -1.3, src.data(), inc, want.data(), inc);
          ASSERT_TRUE(same_vec(got, want)) << "axpy n " << n << " inc " << inc << " conj " << conj;
          const auto d = (conj ? t->zdotc_k : t->zdotu_k)(n, src.data(), inc, ys.data(), inc);
          const auto w = dot_model(conj, n, src.data(), inc, ys.data(), inc);
          ASSERT_TRUE(same(d.re, w.first) && same(d.im, w.second))
              << "dot n " << n << " inc " << inc << " conj " << conj;
        }
        // One alpha for each branch of scal_model: imaginary, general, real and zero.
        const std::pair<double, double> alphas[] = {{0.0, 1.0}, {0.7, -1.3}, {2.0, 0.0}, {0.0, 0.0}};
        for (auto [ar, ai] : alphas) {
          std::vector<double> got(src.begin(), src.begin() + 2 * n * inc), want = got;
          // With unit stride and n of at least 8 this element lies in a block, otherwise in the
          // tail, so both paths meet the infinity.
          got[1] = want[1] = INFINITY;  // the first element's rule
          t->zscal_k(n, 0, 0, ar, ai, got.data(), inc, nullptr, 0, nullptr, 0, nullptr);
          scal_model(n, ar, ai, want.data(), inc);
          ASSERT_TRUE(same_vec(got, want)) << "scal n " << n << " inc " << inc << " alpha " << ar << "," << ai;
        }
        // The four combinations of zero and nonzero factors reach each case of axpby_model's final
        // selection.
        const std::tuple<double, double, double, double> factors[] = {
            {0.7, -1.3, 0.4, 0.9}, {0.7, -1.3, 0.0, 0.0}, {0.0, 0.0, 0.4, 0.9}, {0.0, 0.0, 0.0, 0.0}};
        for (auto [ar, ai, br, bi] : factors) {
          std::vector<double> got(ys.begin(), ys.begin() + 2 * n * inc), want = got;
          t->zaxpby_k(n, ar, ai, src.data(), inc, br, bi, got.data(), inc);
          axpby_model(n, ar, ai, src.data(), inc, br, bi, want.data(), inc);
          ASSERT_TRUE(same_vec(got, want)) << "axpby n " << n << " inc " << inc;
        }
      }
  }
}

}  // namespace
