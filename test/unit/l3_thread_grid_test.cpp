// The pure rules of the threaded GEMM: the thread grid, the split of rows
// and columns into parts, the depth blocks and the sub-panels of a half.
#include <gtest/gtest.h>

#include <vector>

#include "driver/level3/gemm_thread.h"

using namespace tesmira::level3;

namespace {

TEST(L3ThreadGrid, ChosenGrids) {
  struct row {
    i64 m, n, t0, w, rows, groups;
  };
  const row rows[] = {
      {2000, 2000, 4, 8, 2, 2},   // 4 x 1, evened out to 2 x 2 and no further
      {15, 7, 8, 8, 1, 1},        // m < 2W and n < W: serial
      {15, 100, 8, 8, 1, 8},      // rows stay whole, columns up to T0
      {15, 20, 8, 8, 1, 3},       // ... or n / W groups
      {2000, 2000, 1, 8, 1, 1},   // one thread
      {40, 4000, 16, 8, 1, 16},   // 4 row parts (4 x 8 <= 40), evened out to 1
      {4000, 4000, 15, 8, 5, 3},  // 15 x 1 reads more than 5 x 3
      {4000, 4000, 16, 8, 4, 4},
      {4000, 100, 16, 8, 16, 1},  // n < row_parts x W: one column group
      {1000, 1000, 14, 8, 7, 2},
      {64, 1, 4, 8, 4, 1},
      {100, 100, 99, 8, 4, 4},    // T0 above 16 counts as 16
  };
  for (const row& r : rows) {
    const thread_grid g = choose_grid(r.m, r.n, r.t0, r.w);
    EXPECT_EQ(g.row_parts, r.rows) << r.m << " x " << r.n << " on " << r.t0;
    EXPECT_EQ(g.column_groups, r.groups) << r.m << " x " << r.n << " on " << r.t0;
  }
}

// Jobs of one depth block: a thread count whose grid is one row part or
// one column group gives up one or two threads for a grid on which each
// thread packs less; every other grid stays (jobs with more row parts
// than groups swap them, where the rows are short).
TEST(L3ThreadGrid, ChosenGridsOfOneDepthBlock) {
  struct row {
    bool single;
    i64 m, n, t0, rows, groups;
  };
  const row rows[] = {
      {false, 200, 200, 11, 2, 5},   // 11 x 1: 10 threads, 5 x 2 swapped
      {false, 256, 256, 7, 2, 3},    // 7 x 1: 6 threads
      {false, 200, 200, 15, 3, 5},   // 5 x 3 swapped, all threads
      {false, 200, 200, 16, 4, 4},
      {false, 200, 200, 12, 3, 4},
      {false, 1000, 100, 11, 11, 1},  // tall: no better grid
      {false, 100, 1000, 11, 1, 11},  // wide: no better grid
      {true, 200, 200, 11, 3, 3},    // 5 x 2 on 10 threads has groups of 120 and 80 columns
      {true, 200, 200, 15, 3, 5},    // 5 x 3 swapped, as in double
      {true, 200, 200, 8, 2, 4},     // 4 x 2 swapped
      {true, 300, 300, 8, 4, 2},     // 150-row parts: not swapped
      {true, 200, 200, 16, 4, 4},
      {true, 160, 160, 7, 3, 2},     // 7 x 1: 6 threads, groups of 88 and 72 columns
  };
  for (const row& r : rows) {
    const thread_grid g = r.single ? single_block_grid(r.m, r.n, r.t0, 8, 8, 8)
                                   : one_block_grid(r.m, r.n, r.t0, 8);
    EXPECT_EQ(g.row_parts, r.rows) << r.single << " " << r.m << " x " << r.n << " on " << r.t0;
    EXPECT_EQ(g.column_groups, r.groups) << r.single << " " << r.m << " x " << r.n << " on " << r.t0;
  }
}

// C no taller than wide with at least wide_columns columns a thread (half as
// many in complex; real_wide_columns for a real job of several depth
// blocks) goes in column groups only, but for a real job of one depth block
// whose row parts hold at most own_columns_rows rows (single precision:
// unless they have single_block_columns a thread); any other job keeps the
// grid
// of choose_grid or, for a real job of one depth block, of one_block_grid or
// single_block_grid.
TEST(L3ThreadGrid, ChosenGridsOfWideJobs) {
  tesmira::target_table t{};
  t.thread_min_width = 8;
  t.dgemm_block_k = t.sgemm_block_k = t.zgemm_block_k = 256;
  struct row {
    char prec;
    i64 m, n, k, t0, row_parts, column_groups;
  };
  const row rows[] = {
      {'d', 400, 400, 1000, 15, 1, 15},  // choose_grid: 5 x 3
      {'s', 400, 400, 400, 8, 1, 8},     // 4 x 2
      {'d', 200, 200, 8000, 8, 1, 8},
      {'d', 360, 360, 1000, 15, 1, 15},
      {'d', 128, 128, 300, 15, 1, 15},   // 8.5 columns a thread
      {'d', 110, 110, 1000, 15, 7, 2},   // fewer
      {'s', 600, 400, 1000, 15, 5, 3},   // taller than wide
      {'d', 4000, 1000, 1000, 15, 5, 3},
      {'z', 200, 200, 1000, 15, 1, 15},  // complex: 12 columns a thread
      {'z', 200, 200, 100, 15, 1, 15},   // ... at any depth
      {'z', 150, 150, 1000, 15, 5, 3},
      {'d', 1000, 1000, 64, 15, 1, 15},  // one depth block (one_block_grid: 5 x 3)
      {'d', 400, 400, 256, 15, 5, 3},    // ... of 80-row parts: own halves already
      {'s', 200, 200, 200, 15, 3, 5},    // ... 13 columns a thread: single_block_grid's
      {'s', 200, 200, 200, 8, 1, 8},     // ... 25 columns a thread (single_block_grid: 2 x 4)
      {'d', 200, 200, 200, 8, 2, 4},     // ... double keeps it
  };
  for (const row& r : rows) {
    thread_grid g{};
    if (r.prec == 'd') g = plain_grid<tesmira::prec_d>(t, r.m, r.n, r.k, r.t0);
    if (r.prec == 's') g = plain_grid<tesmira::prec_s>(t, r.m, r.n, r.k, r.t0);
    if (r.prec == 'z') g = plain_grid<tesmira::prec_z>(t, r.m, r.n, r.k, r.t0);
    EXPECT_EQ(g.row_parts, r.row_parts) << r.prec << " " << r.m << " x " << r.n << " x " << r.k << " on " << r.t0;
    EXPECT_EQ(g.column_groups, r.column_groups) << r.prec << " " << r.m << " x " << r.n << " x " << r.k << " on " << r.t0;
  }
}

TEST(L3ThreadGrid, GridStaysWithinThreadsAndRows) {
  for (i64 t0 = 1; t0 <= 16; ++t0)
    for (i64 m : {1, 7, 15, 16, 17, 63, 64, 65, 129, 1000, 5000})
      for (i64 n : {1, 7, 8, 9, 31, 64, 100, 1000, 5000}) {
        for (const thread_grid g : {choose_grid(m, n, t0, 8), one_block_grid(m, n, t0, 8),
                                    single_block_grid(m, n, t0, 8, 8, 8)}) {
          ASSERT_GE(g.row_parts, 1);
          ASSERT_GE(g.column_groups, 1);
          ASSERT_LE(g.threads(), t0) << m << " x " << n;
          if (m >= 16) {
            ASSERT_LE(g.row_parts * 8, m) << m << " x " << n;
          }
        }
      }
}

TEST(L3ThreadGrid, PartBounds) {
  struct row {
    i64 total, parts, min_width, multiple;
    std::vector<i64> widths;  // of the parts made; the rest are empty
  };
  const row rows[] = {
      {17, 4, 0, 4, {8, 3, 3, 3}},
      {9, 2, 0, 4, {8, 1}},
      {10, 4, 8, 4, {8, 2, 0, 0}},      // raised to W: the last parts empty
      {1000, 15, 0, 4, {68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 64, 64, 64, 64, 64}},
      {3, 4, 0, 8, {1, 1, 1}},          // fewer rows than parts
      {0, 4, 0, 4, {}},
      {64, 4, 0, 8, {16, 16, 16, 16}},
  };
  for (const row& r : rows) {
    i64 b[17];
    split_parts(100, r.total, r.parts, r.min_width, r.multiple, b);
    EXPECT_EQ(b[0], 100);
    for (int i = 0; i < 16; ++i) {
      const i64 want = i < static_cast<int>(r.widths.size()) ? r.widths[i] : 0;
      EXPECT_EQ(b[i + 1] - b[i], want) << r.total << " into " << r.parts << ", part " << i;
    }
    EXPECT_EQ(b[16], 100 + r.total);
  }
}

TEST(L3ThreadGrid, BlockSizes) {
  auto depth_blocks = [](i64 k, i64 q) {
    std::vector<i64> v;
    for (i64 ls = 0; ls < k; ls += v.back()) v.push_back(depth_block(k - ls, q));
    return v;
  };
  EXPECT_EQ(depth_blocks(300, 256), (std::vector<i64>{150, 150}));
  EXPECT_EQ(depth_blocks(513, 256), (std::vector<i64>{256, 129, 128}));
  EXPECT_EQ(depth_blocks(256, 256), (std::vector<i64>{256}));

  std::vector<i64> panels;
  for (i64 left = 30; left > 0; left -= panels.back()) panels.push_back(half_subpanel(left, 4));
  EXPECT_EQ(panels, (std::vector<i64>{12, 12, 4, 2}));
}

}  // namespace
