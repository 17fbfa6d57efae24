// Checks of the single kernels on 128-bit vectors without fused forms that
// several tables bind (the PILEDRIVER set's rotation, scaling and symmetric
// products, which the SSE classes build again), against element-by-element
// and lane models, with the strided float vectors they use: canaries
// around and between the elements, storage at a chosen offset from a
// 64-byte boundary.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "unit/cplx_twin_runners.h"
#include "unit/emulated/symv_xcopy_model.h"

namespace sse_single {

using i64 = std::int64_t;

inline const float kNaNf = std::numeric_limits<float>::quiet_NaN();
inline const float kInff = std::numeric_limits<float>::infinity();

inline std::uint32_t fbits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
inline bool same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b);
}
inline const std::uint32_t kCanaryBits = 0x7fa0c0deu;  // a NaN no kernel produces

// n logical floats at increment inc, the storage `offset` floats past a
// 64-byte boundary, canaries around and between the elements; ptr() is
// logical element 0 (the far end of the storage for a negative increment).
struct fvec {
  i64 n, inc, span;
  std::vector<float> store;
  float* first;
  fvec(i64 n_, i64 inc_, int offset) : n(n_), inc(inc_) {
    const i64 step = inc < 0 ? -inc : inc;
    span = n > 0 ? (n - 1) * step + 1 : 0;
    store.resize(span + 64);
    for (float& v : store) std::memcpy(&v, &kCanaryBits, 4);
    auto base = reinterpret_cast<std::uintptr_t>(store.data() + 16);
    first = reinterpret_cast<float*>(base & ~std::uintptr_t(63)) + offset;
  }
  float* ptr() { return inc < 0 ? first + span - 1 : first; }
  float& operator[](i64 i) { return ptr()[i * inc]; }
  std::vector<float> values() {
    std::vector<float> v(n);
    for (i64 i = 0; i < n; ++i) v[i] = (*this)[i];
    return v;
  }
  bool canaries_intact() const {
    const i64 step = inc < 0 ? -inc : inc;
    for (const float& v : store) {
      const i64 k = &v - first;
      if (k >= 0 && k < span && (step == 0 || k % step == 0)) continue;
      if (fbits(v) != kCanaryBits) return false;
    }
    return true;
  }
};

// Values in (-2, 2) with fine significands, so that sums and products round.
inline void fill(fvec& v, unsigned seed) {
  const auto r = cplx_twins::randoms<float>(v.n + 10, seed);
  for (i64 i = 0; i < v.n; ++i) v[i] = std::isfinite(r[i + 10]) ? r[i + 10] : 0.375f;
}

inline ::testing::AssertionResult same_all(const std::vector<float>& got,
                                           const std::vector<float>& want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

inline const std::pair<i64, i64> kIncs[] = {{1, 1}, {2, 3}, {-1, 2}, {3, -2}, {1, 2}};

// x' = (c x) + (s y), y' = (c y) - (s x), every product rounded, on every
// path and at every place of x and y in their 16-byte lines; nothing else
// written.
inline void check_srot_elementwise(const tesmira::target_table& t) {
  const float c = 0.8125f + 0x1p-20f, s = -0.5859375f - 0x1p-19f;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 31, 32, 33, 63, 100})
    for (auto [ix, iy] : kIncs)
      for (int ox = 0; ox < 4; ++ox)
        for (int oy = 0; oy < 4; ++oy) {
          if ((ix != 1 || iy != 1) && (ox | oy) > 1) continue;
          fvec x(n, ix, ox), y(n, iy, oy);
          fill(x, unsigned(n + 1));
          fill(y, unsigned(n + 2));
          std::vector<float> wx = x.values(), wy = y.values();
          for (i64 i = 0; i < n; ++i) {
            const float xv = wx[i], yv = wy[i];
            wx[i] = c * xv + s * yv;
            wy[i] = c * yv - s * xv;
          }
          t.srot_k(n, x.ptr(), ix, y.ptr(), iy, c, s);
          const std::string at = "n " + std::to_string(n) + " incs " + std::to_string(ix) + "," +
                                 std::to_string(iy) + " offsets " + std::to_string(ox) +
                                 std::to_string(oy);
          EXPECT_TRUE(same_all(x.values(), wx)) << at;
          EXPECT_TRUE(same_all(y.values(), wy)) << at;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact()) << at;
        }
  // Zero increments rotate the one pair n times in succession.
  float x0 = 0.5f, y0 = -1.25f, wx = x0, wy = y0;
  for (int t = 0; t < 5; ++t) {
    const float xv = wx, yv = wy;
    wx = c * xv + s * yv;
    wy = c * yv - s * xv;
  }
  t.srot_k(5, &x0, 0, &y0, 0, c, s);
  EXPECT_TRUE(same(x0, wx) && same(y0, wy));
  // c = 1, s = 0 still multiplies: an infinite y turns x into NaN.
  float xi[2] = {1.0f, 2.0f}, yi[2] = {kInff, 3.0f};
  t.srot_k(2, xi, 1, yi, 1, 1.0f, 0.0f);
  EXPECT_TRUE(std::isnan(xi[0]));
  EXPECT_EQ(yi[0], kInff);
  EXPECT_EQ(xi[1], 2.0f);
}

