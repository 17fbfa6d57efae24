// The double Level-1 kernels of the SKYLAKEX set's own orders (avx512_l1::
// of kernel/shared/dl1_avx512.h and the rotation of LINES_ROT_V_Y_FIRST,
// bound by SKYLAKEX, COOPERLAKE and SAPPHIRERAPIDS; the latter two's own
// rotation with a scalar tail as the emulated set's drot_scalar_tail), one
// row per instance: the templates built on the exact AVX-512 emulation
// (unit/simd/dl12.h), which runs everywhere, and the SKYLAKEX table's slots
// natively where the processor has AVX-512; bit for bit against scalar
// models of their orders (lane partials, fused or rounded steps, where a
// long vector starts its wide pass), with every increment sign and zero,
// lengths around each pass's edges and canaries around the outputs; the
// threaded splits natively. (Their Level-2 kernels:
// emulated/kernel_l2_double512_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "driver/level1/level1.h"
#include "support/l1_models.h"
#include "unit/kernel_l1_double512_support.h"

using namespace dl;
using namespace skx;

namespace {

// ---- models of the reductions ------------------------------------------

// Blocks of 8 into four two-lane partials, ((A0 + A1) + A2) + A3, lane 0 +
// lane 1.
double asum_short(const double* x, i64 count) {
  double a[4][2] = {};
  for (i64 b = 0; b < count; b += 8)
    for (int k = 0; k < 4; ++k)
      for (int l = 0; l < 2; ++l) a[k][l] = a[k][l] + std::fabs(x[b + 2 * k + l]);
  double v[2];
  for (int l = 0; l < 2; ++l) v[l] = ((a[0][l] + a[1][l]) + a[2][l]) + a[3][l];
  return v[0] + v[1];
}

// ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
double halving(const double (&w)[8]) {
  return ((w[0] + w[4]) + (w[2] + w[6])) + ((w[1] + w[5]) + (w[3] + w[7]));
}

double asum_model(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double s = 0.0;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + std::fabs(x[i * incx]);
    return s;
  }
  i64 nl = 0;
  if (n > 255) {
    const i64 p = ((64 - i64(reinterpret_cast<std::uintptr_t>(x) % 64)) / 8) % 8;
    for (i64 i = 0; i < p; ++i) s = s + std::fabs(x[i]);
    x += p;
    n -= p;
    if (n > 255) {
      nl = n / 256 * 256;
      double z[4][8] = {};
      for (i64 i = 0; i < nl; i += 32)
        for (int k = 0; k < 4; ++k)
          for (int l = 0; l < 8; ++l) z[k][l] = z[k][l] + std::fabs(x[i + 8 * k + l]);
      double w[8];
      for (int l = 0; l < 8; ++l) w[l] = ((z[0][l] + z[1][l]) + z[2][l]) + z[3][l];
      s = s + halving(w);
    }
  }
  const i64 q = n / 8 * 8;
  if (q > nl) s = s + asum_short(x + nl, q - nl);
  for (i64 i = q; i < n; ++i) s = s + std::fabs(x[i]);
  return s;
}

// The plain sum on eight lanes (support/l1_models.h).
double sum_model(i64 n, const double* x, i64 incx) { return tesmira_test::sum_fold_model(8, n, x, incx); }

double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  if (incx == 1 && incy == 1) {
    const i64 n16 = n / 16 * 16, n32 = n / 32 * 32;
    double s = 0.0;
    if (n16 > 0) {
      double z[4][8] = {}, yk[4][4] = {};
      for (i64 i = 0; i < n32; i += 32)
        for (int k = 0; k < 4; ++k)
          for (int l = 0; l < 8; ++l)
            z[k][l] = std::fma(x[i + 8 * k + l], y[i + 8 * k + l], z[k][l]);
      if (n32 > 0)
        for (int k = 0; k < 4; ++k)
          for (int l = 0; l < 4; ++l) yk[k][l] = z[k][l] + z[k][l + 4];
      for (i64 i = n32; i < n16; i += 16)
        for (int k = 0; k < 4; ++k)
          for (int l = 0; l < 4; ++l)
            yk[k][l] = std::fma(x[i + 4 * k + l], y[i + 4 * k + l], yk[k][l]);
      double v[4];
      for (int l = 0; l < 4; ++l) v[l] = ((yk[0][l] + yk[1][l]) + yk[2][l]) + yk[3][l];
      s = (v[0] + v[2]) + (v[1] + v[3]);
    }
    for (i64 i = n16; i < n; ++i) s = std::fma(x[i], y[i], s);
    return s;
  }
  double e = 0.0, o = 0.0;
  const i64 n4 = n / 4 * 4;
  auto X = [&](i64 i) { return x[i * incx]; };
  auto Y = [&](i64 i) { return y[i * incy]; };
  for (i64 i = 0; i < n4; i += 4) {
    e = e + std::fma(X(i), Y(i), X(i + 2) * Y(i + 2));
    o = o + std::fma(X(i + 1), Y(i + 1), X(i + 3) * Y(i + 3));
  }
  for (i64 i = n4; i < n; ++i) e = std::fma(X(i), Y(i), e);
  return o + e;
}

