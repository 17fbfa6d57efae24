// The single-complex kernels of the AVX-512 tables (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS: the same code) against the models of their orders, bit
// for bit (their GEMM micro-kernels: emulated/kernel_cgemm_test.cpp): the
// Level-1 kernels of their own orders (the magnitude
// sum on 512-bit vectors, dot with fused scalar steps, scal on 16-element
// blocks, axpby), the scalar steps of gemv and the rank-1 updates' column
// scalars (fused; the column update is the table's axpy, HASWELL's code),
// and the matrix copies' scaling (fused products; the small-matrix kernels:
// emulated/kernel_small_cplx_test.cpp); the slots that are the HASWELL set's code give HASWELL's
// bits. They run where the processor has AVX-512, and on the emulation
// build anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/avx512_tables.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

using avx512_tables::kTables;

// Full significands, no special values (those have cases of their own).
std::vector<float> values(i64 n, unsigned seed) {
  std::uint64_t s = seed * 0x9e3779b97f4a7c15ull + 11;
  std::vector<float> v(n > 0 ? n : 1);
  for (float& x : v) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = float(double(std::int64_t(s >> 11) - (1ll << 52)) * 0x1p-51);
  }
  return v;
}

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
bool same(float a, float b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }
::testing::AssertionResult same_all(const std::vector<float>& got, const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "float " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

// One rounding; the asm keeps the compiler from merging a product into it.
float fma(float a, float b, float c) {
  asm("" : "+x"(c));
  return std::fmaf(a, b, c);
}
float mul(float a, float b) {
  asm("" : "+x"(a));
  return a * b;
}

// ---- Level 1 --------------------------------------------------------------

// The magnitude sum's order (kernel/shared/cl1.h, asum512) on the 2n floats.
float asum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  auto a = [](float f) { return std::fabs(f); };
  if (incx != 1) {
    float s = 0.0f;
    for (i64 i = 0; i < n; ++i) s = s + (a(x[2 * i * incx]) + a(x[2 * i * incx + 1]));
    return s;
  }
  const float* p = x;
  i64 left = 2 * n;
  if (left < 64) {
    float q[4][4] = {};
    auto add = [&](int k, const float* f) {
      for (int l = 0; l < 4; ++l) q[k][l] = q[k][l] + a(f[l]);
    };
    if (left >= 32) {
      for (int k = 0; k < 4; ++k) add(k, p + 4 * k), add(k, p + 16 + 4 * k);
      p += 32, left -= 32;
    }
    if (left >= 16) {
      for (int k = 0; k < 4; ++k) add(k, p + 4 * k);
      p += 16, left -= 16;
    }
    if (left >= 8) add(0, p), add(1, p + 4), p += 8, left -= 8;
    if (left >= 4) add(0, p), p += 4, left -= 4;
    const float e = left == 2 ? (a(p[0]) + a(p[1])) + 0.0f : 0.0f;
    float s[4];
    for (int l = 0; l < 4; ++l) s[l] = (q[0][l] + q[1][l]) + (q[2][l] + q[3][l]);
    return ((s[0] + s[1]) + (s[2] + s[3])) + e;
  }
  float A[4][16] = {};
  auto add = [&](int k, const float* f, int len) {
    for (int l = 0; l < len; ++l) A[k][l] = A[k][l] + a(f[l]);
  };
  auto block = [&] {
    for (int k = 0; k < 4; ++k) add(k, p + 16 * k, 16), add(k, p + 16 * (k + 4), 16);
    p += 128, left -= 128;
  };
  if (left >= 256) {
    const int h = int(((64 - i64(reinterpret_cast<std::uintptr_t>(p) % 64)) / 4) % 16);
    for (int l = 0; l < h; ++l) A[0][l] = a(p[l]);
    p += h, left -= h;
    while (left >= 128) block();
  } else if (left >= 128) {
    block();
  }
  if (left >= 64) {
    for (int k = 0; k < 4; ++k) add(k, p + 16 * k, 16);
    p += 64, left -= 64;
  }
  if (left >= 32) add(0, p, 16), add(1, p + 16, 16), p += 32, left -= 32;
  if (left >= 16) add(0, p, 16), p += 16, left -= 16;
  if (left > 0) add(0, p, int(left));
  float v[16];
  for (int l = 0; l < 16; ++l) v[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
  for (int w = 8; w >= 1; w /= 2)
    for (int l = 0; l < w; ++l) v[l] = v[l] + v[l + w];
  return v[0];
}

TEST(Avx512ComplexKernels, MagnitudeSumFollowsItsOrder) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const auto x = values(2 * 3 * 700 + 64, 1);
  for (const auto& [name, t] : kTables)
    for (i64 off : {0, 1, 2, 5})  // floats past the vector's start: every alignment class
      for (i64 n : {0, 1, 2, 15, 16, 31, 32, 33, 63, 64, 100, 127, 128, 129, 300, 700})
        for (i64 inc : {1, 3, 0, -1}) {
          const float got = t->casum_k(n, x.data() + off, inc);
          const float want = asum_model(n, x.data() + off, inc);
          ASSERT_TRUE(same(got, want)) << name << " n " << n << " inc " << inc << " off " << off;
        }
}

