// The prefetches of the PRESCOTT complex GEMM micro-kernels, as hooks of the
// complex engine (kernel/shared/cgemm_engine.h, "Prefetching"): C and the
// next B panel before a tile, and the B expansion's. A keeps the engine's
// prefetch (the line 512 bytes ahead at every step): once a group of eight
// steps into the second level 1560 and 1688 bytes ahead (double), or into
// every level 768 ahead a line for each 64 bytes a group reads (single),
// the kernels ran a fifth (double) and up to an eighth (single) slower on a
// processor whose first level keeps up with the engine's. They change no
// result: the same kernels built without them give the same bytes.
#pragma once
#include <cstdint>

namespace TESMIRA_KNS {
namespace prescott {

// Double complex, 2 x 2 tiles (a main tile joins two row panels): before
// each 2 x 2 tile one line of the next column pair's B panel, 64 bytes
// further each tile of the pair, and C non-temporally at byte 24 of the
// tile's part of each of its columns; before a 2 x 1 tile C at byte 32 of
// its column part; nothing before the one-row tiles.
struct zgemm_hints {
  template <int H, int W, int NP>
  __attribute__((always_inline)) static void tile_start(const char* c, std::int64_t ldc,
                                                        const char* bn, std::int64_t row) {
    if constexpr (H == 2) {
      for (int p = 0; p < NP; ++p) {
        const char* cp = c + p * 2 * 16;
        if constexpr (W == 2) {
          __builtin_prefetch(bn + 64 * (row / 2 + p), 0, 3);
          __builtin_prefetch(cp + 24, 0, 0);
          __builtin_prefetch(cp + ldc + 24, 0, 0);
        } else {
          __builtin_prefetch(cp + 32, 0, 0);
        }
      }
    }
  }
};

// Single complex, 4 x 2 main tiles over B expanded on the stack, all into
// every cache level: before each 4 x 2 tile C at byte 28 of the tile's part of
// each column and two lines of the packed B after the column pair, 112 and
// 176 bytes past it and 64 further each 4-row tile; before a 4 x 1 tile C at
// byte 28; nothing before the narrower tiles. The expansion of a column
// pair: at each two of its steps that run before its last k mod 4, the packed
// B 240 bytes ahead of the read and the buffer 272 and 336 bytes ahead of the
// write; of the odd column: at each four steps before its last k mod 4, the
// packed B 448 bytes ahead and the buffer 512.
struct cgemm_hints {
  template <int H, int W, int NP>
  __attribute__((always_inline)) static void tile_start(const char* c, std::int64_t ldc,
                                                        const char* bn, std::int64_t row) {
    if constexpr (H == 4) {
      for (int j = 0; j < W; ++j) __builtin_prefetch(c + j * ldc + 28, 0, 3);
      if constexpr (W == 2) {
        __builtin_prefetch(bn + 112 + 64 * (row / 4), 0, 3);
        __builtin_prefetch(bn + 176 + 64 * (row / 4), 0, 3);
      }
    }
  }
  template <int W>
  __attribute__((always_inline)) static void expand_step(const char* b, const char* e,
                                                         std::int64_t kk, std::int64_t k) {
    if (kk >= (k & ~std::int64_t(3))) return;
    if constexpr (W == 2) {
      if ((kk & 1) == 0) {
        __builtin_prefetch(b + 240, 0, 3);
        __builtin_prefetch(e + 272, 0, 3);
        __builtin_prefetch(e + 336, 0, 3);
      }
    } else if ((kk & 3) == 0) {
      __builtin_prefetch(b + 448, 0, 3);
      __builtin_prefetch(e + 512, 0, 3);
    }
  }
};

}  // namespace prescott
}  // namespace TESMIRA_KNS
