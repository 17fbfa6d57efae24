// The complex Level-1 kernels of the AVX-512 tables (SKYLAKEX, COOPERLAKE,
// SAPPHIRERAPIDS: the same code) that are the set's own, one row per table,
// bit for bit against scalar models of their orders. Single complex: the
// magnitude sum on 512-bit vectors, dot with fused scalar steps (SKYLAKEX's
// forming the real part once more, its two twins' not), scal on
// 16-element blocks, axpby, and the axpy the tables bind (the HASWELL set's
// code, whose model kernel_l1_cplx512_models.h holds for the rank-1
// updates too). Double complex: the sum of magnitudes (three size classes,
// the 64-byte alignment peel of the large one), axpy and dot (256-bit
// blocks, fused tails), scal (8-element blocks) and axpby. (Their Level-2
// kernels: kernel_l2_cplx512_test.cpp; matrix copies:
// kernel_cmatcopy512_test.cpp; GEMM micro-kernels: kernel_cgemm_test.cpp;
// small-matrix kernels: kernel_small_cplx_test.cpp.) They run where the
// processor has AVX-512, and on the emulation build
// (TESMIRA_TEST_EMULATED_TABLES).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/avx512_tables.h"
#include "unit/emulated/kernel_l1_cplx512_models.h"
#include "unit/kernel_cplx_vectors.h"

