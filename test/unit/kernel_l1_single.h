// Helpers of the single-precision Level-1 kernel tests (kernel_l1_*_test.cpp,
// zen_asum_test.cpp): bitwise equality with NaN equal to NaN, strided float
// vectors placed at a chosen 4-byte offset from a 32-byte boundary, and
// full-significand data with NaNs, signed zeros and infinities mixed in.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "unit/kernel_vectors.h"

namespace sl1t {

using i64 = std::int64_t;

inline const float kNaNf = std::numeric_limits<float>::quiet_NaN();
inline const float kInff = std::numeric_limits<float>::infinity();

inline std::uint32_t fbits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
inline bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }

// A strided float vector of n logical elements whose storage starts
// `offset` floats past a 32-byte boundary; ptr() is logical element 0 (the
// far end for a negative increment, as callers pass it).
struct fvec {
  fvec(i64 n, i64 inc, int offset) : n_(n), inc_(inc) {
    span_ = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store_.assign(span_ + 64, 0.0f);
    auto base = reinterpret_cast<std::uintptr_t>(store_.data() + 8);
    first_ = reinterpret_cast<float*>((base + 31) & ~std::uintptr_t(31)) + offset;
  }
  float* ptr() { return inc_ < 0 ? first_ + span_ - 1 : first_; }
  float& operator[](i64 i) { return ptr()[i * inc_]; }
  i64 n_, inc_, span_;
  std::vector<float> store_;
  float* first_;
};

// Full-significand values of mixed scale; with `specials`, about one in
// eight is a NaN, an infinity or a signed zero.
inline void fill(fvec& v, dl::rng& r, bool specials) {
  for (i64 i = 0; i < v.n_; ++i) {
    float f = std::ldexp(float(std::int32_t(r.next() >> 40) - (1 << 23)) / float(1 << 23),
                         r.below(7) - 3);
    if (specials && r.below(8) == 0) {
      const float s[] = {kNaNf, -kNaNf, kInff, -kInff, 0.0f, -0.0f};
      f = s[r.below(6)];
    }
    v[i] = f;
  }
}

inline bool off(const void* p, unsigned b) {
  return (reinterpret_cast<std::uintptr_t>(p) & (b - 1)) != 0;
}

// Every length to 70 and a few long ones across the 256-element passes.
inline std::vector<i64> lengths() {
  std::vector<i64> v;
  for (i64 n = 0; n <= 70; ++n) v.push_back(n);
  for (i64 n : {255, 256, 257, 263, 300, 1000, 4099}) v.push_back(n);
  return v;
}

// Calls check(v, n, inc) for each increment 1, 2, 3, -1 and 0, offset 0,
// 1, 2, 3, 5 and 7 floats, length of lengths(), with and without special
// values, under a trace that names them; stops at a fatal failure.
template <class Check> void sweep_vectors(std::uint64_t seed, Check check) {
  dl::rng r(seed);
  for (i64 inc : {1, 2, 3, -1, 0})
    for (int offset : {0, 1, 2, 3, 5, 7})
      for (i64 n : lengths())
        for (bool specials : {false, true}) {
          fvec v(n, inc, offset);
          fill(v, r, specials);
          SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset "
                                          << offset << " specials " << specials);
          check(v, n, inc);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// Calls check(x, len, threads) for a vector of 430001 floats one float
// past a 32-byte boundary, at 1, 2, 3, 4 and 16 configured threads and
// lengths around the 100000-element parts of the asum split (the caller
// starts the thread server and restores the count).
template <class Check> void sweep_asum_splits(Check check) {
  dl::rng r(31);
  const i64 n = 430001;
  fvec x(n, 1, 1);
  fill(x, r, false);
  for (int threads : {1, 2, 3, 4, 16}) {
    pelk_set_num_threads(threads);
    for (i64 len : {i64(100000), i64(199999), i64(200000), i64(300001), n}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << " n " << len);
      check(x, len, threads);
    }
  }
}

}  // namespace sl1t
