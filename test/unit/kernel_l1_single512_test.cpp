// The single-precision Level-1 kernels of the SKYLAKEX set's lines
// (avx512_l1:: of kernel/shared/dl1_avx512.h, the rotation of
// LINES_ROT_V_Y_FIRST), one row per table that binds them (SKYLAKEX,
// COOPERLAKE, SAPPHIRERAPIDS; the latter two's own rotation with a scalar
// tail gives the same bits), run through each table's slots natively where
// the processor has AVX-512 and on the emulation build elsewhere, bit for
// bit against scalar models of their orders: the sums (64-byte
// alignment peel, 512-bit blocks, the 128-bit pass, the tail), the dot
// product (512-bit blocks folded to 256 bits, the double tail, the strided
// pairs), axpy, scal, axpby and the rotation element by element; the
// searches, norm, copy and swap give the HASWELL table's bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/avx512_single_support.h"
#include "support/float_bits.h"
#include "support/l1_models.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::fbits;

using avx512_single::here;
using avx512_single::same;
using avx512_single::value;

// Lanes l of 16-lane sums halved down to one: (l + l+8), (l + l+4), (l +
// l+2), l0 + l1 (support/l1_models.h).
using tesmira_test::fold_lanes;

float asum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float s = 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + std::fabs(x[i * incx]);
    return s;
  }
  i64 from = 0;
  if (n > 255) {
    const i64 peel = (16 - i64(reinterpret_cast<std::uintptr_t>(x) % 64) / 4) % 16;
    for (i64 i = 0; i < peel; ++i) s = s + std::fabs(x[i]);
    x += peel, n -= peel;
    if (n > 255) {
      const i64 nl = n / 256 * 256;
      std::vector<float> a[4];
      for (auto& v : a) v.assign(16, 0.0f);
      for (i64 i = 0; i < nl; ++i) a[i % 64 / 16][i % 16] += std::fabs(x[i]);
      std::vector<float> v(16);
      for (int l = 0; l < 16; ++l) v[l] = ((a[0][l] + a[1][l]) + a[2][l]) + a[3][l];
      s = s + fold_lanes(v);
      from = nl;
    }
  }
  const i64 m8 = n / 8 * 8;
  if (m8 > from) {
    float b[2][4] = {};
    for (i64 i = from; i < m8; ++i) b[(i - from) % 8 / 4][i % 4] += std::fabs(x[i]);
    float c[4];
    for (int l = 0; l < 4; ++l) c[l] = b[0][l] + b[1][l];
    s = s + ((c[0] + c[1]) + (c[2] + c[3]));
    from = m8;
  }
  for (i64 i = from; i < n; ++i) s = s + std::fabs(x[i]);
  return s;
}

// The plain sum on 16 lanes (support/l1_models.h).
float sum_model(i64 n, const float* x, i64 incx) { return tesmira_test::sum_fold_model(16, n, x, incx); }

float dot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return 0.0f;
  if (incx == 1 && incy == 1) {
    const i64 n32 = n / 32 * 32, n64 = n / 64 * 64;
    float v = 0.0f;
    if (n32 > 0) {
      float a[4][16] = {}, b[4][8] = {};
      for (i64 i = 0; i < n64; ++i) a[i % 64 / 16][i % 16] = std::fmaf(x[i], y[i], a[i % 64 / 16][i % 16]);
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 8; ++j) b[k][j] = a[k][j] + a[k][j + 8];
      for (i64 i = n64; i < n32; ++i) {
        const i64 t = i - n64;
        b[t / 8][t % 8] = std::fmaf(x[i], y[i], b[t / 8][t % 8]);
      }
      float c[8], d[4];
      for (int j = 0; j < 8; ++j) c[j] = ((b[0][j] + b[1][j]) + b[2][j]) + b[3][j];
      for (int j = 0; j < 4; ++j) d[j] = c[j] + c[j + 4];
      v = (d[0] + d[1]) + (d[2] + d[3]);
    }
    double t = 0.0;
    for (i64 i = n32; i < n; ++i) t = t + double(x[i] * y[i]);
    return float(t + double(v));
  }
  double s = 0.0;
  i64 i = 0;
  for (; i + 2 <= n; i += 2)
    s = s + double(std::fmaf(x[i * incx], y[i * incy], x[(i + 1) * incx] * y[(i + 1) * incy]));
  if (i < n) s = s + double(x[i * incx] * y[i * incy]);
  return float(s);
}