// A zero alpha with flag 0 stores +0.0 unread (NaN and infinity too); with
// flag 1, or any other alpha (NaN included), each element becomes alpha x;
// at every place of x in its 16-byte line, and nothing else written.
inline void check_sscal_zero_or_multiply(const tesmira::target_table& t) {
  const std::pair<float, i64> cases[] = {{-0.6875f - 0x1p-20f, 0}, {0.0f, 0}, {-0.0f, 0},
                                         {0.0f, 1},                {-0.0f, 1}, {kNaNf, 0}};
  for (const auto& [alpha, flag] : cases)
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 31, 32, 33, 47, 100})
      for (i64 inc : {1, 2, -3})
        for (int off = 0; off < (inc == 1 ? 4 : 1); ++off) {
          fvec x(n, inc, off);
          fill(x, unsigned(n + 3));
          if (n > 2) x[1] = kInff, x[2] = kNaNf;
          std::vector<float> want = x.values();
          for (float& v : want) v = alpha == 0.0f && flag != 1 ? 0.0f : alpha * v;
          t.sscal_k(n, 0, 0, alpha, x.ptr(), inc, nullptr, 0, nullptr, flag, nullptr);
          const std::string at = "alpha " + std::to_string(alpha) + " flag " +
                                 std::to_string(flag) + " n " + std::to_string(n) + " inc " +
                                 std::to_string(inc) + " offset " + std::to_string(off);
          EXPECT_TRUE(same_all(x.values(), want)) << at;
          EXPECT_TRUE(x.canaries_intact()) << at;
        }
  // A zero increment: each group of eight and each piece of the rest (4,
  // 2, 1 by its bits) reads x[0] before writing it, so 13 elements scale
  // it three times.
  float x0 = 1.5f;
  t.sscal_k(13, 0, 0, 2.0f, &x0, 0, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(x0, 12.0f);
}

// Random values bit for bit against the model at four lanes, every path of
// both routines (the threaded parts' offsets included), strided vectors,
// the other triangle NaN, and nothing written outside y and the work
// area's 8m + 512 bytes.
inline void check_ssymv_order(const tesmira::target_table& t) {
  int failures = 0;
  for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 16, 17, 22, 37})
    for (bool upper : {true, false})
      for (i64 offset = 1; offset <= m; ++offset) {
        if (upper ? (m - offset) % 4 != 0 : (offset % 4 != 0 && offset != m)) continue;
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, -1}, {-1, 3}}) {
          const i64 lda = m + 2;
          const auto r = cplx_twins::randoms<float>(lda * m + 20, unsigned(m * 7 + offset));
          std::vector<float> a(lda * m);
          for (i64 jj = 0; jj < m; ++jj)
            for (i64 i = 0; i < lda; ++i) {
              const bool stored = i < m && (upper ? i <= jj : i >= jj);
              const float v = r[10 + i + jj * lda];
              a[i + jj * lda] = stored ? (std::isfinite(v) ? v : 0.75f) : kNaNf;
            }
          fvec x(m, ix, 1), y(m, iy, 0);
          fill(x, unsigned(m + 6));
          fill(y, unsigned(m + 7));
          const float alpha = 1.0f + 0x1p-9f;
          symv_xcopy_model<float, 4> md{upper, m, lda, a.data(), std::vector<float>(m),
                                        y.values()};
          for (i64 i = 0; i < m; ++i) md.X[i] = alpha * x[i];
          md.run(offset);
          const i64 work = 2 * m + 128;
          std::vector<float> buffer(work + 16 + 4);
          float* buf = reinterpret_cast<float*>(
              (reinterpret_cast<std::uintptr_t>(buffer.data()) + 15) & ~std::uintptr_t(15));
          for (i64 e = 0; e < work + 16; ++e) buf[e] = e < work ? kNaNf : -7.0f;
          (upper ? t.ssymv_U : t.ssymv_L)(m, offset, alpha, a.data(), lda, x.ptr(), ix,
                                                y.ptr(), iy, buf);
          const auto result = same_all(y.values(), md.Y);
          bool outside = !y.canaries_intact();
          for (i64 e = work; e < work + 16; ++e) outside |= buf[e] != -7.0f;
          if ((!result || outside) && ++failures <= 10)
            ADD_FAILURE() << (upper ? "U" : "L") << " m " << m << " offset " << offset << " incs "
                          << ix << "," << iy << (outside ? ": wrote outside" : "") << " "
                          << result.message();
        }
      }
  EXPECT_EQ(failures, 0);
}

}  // namespace sse_single