// The float dot in double: four double lanes (support/l1_models.h).
double dsdot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  return tesmira_test::dsdot_model(4, n, x, incx, y, incy);
}

const i64 kIncs[] = {1, 2, -1, -3, 0};

// Lengths around every pass edge of the reductions; 4133 for a dot in the
// second-level cache (the pass that asks for lines ahead, from 2 MiB of x
// and y off a line, in SplitSumsAddPartsInOrder).
const i64 kLengths[] = {-1, 0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 48, 63, 100,
                        255, 256, 257, 263, 300, 511, 512, 519, 520, 777, 4133};

TEST(Double512Reduce, SumsAndDotsMatchTheirOrders) {
  rng r(1);
  for_each_set([&](const set& k) {
    for (i64 n : kLengths)
      for (i64 ix : kIncs)
        for (int off = 0; off < 8; ++off) {
          const i64 iy = off % 2 ? ix : (ix == 1 ? 1 : -2);
          strided x(std::max<i64>(n, 0), ix, off), y(std::max<i64>(n, 0), iy, 7 - off);
          fill_random(x, r);
          fill_random(y, r);
          SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                          << " offset " << off);
          EXPECT_TRUE(same(k.dasum_k(n, x.ptr(), ix), asum_model(n, x.ptr(), ix)));
          EXPECT_TRUE(same(k.dsum_k(n, x.ptr(), ix), sum_model(n, x.ptr(), ix)));
          EXPECT_TRUE(same(k.ddot_k(n, x.ptr(), ix, y.ptr(), iy),
                           dot_model(n, x.ptr(), ix, y.ptr(), iy)));
          // Both vectors unit-stride: the wide dot passes.
          EXPECT_TRUE(same(k.ddot_k(n, x.ptr(), ix, x.ptr(), ix),
                           dot_model(n, x.ptr(), ix, x.ptr(), ix)));
          if (HasFailure()) return;
        }
  });
}

// NaN and infinities pass through every pass; +inf and -inf in one plain
// sum give NaN, in an absolute sum +inf.
TEST(Double512Reduce, SpecialValues) {
  for_each_set([&](const set& k) {
    for (i64 n : {5, 40, 300, 600})
      for (i64 at : {i64(0), n / 2, n - 1}) {
        std::vector<double> x(n, 0.5), y(n, 2.0);
        x[at] = kNaN;
        EXPECT_TRUE(std::isnan(k.dasum_k(n, x.data(), 1))) << n << " " << at;
        EXPECT_TRUE(std::isnan(k.dsum_k(n, x.data(), 1))) << n << " " << at;
        EXPECT_TRUE(std::isnan(k.ddot_k(n, x.data(), 1, y.data(), 1))) << n << " " << at;
        x[at] = kInf;
        x[(at + 1) % n] = -kInf;
        EXPECT_EQ(k.dasum_k(n, x.data(), 1), kInf) << n << " " << at;
        EXPECT_TRUE(std::isnan(k.dsum_k(n, x.data(), 1))) << n << " " << at;
      }
  });
}

TEST(Double512Reduce, FloatDotWithDoubleResult) {
  rng r(2);
  for_each_set([&](const set& k) {
    for (i64 n : {0, 1, 2, 3, 31, 32, 33, 64, 95, 100, 127, 128, 161, 255, 256, 415, 1000})
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {-1, -2}, {0, 1}, {1, 3}}) {
        const i64 span = n * 3 + 4;
        std::vector<float> xs(2 * span), ys(2 * span);
        // Full 24-bit significands, so that the double sums round.
        for (float& v : xs) v = float(r.value());
        for (float& v : ys) v = float(r.value());
        const float* x = xs.data() + span;
        const float* y = ys.data() + span;
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy);
        EXPECT_TRUE(same(k.dsdot_k(n, x, ix, y, iy), dsdot_model(n, x, ix, y, iy)));
      }
  });
}

