// The t-form packing copy of gemm_copy.h for two-wide panels (W = 2, R = 1),
// walked by source rows: the same layout and the same values, bit for bit.
//
// gemm_tcopy goes panel by panel, each panel down all k depth steps, so a
// sub-panel of six columns reads every source row three times, 16 bytes at a
// time, k rows apart. When the leading dimension is a multiple of 4 KiB
// (512 or 1024 doubles) those rows all fall into one set of the first-level
// cache, and each of the three passes found its lines gone. Here each depth
// step copies the pairs of up to 32 columns (four or five lines of the row)
// at once, and the row `ahead` steps on is asked for, as the rows of a
// large leading dimension lie a page apart or more. A pass over the k rows
// for every eight columns (one line a row) read each line once too, but
// visited the rows' pages four times as often: the transposed panels of
// the lower Cholesky's update took a quarter longer that way. Wider steps
// (64 columns, 32 panels written at once) were slower again.
#pragma once
#include <cstdint>
#include <cstring>

namespace TESMIRA_KNS {

template <class T, int Ahead = 16>
inline int gemm_tcopy_pair_rows(std::int64_t k, std::int64_t width, const T* a, std::int64_t lda,
                                T* b) {
  using i64 = std::int64_t;
  if (k <= 0 || width <= 0) return 0;
  constexpr i64 chunk = 32;  // columns a depth step, sixteen panels
  const i64 pairs = width / 2;
  T* const tail = b + pairs * 2 * k;  // the single last column's panel, if any
  for (i64 c0 = 0; c0 < width; c0 += chunk) {
    const i64 cols = width - c0 < chunk ? width - c0 : chunk;
    const i64 np = cols / 2;
    const bool single = (cols & 1) != 0;  // only in the last chunk
    const T* src = a + c0;
    T* dst = b + c0 * k;
    auto row = [&](i64 kk) __attribute__((always_inline)) {
      const T* s = src + kk * lda;
      for (i64 q = 0; q < np; ++q) std::memcpy(dst + q * 2 * k + kk * 2, s + 2 * q, 2 * sizeof(T));
      if (single) tail[kk] = s[2 * np];
    };
    const i64 near = k > Ahead ? k - Ahead : 0;
    i64 kk = 0;
    for (; kk < near; ++kk) {
      const T* s = src + (kk + Ahead) * lda;
      // Every line of the step's run of the row (four or five of them).
      for (i64 o = 0; o < cols; o += 64 / i64(sizeof(T))) __builtin_prefetch(s + o, 0, 3);
      __builtin_prefetch(s + cols - 1, 0, 3);
      row(kk);
    }
    for (; kk < k; ++kk) row(kk);
  }
  return 0;
}

}  // namespace TESMIRA_KNS
