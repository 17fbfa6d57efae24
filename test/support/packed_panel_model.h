// Model of the packed-panel layout that GEMM copies write and micro-kernels
// read, for any unroll width u: full panels of width u, then tails of u/2,
// u/4, ..., 1 for the bits of width % u, widest first; inside a panel of
// width w starting at s, element (j, kk) at s*depth + kk*w + (j - s).
#pragma once
#include <cstdint>

namespace tesmira_test {

struct panel_place {
  std::int64_t start;  // first element (along the width) of the panel
  std::int64_t width;  // its width
};

inline panel_place panel_of(std::int64_t j, std::int64_t width, int u) {
  const std::int64_t full = width / u * u;
  if (j < full) return {j / u * u, u};
  std::int64_t s = full;
  for (int h = u / 2; h >= 1; h /= 2) {
    if (((width % u) & h) == 0) continue;
    if (j < s + h) return {s, h};
    s += h;
  }
  return {-1, 0};  // j outside the block
}

// Offset, in elements, of element (j, kk) of a packed width x depth block.
inline std::int64_t packed_offset(std::int64_t j, std::int64_t kk,
                                  std::int64_t width, std::int64_t depth, int u) {
  const panel_place p = panel_of(j, width, u);
  return p.start * depth + kk * p.width + (j - p.start);
}

}  // namespace tesmira_test