namespace {

using tesmira::target_table;


// ==== single complex ========================================================
namespace cplx {

using namespace cplx512;

// ---- Level 1 --------------------------------------------------------------

// The magnitude sum's order (kernel/shared/cl1.h, asum512) on the 2n floats.
float asum_model(i64 n, const float* x, i64 incx) {
  // A non-positive count or stride sums nothing and gives +0, so the test can pass strides 0 and
  // -1 and expect zero from both sides.
  if (n <= 0 || incx <= 0) return 0.0f;
  auto a = [](float f) { return std::fabs(f); };
  // Any stride but 1 uses one running sum. The two magnitudes of an element are added to each
  // other first and their rounded sum then joins s, so the parentheses are part of the order being
  // checked.
  if (incx != 1) {
    float s = 0.0f;
    for (i64 i = 0; i < n; ++i) s = s + (a(x[2 * i * incx]) + a(x[2 * i * incx + 1]));
    return s;
  }
  const float* p = x;
  i64 left = 2 * n;
  // Below 64 floats (n under 32) four 4-lane accumulators take steps of 32, 16, 8 and 4 floats,
  // each at most once. For n = 31 the 62 floats split as 32 + 16 + 8 + 4 + 2.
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
    // Only 0 or 2 floats can be left, since 2n is even and the steps above took multiples of 4.
    // The last pair stays out of the lanes and is added after they are folded, which rounds
    // differently from adding it to q.
    const float e = left == 2 ? (a(p[0]) + a(p[1])) + 0.0f : 0.0f;
    float s[4];
    for (int l = 0; l < 4; ++l) s[l] = (q[0][l] + q[1][l]) + (q[2][l] + q[3][l]);
    return ((s[0] + s[1]) + (s[2] + s[3])) + e;
  }
  // From 64 floats on, four 16-lane accumulators are used. Which lane and accumulator a float
  // lands in decides what it is rounded with, so the step sizes below must match the kernel's
  // exactly.
  float A[4][16] = {};
  auto add = [&](int k, const float* f, int len) {
    for (int l = 0; l < len; ++l) A[k][l] = A[k][l] + a(f[l]);
  };
  // One block is 128 floats, eight vectors of 16: accumulator k takes vector k and then vector k +
  // 4, as two separate additions.
  auto block = [&] {
    for (int k = 0; k < 4; ++k) add(k, p + 16 * k, 16), add(k, p + 16 * (k + 4), 16);
    p += 128, left -= 128;
  };
  // From 256 floats on, the floats before the next 64-byte boundary go first, one to each low lane
  // of A[0]. An address 4 bytes past a boundary gives h = 60 / 4 = 15; an aligned one gives 16 %
  // 16 = 0. The result thus depends on the address itself, and the model must get the same pointer
  // as the kernel. At least 241 floats remain, so the block loop runs.
  if (left >= 256) {
    const int h = int(((64 - i64(reinterpret_cast<std::uintptr_t>(p) % 64)) / 4) % 16);
    for (int l = 0; l < h; ++l) A[0][l] = a(p[l]);
    p += h, left -= h;
    while (left >= 128) block();
  } else if (left >= 128) {
    // Between 128 and 255 floats there is a single block and no alignment step; what is left is
    // under 128 and falls through to the smaller steps.
    block();
  }
  if (left >= 64) {
    for (int k = 0; k < 4; ++k) add(k, p + 16 * k, 16);
    p += 64, left -= 64;
  }
  // The remainders reuse the same accumulators: 32 floats go to the first two, 16 to the first
  // alone.
  if (left >= 32) add(0, p, 16), add(1, p + 16, 16), p += 32, left -= 32;
  if (left >= 16) add(0, p, 16), p += 16, left -= 16;
  // The last 1 to 15 floats enter the low lanes of A[0]. The count may be odd here, because the
  // alignment step can have taken an odd number of floats.
  if (left > 0) add(0, p, int(left));
  float v[16];
  for (int l = 0; l < 16; ++l) v[l] = (A[0][l] + A[1][l]) + (A[2][l] + A[3][l]);
  // Folds the upper half onto the lower: 16 lanes to 8, 4, 2 and then 1. Adding the lanes from
  // left to right would round differently.
  for (int w = 8; w >= 1; w /= 2)
    for (int l = 0; l < w; ++l) v[l] = v[l] + v[l + w];
  return v[0];
}

// The lengths sit on both sides of the model's size classes: n = 31 and 32 are 62 and 64 floats,
// 63 and 64 are 126 and 128, and 127 and 128 are 254 and 256, where the alignment step starts.
TEST(Cplx512Level1, MagnitudeSumFollowsItsOrder) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  const auto x = values(2 * 3 * 700 + 64, 1);
  for (const auto& [name, t] : avx512_tables::here())
    for (i64 off : {0, 1, 2, 5})  // floats past the vector's start: every alignment class
      for (i64 n : {0, 1, 2, 15, 16, 31, 32, 33, 63, 64, 100, 127, 128, 129, 300, 700})
        for (i64 inc : {1, 3, 0, -1}) {
          // Kernel and model read the same address. A copy of the data could be aligned
          // differently and give another, equally valid rounding.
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
  // Blocks need both strides to be 1 and at least 16 elements. With n = 33, h is 32 and one
  // element is left to dot_tail; otherwise h stays 0 and dot_tail does all the work.
  if (incx == 1 && incy == 1 && n >= 16) {
    h = n / 16 * 16;
    float acc[8][8] = {};
    for (i64 i = 0; i < 2 * h; i += 32)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 8; ++l) {
          const float xv = x[i + 8 * j + l], yv = y[i + 8 * j + l];
          // l ^ 1 swaps the real and imaginary float within a pair. Even lanes of acc[4 + j]
          // therefore gather xr*yi and odd lanes xi*yr, while acc[j] gathers xr*yr and xi*yi.
          const float ys = y[i + 8 * j + (l ^ 1)];
          acc[j][l] = fma(xv, yv, acc[j][l]);
          acc[4 + j][l] = fma(xv, ys, acc[4 + j][l]);
        }
    float p[8], q[8];
    for (int l = 0; l < 8; ++l) {
      p[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
      q[l] = (acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]);
    }
    // Folding stops at two lanes because even and odd lanes hold different products. They must
    // stay apart until dot_tail combines them with the signs that conj selects.
    for (int w = 4; w >= 2; w /= 2)
      for (int l = 0; l < w; ++l) p[l] = p[l] + p[l + w], q[l] = q[l] + q[l + w];
    // The order is the one dot_tail expects: xr*yr, xi*yi, xr*yi, xi*yr. The tail goes on adding
    // to these sums instead of starting its own.
    s[0] = p[0], s[1] = p[1], s[2] = q[0], s[3] = q[1];
  }
  return cplx512::dot_tail(conj, h, n, x, incx, y, incy, s);
}