using Double512Threaded = threads_fixture;

// Each part's own serial sum (with its own 64-byte peel), added in part
// order from +0.0; asum splits only into parts of at least 100000.
TEST_F(Double512Threaded, SplitSumsAddPartsInOrder) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_SKYLAKEX, "SKYLAKEX");
  const auto& t = kolvane_SKYLAKEX;
  rng r(3);
  const i64 n = 430001;
  strided x(n, 1, 3), y(n, -1, 1);
  fill_random(x, r);
  fill_random(y, r);
  for (int threads : {1, 2, 3, 4, 16}) {
    pelk_set_num_threads(threads);
    for (i64 len : {i64(10000), i64(10001), i64(100000), i64(200000), i64(399999), n}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << " n " << len);
      const int aparts = int(std::min<i64>(threads, len / 100000));
      double want = split_sum<double>(
          len, aparts, [&](i64 first, i64 w) { return asum_model(w, x.ptr() + first, 1); });
      EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_d>(&t, len, x.ptr(), 1), want));
      // The dot splits into as many parts as threads above 10000, with
      // negative increments too.
      const double* py = y.ptr();
      const int dparts = threads > 1 && len > 10000 ? threads : 1;
      want = split_sum<double>(len, dparts, [&](i64 first, i64 w) {
        return dot_model(w, x.ptr() + first, 1, py - first, -1);
      });
      EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&t, len, x.ptr(), 1, py, -1), want));
      // Unit strides: the parts' wide passes (x being off a line: 512-bit
      // loads alone below 2 MiB of x and y, asking for lines ahead from
      // there).
      want = split_sum<double>(len, dparts, [&](i64 first, i64 w) {
        return dot_model(w, x.ptr() + first, 1, x.ptr() + first, 1);
      });
      EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&t, len, x.ptr(), 1, x.ptr(), 1), want));
      // A zero increment never splits.
      EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&t, len, x.ptr(), 0, py, -1),
                       dot_model(len, x.ptr(), 0, py, -1)));
    }
  }
}

// ---- updates ------------------------------------------------------------

struct pair_of {
  strided x, y;
  pair_of(i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) : x(n, ix, ox), y(n, iy, oy) {
    fill_random(x, r);
    fill_random(y, r);
  }
};

const i64 kUpdateSizes[] = {0, 1, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 31, 32, 37, 40, 47, 48, 63, 64, 100};
const std::pair<i64, i64> kPairIncs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, -1}, {0, 1}, {1, 0}, {3, 3}};

// Runs op on one copy and model on another of the same data, for every
// size and increment pair, and compares both vectors and the canaries.
template <class Op, class Model>
void for_all_pairs(std::uint64_t seed, Op op, Model model) {
  rng r(seed);
  for (i64 n : kUpdateSizes)
    for (auto [ix, iy] : kPairIncs) {
      rng r1 = r, r2 = r;
      pair_of got(n, ix, iy, 1, 2, r1), want(n, ix, iy, 1, 2, r2);
      r = r1;
      op(n, got.x, got.y);
      model(n, want.x, want.y);
      SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy);
      ASSERT_TRUE(same_vec(got.x.values().data(), want.x.values().data(), n)) << "x";
      ASSERT_TRUE(same_vec(got.y.values().data(), want.y.values().data(), n)) << "y";
      ASSERT_TRUE(got.x.canaries_intact() && got.y.canaries_intact());
    }
}