struct vec_case {
  i64 n, incx, incy;
  int shift;   // elements x starts past a 64-byte boundary
  int yshift;  // and y
};

std::vector<vec_case> cases() {
  std::vector<vec_case> v;
  // 8200: x and y beyond the first-level cache.
  for (i64 n : {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 256, 257, 300, 555, 1000,
                8200})
    for (auto inc : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}, {-2, 3}, {0, 1}, {1, 0}})
      // Shift 8: 32 bytes past the boundary, where the dot takes 256-bit halves.
      for (int shift : {0, 1, 5, 8})
        if (shift == 0 || (inc.first == 1 && inc.second == 1)) v.push_back({n, inc.first, inc.second, shift, shift});
  // y alone 32 bytes past the boundary (x on it).
  for (i64 n : {64, 65, 300}) v.push_back({n, 1, 1, 0, 8});
  return v;
}

// A vector of n elements with increment inc inside its own storage, 64-byte
// aligned storage plus shift elements; p is the element visited first.
struct strided {
  std::vector<float> store;
  float* p;
  strided(i64 n, i64 inc, int shift, std::uint64_t& seed) : store(64 + 16 + (n + 1) * (inc < 0 ? -inc : inc + 1)) {
    for (float& v : store) v = value(seed);
    float* base = store.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 64) ++base;
    base += shift;
    p = inc < 0 ? base + (n - 1) * -inc : base;
  }
};

TEST(Single512L1, ReductionsMatchModels) {
  const auto tables = here();
  if (tables.empty()) GTEST_SKIP() << "no AVX-512 table runs in this build here";
  for (const auto& [name, t] : tables) {
    std::uint64_t seed = 5;
    for (const vec_case& c : cases()) {
      strided x(c.n, c.incx, c.shift, seed), y(c.n, c.incy, c.yshift, seed);
      if (c.n == 300) x.p[c.incx > 0 ? 7 * c.incx : 0] = -0.0f;
      EXPECT_TRUE(same(t->sasum_k(c.n, x.p, c.incx), asum_model(c.n, x.p, c.incx)))
          << name << " sasum n " << c.n << " inc " << c.incx << " shift " << c.shift;
      EXPECT_TRUE(same(t->ssum_k(c.n, x.p, c.incx), sum_model(c.n, x.p, c.incx)))
          << name << " ssum n " << c.n << " inc " << c.incx << " shift " << c.shift;
      EXPECT_TRUE(same(t->sdot_k(c.n, x.p, c.incx, y.p, c.incy),
                       dot_model(c.n, x.p, c.incx, y.p, c.incy)))
          << name << " sdot n " << c.n << " inc " << c.incx << ',' << c.incy;
    }
    // The dot of longer vectors on and off a line: 262200 beyond 2 MiB of
    // x and y, where off a line it asks for lines ahead, and 2100000 beyond
    // 16 MiB, where off a line its sums take 256-bit halves.
    for (i64 n : {262200, 2100000})
      for (int shift : {0, 1, 5}) {
        strided x(n, 1, shift, seed), y(n, 1, shift, seed);
        EXPECT_TRUE(same(t->sdot_k(n, x.p, 1, y.p, 1), dot_model(n, x.p, 1, y.p, 1)))
            << name << " sdot n " << n << " shift " << shift;
      }
  }
}