// The buffers hold 80 elements at stride 2, the largest case. Stride 0 for y pairs every x with
// y's first element and, like stride 2, keeps the model off the block path.
TEST(Cplx512Level1, DotProductsFollowTheirOrder) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  const auto x = values(2 * 2 * 80, 2), y = values(2 * 2 * 80, 3);
  for (const auto& [name, t] : avx512_tables::here())
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 15, 16, 17, 33, 80})
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 0}}) {
          const auto got = (conj ? t->cdotc_k : t->cdotu_k)(n, x.data(), ix, y.data(), iy);
          // The model ends with the plain sums. The extra step matters for special values: an
          // infinite or NaN imaginary part times 0.0 is NaN and turns the real part into NaN too.
          auto want = dot_model(conj, n, x.data(), ix, y.data(), iy);
          // SKYLAKEX's dots form the real part once more, fma(im, 0.0, re);
          // the other two tables' leave it as summed.
          if (t == &kolvane_SKYLAKEX) want = dl::cmodel::real_once_more(want);
          ASSERT_TRUE(same(got.re, want.first) && same(got.im, want.second))
              << name << (conj ? " cdotc" : " cdotu") << " n " << n << " incx " << ix
              << " incy " << iy;
        }
  // The real part is checked separately for both precisions. Only the single-complex dots of
  // SKYLAKEX are given the extra step; the double-complex call passes false for every table.
  for (const auto& [name, t] : avx512_tables::here()) {
    dl::cmodel::check_dot_real_part<float>(name, t->cdotu_k, t->cdotc_k, t == &kolvane_SKYLAKEX);
    dl::cmodel::check_dot_real_part<double>(name, t->zdotu_k, t->zdotc_k, false);
  }
}

// Lengths 1 and 31 stay wholly in the tail, 32 is exactly one fused block, and 40 and 70 mix the
// two. A stride of 2 on either side alone is enough to turn the fused block off.
TEST(Cplx512Level1, AxpyFollowsItsOrder) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  const auto x = values(2 * 2 * 70, 4);
  for (const auto& [name, t] : avx512_tables::here())
    for (bool conj : {false, true})
      for (i64 n : {1, 31, 32, 40, 70})
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {1, 2}, {2, 1}}) {
          // Both vectors start from the same values and are compared over their full length, so a
          // write past element n or into the gaps of a strided y also fails.
          std::vector<float> want = values(2 * 2 * 70, 5), got = want;
          axpy_model(conj, n, 0.6f, -1.7f, x.data(), ix, want.data(), iy);
          (conj ? t->caxpyc_k : t->caxpy_k)(n, 0, 0, 0.6f, -1.7f, const_cast<float*>(x.data()),
                                            ix, got.data(), iy, nullptr, 0, nullptr);
          ASSERT_TRUE(same_all(got, want)) << name << " conj " << conj << " n " << n;
        }
}

TEST(Cplx512Level1, AxpbyFusesEachFirstProduct) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  // The rows are (ar, ai, br, bi): both factors nonzero, alpha zero, and beta zero.
  const float ab[][4] = {{0.5f, -1.5f, 2.0f, 0.25f}, {0, 0, 1.5f, -0.75f}, {1.25f, 1, 0, 0}};
  const auto x = values(2 * 2 * 21, 6);
  for (const auto& [name, t] : avx512_tables::here())
    for (const auto& s : ab)
      for (i64 inc : {1, 2}) {
        std::vector<float> want = values(2 * 2 * 21, 7), got = want;
        for (i64 i = 0; i < 21; ++i) {
          const float xr = x[2 * i * inc], xi = x[2 * i * inc + 1];
          float* y = want.data() + 2 * i * inc;
          // The old y is copied out first because both parts of beta*y need both old parts, and
          // y[0] is overwritten before y[1] is formed.
          const float yr = y[0], yi = y[1];
          // The ai and bi products are rounded alone by mul and then enter the fused step with the
          // ar or br product. Fusing the other product instead would change the last bit of some
          // results.
          const float axr = fma(s[0], xr, -mul(s[1], xi)), axi = fma(s[0], xi, mul(s[1], xr));
          const float byr = fma(s[2], yr, -mul(s[3], yi)), byi = fma(s[2], yi, mul(s[3], yr));
          const bool az = s[0] == 0 && s[1] == 0, bz = s[2] == 0 && s[3] == 0;
          // A zero factor drops its term altogether instead of adding a zero, which would turn a
          // -0 in the other term into +0.
          y[0] = az ? byr : bz ? axr : axr + byr;
          y[1] = az ? byi : bz ? axi : axi + byi;
        }
        t->caxpby_k(21, s[0], s[1], x.data(), inc, s[2], s[3], got.data(), inc);
        ASSERT_TRUE(same_all(got, want)) << name << " alpha " << s[0] << "," << s[1];
      }
}