// Every element fused, on every path; with incy 0 the one y takes the
// terms in order.
TEST(Double512Update, AxpyFusesEveryElement) {
  for_each_set([&](const set& k) {
    for (double alpha : {1.7320508075688772, -0.5, 0.0})
      for_all_pairs(
          4,
          [&](i64 n, strided& x, strided& y) {
            k.daxpy_k(n, 0, 0, alpha, x.ptr(), x.inc(), y.ptr(), y.inc(), nullptr, 0, nullptr);
          },
          [&](i64 n, strided& x, strided& y) {
            for (i64 i = 0; i < n; ++i) y[i] = std::fma(alpha, x[i], y[i]);
          });
    // Unit strides with y at every place in its 64-byte line (single
    // elements before and after the vectors on y's boundaries, the half
    // step), x at another.
    rng r(6);
    for (i64 n : {1, 2, 5, 7, 8, 11, 12, 15, 19, 36, 45, 71})
      for (int oy = 0; oy < 8; ++oy) {
        strided x(n, 1, (oy * 3) % 8), y(n, 1, oy);
        fill_random(x, r);
        fill_random(y, r);
        std::vector<double> want = y.values();
        for (i64 i = 0; i < n; ++i) want[i] = std::fma(1.7320508075688772, x[i], want[i]);
        k.daxpy_k(n, 0, 0, 1.7320508075688772, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
        ASSERT_TRUE(same_vec(y.values().data(), want.data(), n)) << "n " << n << " y offset " << oy;
        ASSERT_TRUE(y.canaries_intact()) << "n " << n << " y offset " << oy;
      }
  });
}

TEST(Double512Update, AxpbyFollowsTheZeroTestsAndFusesTheSum) {
  const double factors[] = {0.0, -0.0, 1.0, 1.25, kNaN};
  for_each_set([&](const set& k) {
    for (double alpha : factors)
      for (double beta : factors)
        for_all_pairs(
            5,
            [&](i64 n, strided& x, strided& y) {
              k.daxpby_k(n, alpha, x.ptr(), x.inc(), beta, y.ptr(), y.inc());
            },
            [&](i64 n, strided& x, strided& y) {
              for (i64 i = 0; i < n; ++i)
                y[i] = beta == 0.0 ? (alpha == 0.0 ? 0.0 : alpha * x[i])
                       : alpha == 0.0 ? beta * y[i]
                                      : std::fma(alpha, x[i], beta * y[i]);
            });
    // A zero beta overwrites NaN in y; zero alpha and beta ignore NaN in x.
    std::vector<double> x(9, kNaN), y(9, kNaN);
    k.daxpby_k(9, 0.0, x.data(), 1, -0.0, y.data(), 1);
    for (double v : y) EXPECT_EQ(bits(v), bits(0.0));
  });
}

// With a non-unit increment the first 8*floor(n/8) elements go as pairs,
// each read before it is written (incx 0 shows the grouping), the rest
// singly; a zero alpha with flag 0 stores +0.0 without reading x.
TEST(Double512Update, ScalPairsAndZeroStore) {
  for_each_set([&](const set& k) {
    for (double alpha : {0.0, -0.0, 1.5, kNaN})
      for (i64 flag : {0, 1})
        for_all_pairs(
            6,
            [&](i64 n, strided& x, strided&) {
              k.dscal_k(n, 0, 0, alpha, x.ptr(), x.inc(), nullptr, 0, nullptr, flag, nullptr);
            },
            [&](i64 n, strided& x, strided&) {
              if (alpha == 0.0 && flag != 1) {
                for (i64 i = 0; i < n; ++i) x[i] = 0.0;
                return;
              }
              const i64 n8 = x.inc() == 1 ? 0 : n / 8 * 8;
              for (i64 i = 0; i < n8; i += 2) {
                const double a = x[i], b = x[i + 1];
                x[i] = alpha * a;
                x[i + 1] = alpha * b;
              }
              for (i64 i = n8; i < n; ++i) x[i] = alpha * x[i];
            });
    // Unit stride with x at every place in its 64-byte line (single
    // elements before and after the vectors on x's boundaries), both the
    // product and the zero store.
    rng r(7);
    for (i64 n : {1, 3, 4, 5, 11, 16, 17, 23, 36, 45})
      for (int ox = 0; ox < 8; ++ox)
        for (auto [alpha, flag] : {std::pair{-1.25, i64(0)}, {0.0, i64(0)}, {0.0, i64(1)}}) {
          strided x(n, 1, ox);
          fill_random(x, r);
          std::vector<double> want = x.values();
          for (i64 i = 0; i < n; ++i) want[i] = alpha == 0.0 && flag != 1 ? 0.0 : alpha * want[i];
          k.dscal_k(n, 0, 0, alpha, x.ptr(), 1, nullptr, 0, nullptr, flag, nullptr);
          ASSERT_TRUE(same_vec(x.values().data(), want.data(), n)) << "n " << n << " x offset " << ox;
          ASSERT_TRUE(x.canaries_intact()) << "n " << n << " x offset " << ox;
        }
    std::vector<double> x = {kNaN, kInf, -2.0, 3.0};
    k.dscal_k(4, 0, 0, 0.0, x.data(), 1, nullptr, 0, nullptr, 1, nullptr);
    EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1]));
    EXPECT_EQ(bits(x[2]), bits(-0.0));
    EXPECT_EQ(bits(x[3]), bits(0.0));
  });
}