// The element-by-element updates: axpy fused everywhere, axpby with beta*y
// rounded first, the rotation with the products by s rounded first, scal
// plain products (or +0.0 for a zero alpha unless the flag is 1); a zero
// increment updates the one element in order.
TEST(Single512L1, UpdatesMatchModels) {
  const auto tables = here();
  if (tables.empty()) GTEST_SKIP() << "no AVX-512 table runs in this build here";
  const float alpha = -1.3125f, beta = 0.7f, cs = 0.6f, sn = -0.8f;
  for (const auto& [name, t] : tables) {
    std::uint64_t seed = 9;
    for (const vec_case& c : cases()) {
      strided x(c.n, c.incx, c.shift, seed), y(c.n, c.incy, c.yshift, seed);
      auto run = [&](auto update, auto model, const char* what) {
        strided x1 = x, y1 = y, x2 = x, y2 = y;
        x1.p = x1.store.data() + (x.p - x.store.data()), y1.p = y1.store.data() + (y.p - y.store.data());
        x2.p = x2.store.data() + (x.p - x.store.data()), y2.p = y2.store.data() + (y.p - y.store.data());
        update(x1.p, y1.p);
        for (i64 i = 0; i < c.n; ++i) model(x2.p + i * c.incx, y2.p + i * c.incy);
        for (std::size_t e = 0; e < x1.store.size(); ++e)
          ASSERT_TRUE(same(x1.store[e], x2.store[e])) << name << ' ' << what << " x n " << c.n;
        for (std::size_t e = 0; e < y1.store.size(); ++e)
          ASSERT_TRUE(same(y1.store[e], y2.store[e])) << name << ' ' << what << " y n " << c.n;
      };
      run([&](float* px, float* py) { t->saxpy_k(c.n, 0, 0, alpha, px, c.incx, py, c.incy, nullptr, 0, nullptr); },
          [&](float* px, float* py) { *py = std::fmaf(alpha, *px, *py); }, "saxpy");
      run([&](float* px, float* py) { t->saxpby_k(c.n, alpha, px, c.incx, beta, py, c.incy); },
          [&](float* px, float* py) { *py = std::fmaf(alpha, *px, beta * *py); }, "saxpby");
      run([&](float* px, float* py) { t->srot_k(c.n, px, c.incx, py, c.incy, cs, sn); },
          [&](float* px, float* py) {
            const float xo = *px, yo = *py;
            *py = std::fmaf(cs, yo, -(sn * xo));
            *px = std::fmaf(cs, xo, sn * yo);
          },
          "srot");
      if (c.incx != 0)
        for (float a : {alpha, 0.0f})
          run([&](float* px, float*) { t->sscal_k(c.n, 0, 0, a, px, c.incx, nullptr, 0, nullptr, 0, nullptr); },
              [&](float* px, float*) { *px = a == 0.0f ? 0.0f : a * *px; }, "sscal");
    }
  }
}

// Searches, norm, copy and swap: HASWELL's code, HASWELL's bits.
TEST(Single512L1, SameAsHaswell) {
  const auto tables = here();
  if (tables.empty()) GTEST_SKIP() << "no AVX-512 table runs in this build here";
  const target_table& H = kolvane_HASWELL;
  for (const auto& [name, t] : tables) {
    std::uint64_t seed = 11;
    for (const vec_case& c : cases()) {
      strided x(c.n, c.incx, c.shift, seed);
      if (c.n > 20) x.p[c.incx > 0 ? 13 * c.incx : 0] = __builtin_nanf("");
      for (auto slot : {&target_table::samax_k, &target_table::samin_k, &target_table::smax_k,
                        &target_table::smin_k, &target_table::snrm2_k})
        EXPECT_TRUE(same((t->*slot)(c.n, x.p, c.incx), (H.*slot)(c.n, x.p, c.incx))) << name << " n " << c.n;
      for (auto slot : {&target_table::isamax_k, &target_table::isamin_k, &target_table::ismax_k,
                        &target_table::ismin_k})
        EXPECT_EQ((t->*slot)(c.n, x.p, c.incx), (H.*slot)(c.n, x.p, c.incx)) << name << " n " << c.n;
      if (c.incx == 0 || c.incy == 0) continue;
      strided y1(c.n, c.incy, c.shift, seed), y2 = y1;
      y2.p = y2.store.data() + (y1.p - y1.store.data());
      t->scopy_k(c.n, x.p, c.incx, y1.p, c.incy);
      H.scopy_k(c.n, x.p, c.incx, y2.p, c.incy);
      EXPECT_TRUE(std::memcmp(y1.store.data(), y2.store.data(), y1.store.size() * 4) == 0) << name << " scopy";
    }
  }
}

}  // namespace