// scal: blocks of 16 elements, the special values as each path treats them.
TEST(Cplx512Level1, ScalBlocksAndTailsTreatSpecialValuesAsTheirPaths) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  const float inf = INFINITY, nan = NAN;
  // in3 and in18 are the (re, im) pairs put at elements 3 and 18, want3 and want18 what they must
  // become. With 20 elements at stride 1, element 3 lies in the 16-element block and element 18 in
  // the tail; at stride 2 both follow the tail's rule.
  struct scal_case {
    float ar, ai;
    i64 inc;
    float in3[2], in18[2], want3[2], want18[2];
  };
  // First row: the block forms 2*1 - 0*inf = NaN for the real part, while the tail scales each
  // part by 2 alone and gives 2. Second row: the block gives (-1*1, 1*inf) = (-1, inf), but the
  // tail makes the real part NaN because the source's real part is infinite.
  const scal_case cases[] = {
      // A zero imaginary part: the blocks form the full product.
      {2, 0, 1, {1, inf}, {1, inf}, {nan, inf}, {2, inf}},
      // A zero real part: the blocks rotate by the product alone.
      {0, 1, 1, {inf, 1}, {inf, 1}, {-1, inf}, {nan, inf}},
      {0, 1, 2, {inf, 1}, {inf, 1}, {nan, inf}, {nan, inf}},
      {nan, 1, 1, {1, 2}, {1, 2}, {nan, nan}, {nan, nan}},
  };
  for (const auto& [name, t] : avx512_tables::here())
    for (const scal_case& c : cases) {
      std::vector<float> x = values(2 * 20 * c.inc, 8);
      // Eight bytes are one complex element; float index 2 * element * stride reaches its real
      // part.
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
  for (const auto& [name, t] : avx512_tables::here()) {
    std::vector<float> x = values(2 * 16, 9);
    x[0] = -0.0f, x[1] = 0.0f;
    t->cscal_k(16, 0, 0, 0.0f, 1.0f, x.data(), 1, nullptr, 0, nullptr, 0, nullptr);
    // The bits are compared because == takes -0 and +0 as equal and would miss a wrong sign.
    EXPECT_EQ(bits(x[0]), bits(-0.0f)) << name;
    EXPECT_EQ(bits(x[1]), bits(-0.0f)) << name;
  }
}


}  // namespace cplx

// ==== double complex ========================================================
namespace zcplx {

using i64 = std::int64_t;

bool same(double a, double b) {
  std::uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  // Zeros of opposite sign count as different, while two NaNs match whatever their sign and
  // payload.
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
    // Unsigned wraparound is defined, so a seed gives the same sequence on each run. The shift
    // leaves 53 bits, which a double holds exactly; only the division by 3 rounds.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = double(std::int64_t(s >> 11)) * 0x1p-52 / 3.0;
  }
  return v;
}

// An asm barrier keeps the compiler from reassociating or contracting.
double fma1(double a, double b, double c) { return std::fma(a, b, c); }
double keep(double v) {
  // Passing the value through an SSE register hides that it was a product, so it reaches the next
  // addition already rounded to double.
  asm("" : "+x"(v));
  return v;
}

// ---- the sum of magnitudes ------------------------------------------------