// dot: eight 8-lane chains of fused steps over blocks of 16 elements (four
// registers of four; x*y and x*swap(y)), summed (a0 + a1) + (a2 + a3) and
// folded l + 4, then l + 2; the rest fused element by element, s0..s3 in
// turn.
std::pair<float, float> dot_model(bool conj, i64 n, const float* x, i64 incx, const float* y,
                                  i64 incy) {
  if (n <= 0) return {0.0f, 0.0f};
  float s[4] = {0, 0, 0, 0};
  i64 h = 0;
  if (incx == 1 && incy == 1 && n >= 16) {
    h = n / 16 * 16;
    float acc[8][8] = {};
    for (i64 i = 0; i < 2 * h; i += 32)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 8; ++l) {
          const float xv = x[i + 8 * j + l], yv = y[i + 8 * j + l];
          const float ys = y[i + 8 * j + (l ^ 1)];
          acc[j][l] = fma(xv, yv, acc[j][l]);
          acc[4 + j][l] = fma(xv, ys, acc[4 + j][l]);
        }
    float p[8], q[8];
    for (int l = 0; l < 8; ++l) {
      p[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
      q[l] = (acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]);
    }
    for (int w = 4; w >= 2; w /= 2)
      for (int l = 0; l < w; ++l) p[l] = p[l] + p[l + w], q[l] = q[l] + q[l + w];
    s[0] = p[0], s[1] = p[1], s[2] = q[0], s[3] = q[1];
  }
  for (i64 i = h; i < n; ++i) {
    const float* px = x + 2 * i * incx;
    const float* py = y + 2 * i * incy;
    s[0] = fma(px[0], py[0], s[0]);
    s[1] = fma(px[1], py[1], s[1]);
    s[2] = fma(px[0], py[1], s[2]);
    s[3] = fma(px[1], py[0], s[3]);
  }
  return conj ? std::pair{s[0] + s[1], s[2] - s[3]} : std::pair{s[0] - s[1], s[2] + s[3]};
}

TEST(Avx512ComplexKernels, DotProductsFollowTheirOrder) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const auto x = values(2 * 2 * 80, 2), y = values(2 * 2 * 80, 3);
  for (const auto& [name, t] : kTables)
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 15, 16, 17, 33, 80})
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 0}}) {
          const auto got = (conj ? t->cdotc_k : t->cdotu_k)(n, x.data(), ix, y.data(), iy);
          const auto want = dot_model(conj, n, x.data(), ix, y.data(), iy);
          // The entry points, not the kernel, apply the real part's + im*0.
          ASSERT_TRUE(same(got.re, want.first) && same(got.im, want.second))
              << name << (conj ? " cdotc" : " cdotu") << " n " << n << " incx " << ix
              << " incy " << iy;
        }
}

// axpy (the HASWELL set's code): the first 32*floor(n/32) elements of
// unit-stride calls two fused steps a part, y := fma(ar, x, y) then
// fma(+/-ai, x swapped, y); the rest with products rounded apart,
// re := (ar*xr -/+ ai*xi) + yr, im := (ar*xi + ai*xr) + yi (conj: yi -
// (ar*xi - ai*xr)).
void axpy_model(bool conj, i64 n, float ar, float ai, const float* x, i64 incx, float* y,
                i64 incy) {
  if (n <= 0) return;
  const i64 h = incx == 1 && incy == 1 ? n / 32 * 32 : 0;
  for (i64 i = 0; i < n; ++i) {
    const float xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
    float* py = y + 2 * i * incy;
    if (i < h) {
      if (conj) {
        py[0] = fma(xi, ai, fma(ar, xr, py[0]));
        py[1] = fma(xr, ai, fma(-ar, xi, py[1]));
      } else {
        py[0] = fma(xi, -ai, fma(ar, xr, py[0]));
        py[1] = fma(xr, ai, fma(ar, xi, py[1]));
      }
    } else if (conj) {
      py[0] = (mul(ar, xr) + mul(ai, xi)) + py[0];
      py[1] = py[1] - (mul(ar, xi) - mul(ai, xr));
    } else {
      py[0] = (mul(ar, xr) - mul(ai, xi)) + py[0];
      py[1] = (mul(ar, xi) + mul(ai, xr)) + py[1];
    }
  }
}