// Unit strides: every element copied whatever y's place in its 64-byte
// line, below and above the lengths from which one string move copies all
// (32 KiB of y) and the stores go around the caches (4 MiB); other increments in order (incx 0: every y takes
// x[0]; incy 0: y[0] ends with the last x).
TEST(Double512Update, CopyAtEveryPlaceAndLength) {
  for_each_set([&](const set& k) {
    for_all_pairs(
        8, [&](i64 n, strided& x, strided& y) { k.dcopy_k(n, x.ptr(), x.inc(), y.ptr(), y.inc()); },
        [&](i64 n, strided& x, strided& y) {
          for (i64 i = 0; i < n; ++i) y[i] = x[i];
        });
    rng r(9);
    const i64 string = (i64(32) << 10) / 8, nt = (i64(4) << 20) / 8;
    for (i64 n : {i64(1), i64(7), i64(9), i64(33), i64(100), string - 1, string, string + 21, nt - 1, nt,
                  nt + 37})
      for (int oy : {0, 3, 7}) {
        strided x(n, 1, (oy * 5) % 8), y(n, 1, oy);
        fill_random(x, r);
        fill_random(y, r);
        k.dcopy_k(n, x.ptr(), 1, y.ptr(), 1);
        ASSERT_TRUE(same_vec(y.values().data(), x.values().data(), n)) << "n " << n << " y offset " << oy;
        ASSERT_TRUE(y.canaries_intact()) << "n " << n << " y offset " << oy;
      }
  });
}

// The same pair rule on every path (the masked and the scalar tail alike).
TEST(Double512Update, RotationPairRule) {
  for_each_set([&](const set& k) {
    for (auto* rot : {k.drot_k, k.drot_scalar_tail}) {
      if (!rot) continue;
      for (auto [c, s] : {std::pair{0.8, 0.6}, {1.0, 0.0}, {0.0, 1.0}, {-0.3, 1.7}})
        for_all_pairs(
            7, [&](i64 n, strided& x, strided& y) { rot(n, x.ptr(), x.inc(), y.ptr(), y.inc(), c, s); },
            [&](i64 n, strided& x, strided& y) {
              for (i64 i = 0; i < n; ++i) {
                const double xv = x[i], yv = y[i];
                x[i] = std::fma(c, xv, s * yv);
                y[i] = std::fma(c, yv, -(s * xv));
              }
            });
    }
  });
}

// A split rotation equals the serial one; a zero increment stays serial.
TEST_F(Double512Threaded, SplitRotationEqualsSerial) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_SKYLAKEX, "SKYLAKEX");
  SKIP_UNLESS_CLASS_RUNS("avx2");
  rng r(8);
  for (int threads : {1, 3, 8})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {1, -1}, {2, 1}, {1, 0}}) {
      pelk_set_num_threads(threads);
      const i64 n = 150001;
      rng r1 = r, r2 = r;
      pair_of got(n, ix, iy, 0, 1, r1), want(n, ix, iy, 0, 1, r2);
      r = r1;
      tesmira::level1::rot<tesmira::prec_d>(&kolvane_SKYLAKEX, n, got.x.ptr(), ix, got.y.ptr(), iy, 0.6,
                                       -0.8);
      simd_test::dl12_emulated().drot_k(n, want.x.ptr(), ix, want.y.ptr(), iy, 0.6, -0.8);
      SCOPED_TRACE(testing::Message() << "threads " << threads << " incs " << ix << "," << iy);
      ASSERT_TRUE(same_vec(got.x.values().data(), want.x.values().data(), n));
      ASSERT_TRUE(same_vec(got.y.values().data(), want.y.values().data(), n));
    }
}

}  // namespace