double asum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  if (incx != 1) {
    double s = 0.0;
    for (i64 i = 0; i < n; ++i) s = s + (std::fabs(x[2 * i * incx]) + std::fabs(x[2 * i * incx + 1]));
    return s;
  }
  const i64 L = 2 * n;
  auto d = [&](i64 i) { return std::fabs(x[i]); };
  // Below 32 doubles (n under 16) four 2-lane accumulators are used, lane 0 for real and lane 1
  // for imaginary magnitudes. For n = 15 the 30 doubles split as 16 + 8 + 4 + 2; L is even, so
  // nothing is left over.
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
    // Each lane is folded over the four accumulators first, and the real and imaginary totals meet
    // only in the last addition.
    return ((a[0][0] + a[1][0]) + (a[2][0] + a[3][0])) + ((a[0][1] + a[1][1]) + (a[2][1] + a[3][1]));
  }
  double A[4][8] = {};
  i64 at = 0;
  if (L >= 128) {
    // Doubles before the next 64-byte boundary: an address 16 bytes past one gives 48 / 8 = 6, an
    // aligned one 0. As in the single-complex sum, the result depends on the address, so model and
    // kernel must share the pointer.
    const i64 lead = ((64 - i64(reinterpret_cast<std::uintptr_t>(x) % 64)) % 64) / 8;
    for (i64 l = 0; l < lead; ++l) A[0][l] = d(l);
    at = lead;
    for (; L - at >= 64; at += 64)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 8; ++l) A[j][l] = (A[j][l] + d(at + 8 * j + l)) + d(at + 8 * (j + 4) + l);
  } else if (L >= 64) {
    // From 64 to 127 doubles one block starts the accumulators with the sum of two vectors,
    // without an alignment step.
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 8; ++l) A[j][l] = d(8 * j + l) + d(8 * (j + 4) + l);
    at = 64;
  }
  // Adds one vector to each of the first accumulators and moves on. Fewer than 64 doubles are left
  // here, so the calls with 4, 2 and 1 vectors each run at most once.
  auto block = [&](int vectors) {
    for (int j = 0; j < vectors; ++j)
      for (int l = 0; l < 8; ++l) A[j][l] = A[j][l] + d(at + 8 * j + l);
    at += 8 * vectors;
  };
  if (L - at >= 32) block(4);
  if (L - at >= 16) block(2);
  if (L - at >= 8) block(1);
  // Up to 7 doubles remain, an odd number when the alignment step took an odd count; they go one
  // to a lane into A[0].
  for (int l = 0; at < L; ++l, ++at) A[0][l] = A[0][l] + d(at);
  double t[8];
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
  // Whole groups of 16 elements at unit strides use the fused block: n = 40 gives h = 32 and 8
  // tail elements.
  const i64 h = incx == 1 && incy == 1 ? n / 16 * 16 : 0;
  for (i64 i = 0; i < n; ++i) {
    const double xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
    double& yr = y[2 * i * incy];
    double& yi = y[2 * i * incy + 1];
    if (i < h) {
      yr = conj ? fma1(xi, ai, fma1(xr, ar, yr)) : fma1(xi, -ai, fma1(xr, ar, yr));
      yi = conj ? fma1(xr, ai, fma1(xi, -ar, yi)) : fma1(xr, ai, fma1(xi, ar, yi));
    } else if (conj) {
      // The tail rounds three times: the ai product, the fused step with the ar product, and the
      // addition to y. The block above rounds twice, and the single-complex tail rounds both
      // products apart, so the three forms are not interchangeable.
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
  double s[4] = {0, 0, 0, 0};
  i64 h = 0;
  if (incx == 1 && incy == 1 && n >= 8) {
    // A block is 8 elements, 16 doubles in four vectors of 4. n = 13 gives h = 8 and leaves 5
    // elements to dot_tail.
    h = n / 8 * 8;
    // Eight 4-lane accumulators, lanes (re, im) of two elements.
    double acc[8][4] = {};
    for (i64 i = 0; i < h; i += 8)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < 4; ++l) {
          const double* xv = x + 2 * i + 4 * j;
          const double* yv = y + 2 * i + 4 * j;
          acc[j][l] = fma1(xv[l], yv[l], acc[j][l]);
          acc[4 + j][l] = fma1(xv[l], yv[l ^ 1], acc[4 + j][l]);
        }
    double p[4], q[4];
    for (int l = 0; l < 4; ++l) {
      p[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
      q[l] = (acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]);
    }
    // Lanes two apart hold the same kind of product, so adding them leaves the four sums in
    // dot_tail's order.
    s[0] = p[0] + p[2], s[1] = p[1] + p[3], s[2] = q[0] + q[2], s[3] = q[1] + q[3];
  }
  return cplx512::dot_tail(conj, h, n, x, incx, y, incy, s);
}