TEST(Avx512ComplexKernels, AxpyFollowsItsOrder) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const auto x = values(2 * 2 * 70, 4);
  for (const auto& [name, t] : kTables)
    for (bool conj : {false, true})
      for (i64 n : {1, 31, 32, 40, 70})
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {1, 2}, {2, 1}}) {
          std::vector<float> want = values(2 * 2 * 70, 5), got = want;
          axpy_model(conj, n, 0.6f, -1.7f, x.data(), ix, want.data(), iy);
          (conj ? t->caxpyc_k : t->caxpy_k)(n, 0, 0, 0.6f, -1.7f, const_cast<float*>(x.data()),
                                            ix, got.data(), iy, nullptr, 0, nullptr);
          ASSERT_TRUE(same_all(got, want)) << name << " conj " << conj << " n " << n;
        }
}

TEST(Avx512ComplexKernels, AxpbyFusesEachFirstProduct) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const float ab[][4] = {{0.5f, -1.5f, 2.0f, 0.25f}, {0, 0, 1.5f, -0.75f}, {1.25f, 1, 0, 0}};
  const auto x = values(2 * 2 * 21, 6);
  for (const auto& [name, t] : kTables)
    for (const auto& s : ab)
      for (i64 inc : {1, 2}) {
        std::vector<float> want = values(2 * 2 * 21, 7), got = want;
        for (i64 i = 0; i < 21; ++i) {
          const float xr = x[2 * i * inc], xi = x[2 * i * inc + 1];
          float* y = want.data() + 2 * i * inc;
          const float yr = y[0], yi = y[1];
          const float axr = fma(s[0], xr, -mul(s[1], xi)), axi = fma(s[0], xi, mul(s[1], xr));
          const float byr = fma(s[2], yr, -mul(s[3], yi)), byi = fma(s[2], yi, mul(s[3], yr));
          const bool az = s[0] == 0 && s[1] == 0, bz = s[2] == 0 && s[3] == 0;
          y[0] = az ? byr : bz ? axr : axr + byr;
          y[1] = az ? byi : bz ? axi : axi + byi;
        }
        t->caxpby_k(21, s[0], s[1], x.data(), inc, s[2], s[3], got.data(), inc);
        ASSERT_TRUE(same_all(got, want)) << name << " alpha " << s[0] << "," << s[1];
      }
}

// scal: blocks of 16 elements, the special values as each path treats them.
TEST(Avx512ComplexKernels, ScalBlocksAndTailsTreatSpecialValuesAsTheirPaths) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const float inf = INFINITY, nan = NAN;
  struct scal_case {
    float ar, ai;
    i64 inc;
    float in3[2], in18[2], want3[2], want18[2];
  };
  const scal_case cases[] = {
      // A zero imaginary part: the blocks form the full product.
      {2, 0, 1, {1, inf}, {1, inf}, {nan, inf}, {2, inf}},
      // A zero real part: the blocks rotate by the product alone.
      {0, 1, 1, {inf, 1}, {inf, 1}, {-1, inf}, {nan, inf}},
      {0, 1, 2, {inf, 1}, {inf, 1}, {nan, inf}, {nan, inf}},
      {nan, 1, 1, {1, 2}, {1, 2}, {nan, nan}, {nan, nan}},
  };
  for (const auto& [name, t] : kTables)
    for (const scal_case& c : cases) {
      std::vector<float> x = values(2 * 20 * c.inc, 8);
      std::memcpy(&x[2 * 3 * c.inc], c.in3, 8);
      std::memcpy(&x[2 * 18 * c.inc], c.in18, 8);
      t->cscal_k(20, 0, 0, c.ar, c.ai, x.data(), c.inc, nullptr, 0, nullptr, 0, nullptr);
      EXPECT_TRUE(same(x[2 * 3 * c.inc], c.want3[0]) && same(x[2 * 3 * c.inc + 1], c.want3[1]))
          << name << " alpha " << c.ar << "," << c.ai << " inc " << c.inc << " element 3";
      EXPECT_TRUE(same(x[2 * 18 * c.inc], c.want18[0]) &&
                  same(x[2 * 18 * c.inc + 1], c.want18[1]))
          << name << " alpha " << c.ar << "," << c.ai << " inc " << c.inc << " element 18";
    }
  // Inside a block a zero real part gives the product's signs: (-0, +0)
  // times (0, 1) is (-0, -0) (a subtraction from zero would give +0).
  for (const auto& [name, t] : kTables) {
    std::vector<float> x = values(2 * 16, 9);
    x[0] = -0.0f, x[1] = 0.0f;
    t->cscal_k(16, 0, 0, 0.0f, 1.0f, x.data(), 1, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(bits(x[0]), bits(-0.0f)) << name;
    EXPECT_EQ(bits(x[1]), bits(-0.0f)) << name;
  }
}

