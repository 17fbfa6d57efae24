// What the single-complex kernel tests of the AVX-512 tables (SKYLAKEX,
// COOPERLAKE, SAPPHIRERAPIDS: the same code) share: values with full
// significands, bitwise equality with NaN equal to NaN, one-rounding steps
// the compiler cannot merge, and the model of the axpy those tables bind
// (the HASWELL set's code), which the rank-1 updates are made of, and the
// complex dot's fused element steps (kernel_l1_cplx512_test.cpp, kernel_l2_cplx512_test.cpp,
// kernel_cmatcopy512_test.cpp).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace cplx512 {

using i64 = std::int64_t;

// Full significands, no special values (those have cases of their own).
inline std::vector<float> values(i64 n, unsigned seed) {
  std::uint64_t s = seed * 0x9e3779b97f4a7c15ull + 11;
  std::vector<float> v(n > 0 ? n : 1);
  for (float& x : v) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = float(double(std::int64_t(s >> 11) - (1ll << 52)) * 0x1p-51);
  }
  return v;
}

inline std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
inline bool same(float a, float b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }
inline ::testing::AssertionResult same_all(const std::vector<float>& got, const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "float " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

// One rounding; the asm keeps the compiler from merging a product into it.
inline float fma(float a, float b, float c) {
  asm("" : "+x"(c));
  return std::fmaf(a, b, c);
}
inline float mul(float a, float b) {
  asm("" : "+x"(a));
  return a * b;
}

// axpy (the HASWELL set's code): the first 32*floor(n/32) elements of
// unit-stride calls two fused steps a part, y := fma(ar, x, y) then
// fma(+/-ai, x swapped, y); the rest with products rounded apart,
// re := (ar*xr -/+ ai*xi) + yr, im := (ar*xi + ai*xr) + yi (conj: yi -
// (ar*xi - ai*xr)).
inline void axpy_model(bool conj, i64 n, float ar, float ai, const float* x, i64 incx, float* y,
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

// The complex dot's element steps from element h on, each one fused
// multiply-add into s0..s3 in turn (xr*yr, xi*yi, xr*yi, xi*yr), and the
// product the four sums make (conj: x conjugated). Both precisions.
template <class T>
std::pair<T, T> dot_tail(bool conj, i64 h, i64 n, const T* x, i64 incx, const T* y, i64 incy,
                         T (&s)[4]) {
  for (i64 i = h; i < n; ++i) {
    const T* px = x + 2 * i * incx;
    const T* py = y + 2 * i * incy;
    s[0] = std::fma(px[0], py[0], s[0]);
    s[1] = std::fma(px[1], py[1], s[1]);
    s[2] = std::fma(px[0], py[1], s[2]);
    s[3] = std::fma(px[1], py[0], s[3]);
  }
  return conj ? std::pair{s[0] + s[1], s[2] - s[3]} : std::pair{s[0] - s[1], s[2] + s[3]};
}

}  // namespace cplx512