// The rule of each element outside the 8-element blocks; inside them the
// general product, unless alpha is zero or real.
void scal_model(i64 n, double ar, double ai, double* x, i64 incx) {
  const bool rz = ar == 0.0, iz = ai == 0.0;
  const i64 h = incx == 1 ? n / 8 * 8 : 0;
  for (i64 i = 0; i < n; ++i) {
    double* p = x + 2 * i * incx;
    // Both parts are read before either is written, since each result needs both.
    const double re = p[0], im = p[1];
    // A zero alpha stores +0 without multiplying, so infinities and NaN in x are cleared.
    if (rz && iz) {
      p[0] = 0.0, p[1] = 0.0;
    } else if (iz) {
      // This holds inside the blocks too, unlike the single-complex scal: alpha (2, 0) on (1, inf)
      // gives (2, inf) everywhere, where the full product would make the real part NaN.
      p[0] = ar * re, p[1] = ar * im;
    } else if (rz && i >= h) {
      // The tail skips the product with the zero real part and makes NaN by an explicit test. The
      // sign of zero tells it from the block: alpha (0, 1) on (1, 0) gives a real part of -0 here,
      // but 0*1 - 1*0 = +0 in the general product.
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
    // An operand whose factor is zero is not read but replaced by 0, so a NaN or infinity in it
    // cannot reach the result.
    const double xr = az ? 0 : px[0], xi = az ? 0 : px[1];
    const double yr = bz ? 0 : py[0], yi = bz ? 0 : py[1];
    const double pr = fma1(ar, xr, -keep(ai * xi)), pi = fma1(ar, xi, keep(ai * xr));
    const double qr = fma1(br, yr, -keep(bi * yi)), qi = fma1(br, yi, keep(bi * yr));
    // With both factors zero y becomes +0; with one zero the other term is stored alone, which
    // keeps its sign when it is -0.
    py[0] = az && bz ? 0.0 : bz ? pr : az ? qr : pr + qr;
    py[1] = az && bz ? 0.0 : bz ? pi : az ? qi : pi + qi;
  }
}

TEST(Zcplx512Level1, Level1MatchesItsOrders) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  const std::vector<double> src = values(2 * 3 * 300 + 16, 11), ys = values(2 * 3 * 300 + 16, 12);
  for (const auto& [name, t] : avx512_tables::here()) {
    SCOPED_TRACE(name);
    // Every size class and boundary of the sum, at each double offset.
    for (i64 n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 131, 200})
      for (int off = 0; off < 8; ++off) {
        const double* x = src.data() + off;
        ASSERT_TRUE(same(t->zasum_k(n, x, 1), asum_model(n, x, 1))) << "asum n " << n << " off " << off;
      }
    for (i64 inc : {2, 0, -1}) ASSERT_TRUE(same(t->zasum_k(50, src.data(), inc), asum_model(50, src.data(), inc)));

    // The lengths fall on both sides of the 8-element blocks of dot and scal and the 16-element
    // block of axpy; stride 2 sends the same lengths through the element rules.
    for (i64 n : {1, 7, 8, 13, 16, 17, 33, 40})
      for (i64 inc : {1, 2}) {
        for (bool conj : {false, true}) {
          // The vectors span 2 * n * inc doubles, including the gaps after each strided element,
          // so a write into a gap shows up as a difference.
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
        // One alpha for each branch of scal_model: zero real part, general, zero imaginary part,
        // and zero.
        const std::pair<double, double> alphas[] = {{0.0, 1.0}, {0.7, -1.3}, {2.0, 0.0}, {0.0, 0.0}};
        for (auto [ar, ai] : alphas) {
          std::vector<double> got(src.begin(), src.begin() + 2 * n * inc), want = got;
          // The infinite imaginary part sits in element 0, which is in a block when n is at least
          // 8 at stride 1 and in the tail otherwise, so both paths meet it.
          got[1] = want[1] = INFINITY;  // the first element's rule
          t->zscal_k(n, 0, 0, ar, ai, got.data(), inc, nullptr, 0, nullptr, 0, nullptr);
          scal_model(n, ar, ai, want.data(), inc);
          ASSERT_TRUE(same_vec(got, want)) << "scal n " << n << " inc " << inc << " alpha " << ar << "," << ai;
        }
        // The four rows cover each combination of zero and nonzero alpha and beta, and so each
        // choice in axpby_model.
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

}  // namespace zcplx

}  // namespace