// ---- Level 2 --------------------------------------------------------------

// The fused scalar product parts: re = fma(ar, xr, -/+rnd(ai*xi)), im =
// fma(ar, xi, +/-rnd(ai*xr)) (conjugated a: the other signs).
void product(bool conj_a, const float* a, float xr, float xi, float& pr, float& pi) {
  pr = fma(a[0], xr, conj_a ? mul(a[1], xi) : -mul(a[1], xi));
  pi = fma(a[0], xi, conj_a ? -mul(a[1], xr) : mul(a[1], xr));
}
// y += alpha*s, or alpha*conj(s), in the tail rows' fused form.
void add_scaled(bool conj_s, float* y, float ar, float ai, float sr, float si) {
  if (conj_s) {
    y[0] = y[0] + fma(sr, ar, mul(si, ai));
    y[1] = y[1] - fma(si, ar, -mul(sr, ai));
  } else {
    y[0] = y[0] + fma(sr, ar, -mul(si, ai));
    y[1] = y[1] + fma(si, ar, mul(sr, ai));
  }
}

struct gemv_form {
  const char* letter;
  decltype(&target_table::cgemv_n) slot;
  bool conj_a, conj_s;
};
const gemv_form kColumnForms[] = {{"n", &target_table::cgemv_n, false, false},
                                  {"r", &target_table::cgemv_r, true, false},
                                  {"o", &target_table::cgemv_o, true, true},
                                  {"s", &target_table::cgemv_s, false, true}};
const gemv_form kRowForms[] = {{"t", &target_table::cgemv_t, false, false},
                               {"c", &target_table::cgemv_c, true, false},
                               {"u", &target_table::cgemv_u, true, true},
                               {"d", &target_table::cgemv_d, false, true}};

// Column forms: the rows in blocks are the HASWELL set's helpers (the same
// code), the last m mod 4 rows one fused sum over the columns, then alpha.
TEST(Avx512ComplexKernels, GemvColumnFormsFuseTheirScalarRows) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const float ar = 0.8f, ai = -1.1f;
  for (const auto& [name, t] : kTables)
    for (const gemv_form& f : kColumnForms)
      for (i64 m : {1, 3, 11})
        for (i64 n : {1, 3, 6})
          for (i64 incx : {1, 2}) {
            const i64 lda = m + 1;
            const auto a = values(2 * lda * n, unsigned(m * 7 + n)),
                       x = values(2 * n * incx, unsigned(n + 40));
            std::vector<float> want = values(2 * m, 10), got = want, buf(2 * m + 8);
            const i64 m4 = m / 4 * 4;
            // The block rows: HASWELL's kernel on them.
            if (m4 > 0)
              (kolvane_HASWELL.*f.slot)(m4, n, 0, ar, ai, a.data(), lda, x.data(), incx,
                                        want.data(), 1, buf.data());
            for (i64 i = m4; i < m; ++i) {
              float sr = 0, si = 0;
              for (i64 j = 0; j < n; ++j) {
                float pr, pi;
                product(f.conj_a, a.data() + 2 * (i + j * lda), x[2 * j * incx],
                        x[2 * j * incx + 1], pr, pi);
                sr = sr + pr, si = si + pi;
              }
              add_scaled(f.conj_s, want.data() + 2 * i, ar, ai, sr, si);
            }
            (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), incx, got.data(), 1,
                         buf.data());
            ASSERT_TRUE(same_all(got, want))
                << name << " gemv_" << f.letter << " m " << m << " n " << n << " incx " << incx;
          }
}

// Column forms with a strided y: each block row's sum (read back from
// HASWELL's kernel with alpha (1, 0) into zeros) scaled into y in fused
// scalar steps.
TEST(Avx512ComplexKernels, GemvColumnFormsFuseTheStridedUpdate) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const float ar = 0.8f, ai = -1.1f;
  const i64 m = 12, n = 5, lda = 13, incy = 2;
  const auto a = values(2 * lda * n, 11), x = values(2 * n, 12);
  for (const auto& [name, t] : kTables)
    for (const gemv_form& f : kColumnForms) {
      std::vector<float> sums(2 * m, 0.0f), buf(2 * m + 8);
      (kolvane_HASWELL.*f.slot)(m, n, 0, 1.0f, 0.0f, a.data(), lda, x.data(), 1, sums.data(), 1,
                                buf.data());
      std::vector<float> want = values(2 * m * incy, 13), got = want;
      for (i64 i = 0; i < m; ++i) {
        float* y = want.data() + 2 * i * incy;
        // alpha (1, 0) gave s, or conj(s) in the conjugating forms.
        const float sr = sums[2 * i], si = f.conj_s ? -sums[2 * i + 1] : sums[2 * i + 1];
        if (f.conj_s) {
          y[0] = y[0] + fma(sr, ar, mul(si, ai));
          y[1] = y[1] + fma(sr, ai, -mul(si, ar));
        } else {
          y[0] = y[0] + fma(sr, ar, -mul(si, ai));
          y[1] = y[1] + fma(si, ar, mul(sr, ai));
        }
      }
      (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), 1, got.data(), incy, buf.data());
      ASSERT_TRUE(same_all(got, want)) << name << " gemv_" << f.letter;
    }
}

// Row forms: the block rows are HASWELL's helpers; the last m mod 4 rows
// add their fused products in row order, then one fused alpha step.
TEST(Avx512ComplexKernels, GemvRowFormsFuseTheirScalarRows) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  const float ar = 0.8f, ai = -1.1f;
  for (const auto& [name, t] : kTables)
    for (const gemv_form& f : kRowForms)
      for (i64 m : {1, 3, 11})
        for (i64 n : {1, 3, 6})
          for (i64 incy : {1, 2}) {
            const i64 lda = m + 1;
            const auto a = values(2 * lda * n, unsigned(m * 5 + n)), x = values(2 * m, 14);
            std::vector<float> want = values(2 * n * incy, 15), got = want, buf(2 * m + 8);
            const i64 m4 = m / 4 * 4;
            if (m4 > 0)
              (kolvane_HASWELL.*f.slot)(m4, n, 0, ar, ai, a.data(), lda, x.data(), 1,
                                        want.data(), incy, buf.data());
            if (m4 < m)
              for (i64 j = 0; j < n; ++j) {
                float sr = 0, si = 0;
                for (i64 i = m4; i < m; ++i) {
                  float pr, pi;
                  product(f.conj_a, a.data() + 2 * (i + j * lda), x[2 * i], x[2 * i + 1], pr, pi);
                  if (i == m4) sr = pr, si = pi;
                  else sr = sr + pr, si = si + pi;
                }
                add_scaled(f.conj_s, want.data() + 2 * j * incy, ar, ai, sr, si);
              }
            (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), 1, got.data(), incy,
                         buf.data());
            ASSERT_TRUE(same_all(got, want))
                << name << " gemv_" << f.letter << " m " << m << " n " << n << " incy " << incy;
          }
}

// Rank-1 updates: the column scalar alpha*y_j (or alpha*conj(y_j)) with
// fused parts, then the table's axpy (or axpyc) on the column.
TEST(Avx512ComplexKernels, RankOneUpdatesFuseTheColumnScalar) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  struct form {
    const char* name;
    decltype(&target_table::cgeru_k) slot;
    bool conj_y, conj_x;
  };
  const form forms[] = {{"geru", &target_table::cgeru_k, false, false},
                        {"gerc", &target_table::cgerc_k, true, false},
                        {"gerv", &target_table::cgerv_k, false, true},
                        {"gerd", &target_table::cgerd_k, true, true}};
  const float ar = -0.7f, ai = 1.3f;
  for (const auto& [name, t] : kTables)
    for (const form& f : forms)
      for (i64 m : {5, 40}) {
        const i64 n = 3, lda = m + 1;
        const auto x = values(2 * m, 16), y = values(2 * n, 17);
        std::vector<float> want = values(2 * lda * n, 18), got = want, buf(2 * m);
        for (i64 j = 0; j < n; ++j) {
          const float yr = y[2 * j], yi = y[2 * j + 1];
          const float tr = fma(yr, ar, f.conj_y ? mul(yi, ai) : -mul(yi, ai));
          const float ti = f.conj_y ? fma(yr, ai, -mul(yi, ar)) : fma(yi, ar, mul(yr, ai));
          axpy_model(f.conj_x, m, tr, ti, x.data(), 1, want.data() + 2 * j * lda, 1);
        }
        // The rank-1 kernels call the axpy slots of the current table.
        tesmira::target_table* saved = kolvane;
        kolvane = const_cast<target_table*>(t);
        (t->*f.slot)(m, n, 0, ar, ai, x.data(), 1, y.data(), 1, got.data(), lda, buf.data());
        kolvane = saved;
        ASSERT_TRUE(same_all(got, want)) << name << " " << f.name << " m " << m;
      }
}

// ---- Matrix copies -----------------------------------------------------------

// alpha*x = (fma(ar, re, -rnd(ai*im)), fma(ar, im, rnd(ai*re))), alpha*conj(x)
// = (fma(ar, re, rnd(ai*im)), fma(-ar, im, rnd(ai*re))).
void scaled(bool conj, float ar, float ai, const float* s, float* d) {
  const float re = s[0], im = s[1];
  d[0] = fma(ar, re, conj ? mul(ai, im) : -mul(ai, im));
  d[1] = fma(conj ? -ar : ar, im, mul(ai, re));
}

TEST(Avx512ComplexKernels, MatrixCopiesFuseTheScaling) {
  SKIP_UNLESS_AVX512_TABLES_RUN();
  struct ocase {
    const char* name;
    decltype(&target_table::comatcopy_k_cn) slot;
    bool row, trans, conj;
  };
  const ocase outs[] = {{"cn", &target_table::comatcopy_k_cn, false, false, false},
                        {"rt", &target_table::comatcopy_k_rt, true, true, false},
                        {"ctc", &target_table::comatcopy_k_ctc, false, true, true},
                        {"rnc", &target_table::comatcopy_k_rnc, true, false, true}};
  const float ar = 0.7f, ai = -1.3f;
  const i64 rows = 5, cols = 4, ld = 7;
  const auto a = values(2 * ld * ld, 23);
  for (const auto& [name, t] : kTables) {
    for (const ocase& c : outs) {
      std::vector<float> want(2 * ld * ld, 7.0f), got = want;
      const i64 lines = c.row ? rows : cols, len = c.row ? cols : rows;
      for (i64 l = 0; l < lines; ++l)
        for (i64 x = 0; x < len; ++x)
          scaled(c.conj, ar, ai, a.data() + 2 * (x + l * ld),
                 want.data() + 2 * (c.trans ? l + x * ld : x + l * ld));
      (t->*c.slot)(rows, cols, ar, ai, a.data(), ld, got.data(), ld);
      ASSERT_TRUE(same_all(got, want)) << name << " comatcopy_k_" << c.name;
    }
    // In place, square: plain and transposed, conjugated or not.
    const std::pair<const char*, decltype(&target_table::cimatcopy_k_cn)> ins[] = {
        {"cnc", &target_table::cimatcopy_k_cnc}, {"ct", &target_table::cimatcopy_k_ct},
        {"rtc", &target_table::cimatcopy_k_rtc}, {"rn", &target_table::cimatcopy_k_rn}};
    for (const auto& [letters, slot] : ins) {
      const std::string l = letters;
      const bool conj = l.back() == 'c', trans = l[1] == 't';
      std::vector<float> got(a.begin(), a.begin() + 2 * ld * 4), want = got;
      for (i64 j = 0; j < 4; ++j)
        for (i64 i = 0; i < 4; ++i)
          scaled(conj, ar, ai, got.data() + 2 * (i + j * ld),
                 want.data() + 2 * (trans ? j + i * ld : i + j * ld));
      (t->*slot)(4, 4, ar, ai, got.data(), ld);
      ASSERT_TRUE(same_all(got, want)) << name << " cimatcopy_k_" << letters;
    }
  }
}

}  // namespace
