// The single-precision out-of-place copies of the tables whose row-major
// transposing copy is the blocked one (SANDYBRIDGE, the FMA4 sets, HASWELL,
// ZEN and the AVX-512 sets), bit for bit against the element rule, on every
// such table this build runs: B = alpha op(A), every element one product,
// except that a zero alpha (-0.0 too) stores +0.0 without reading A in all
// four forms (NaN and infinity in A do not reach B). The row-major
// transposing copy is blocked (384 rows, 16-column groups only when ldb mod
// 1024 lies in 4..1020, then 8, 4, 2, 1): shapes and leading dimensions
// across those edges, with the rows of B past the copied ones untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "unit/table_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

std::uint32_t bits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

float from_bits(std::uint32_t u) {
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

const float canary = from_bits(0x7fa5a5a5u);  // a signalling NaN no result has

// A's values: integers of both signs with NaN, a signalling NaN, infinities
// and -0.0 among them.
float source_value(i64 e) {
  switch (e % 23) {
    case 3: return std::numeric_limits<float>::quiet_NaN();
    case 7: return std::numeric_limits<float>::infinity();
    case 11: return -std::numeric_limits<float>::infinity();
    case 13: return -0.0f;
    case 17: return from_bits(0x7f800123u);  // signalling NaN
    default: return float(e % 19) - 9.0f;
  }
}

struct form {
  const char* name;
  decltype(&target_table::somatcopy_k_rt) slot;
  bool row, trans;
};
// The tables whose somatcopy_k_rt is kernel/shared/omatcopy_rt_blocked.h.
const char* const kBlocked[] = {"SANDYBRIDGE", "BULLDOZER",  "PILEDRIVER", "STEAMROLLER",
                                "EXCAVATOR",   "HASWELL",    "ZEN",        "SKYLAKEX",
                                "COOPERLAKE",  "SAPPHIRERAPIDS"};

// The rows of those tables that this build runs.
std::vector<table_rows::table_row> blocked_rows() {
  std::vector<table_rows::table_row> out;
  for (const auto& row : table_rows::kRows)
    for (const char* name : kBlocked)
      if (std::string(row.name) == name && table_rows::row_runs_here(row.target)) out.push_back(row);
  return out;
}

#define SKIP_WITHOUT_ROWS(rows) \
  if ((rows).empty()) GTEST_SKIP() << "none of these tables runs in this build"

const form forms[] = {{"cn", &target_table::somatcopy_k_cn, false, false},
                      {"rn", &target_table::somatcopy_k_rn, true, false},
                      {"ct", &target_table::somatcopy_k_ct, false, true},
                      {"rt", &target_table::somatcopy_k_rt, true, true}};

// Runs one copy and checks every element of B's storage: the copied ones
// against the rule, the rest of each line still the canary. The plain copy
// (alpha 1) of the cn, rn and ct forms keeps a signalling NaN's bits; rt
// multiplies it by 1, which quiets it (a NaN product: any NaN).
::testing::AssertionResult check(const target_table& t, const form& f, i64 rows, i64 cols,
                                 float alpha, i64 extra_ldb) {
  const i64 alines = f.row ? rows : cols, alen = f.row ? cols : rows;
  const i64 br = f.trans ? cols : rows, bc = f.trans ? rows : cols;
  const i64 blines = f.row ? br : bc, blen = f.row ? bc : br;
  const i64 lda = alen + 3, ldb = blen + extra_ldb;
  std::vector<float> a(std::size_t(alines * lda));
  for (std::size_t e = 0; e < a.size(); ++e) a[e] = source_value(i64(e));
  std::vector<float> b(std::size_t(blines * ldb + 8), canary);
  (t.*f.slot)(rows, cols, alpha, a.data(), lda, b.data(), ldb);
  const bool copies = alpha == 1.0f && !(f.row && f.trans);
  for (i64 l = 0; l < blines; ++l)
    for (i64 x = 0; x < ldb; ++x) {
      const float got = b[std::size_t(l * ldb + x)];
      float want = canary;
      if (x < blen) {
        // B line l, element x is op(A)(p, q) with (p, q) the (row, column)
        // of B; A(i, j) lies at line (row ? i : j), element (row ? j : i).
        const i64 p = f.row ? l : x, q = f.row ? x : l;  // B's row and column
        const i64 i = f.trans ? q : p, j = f.trans ? p : q;
        const float s = a[std::size_t(f.row ? i * lda + j : j * lda + i)];
        want = alpha == 0.0f ? 0.0f : copies ? s : alpha * s;
      }
      // A product with NaN operands may carry either operand's payload; it
      // is quiet.
      const bool products_nan = x < blen && !copies && std::isnan(want) && std::isnan(got) &&
                                (bits(got) & 0x00400000u) != 0;
      if (bits(got) != bits(want) && !products_nan)
        return ::testing::AssertionFailure()
               << f.name << " " << rows << "x" << cols << " alpha " << alpha << " ldb " << ldb
               << ": line " << l << " element " << x << " got 0x" << std::hex << bits(got)
               << " want 0x" << bits(want);
    }
  for (std::size_t e = std::size_t(blines * ldb); e < b.size(); ++e)
    if (bits(b[e]) != bits(canary))
      return ::testing::AssertionFailure() << f.name << " wrote past B";
  return ::testing::AssertionSuccess();
}

TEST(BlockedSmatcopy, CopiesMatchTheElementRule) {
  const auto rows_here = blocked_rows();
  SKIP_WITHOUT_ROWS(rows_here);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [name, t, need] : rows_here) {
    SCOPED_TRACE(name);
    for (const form& f : forms)
      for (float alpha : {2.5f, 1.0f, 0.0f, -0.0f, nan})
        for (i64 rows : {1, 3, 6})
          for (i64 cols : {1, 5, 17})
            EXPECT_TRUE(check(*t, f, rows, cols, alpha, 2));
  }
}

// The row-major transposing copy across its blocks: 385 rows (blocks of
// 384 and 1), 1000 rows with 37 columns (8, 8, 8, 8, 4, 1 or 16, 16, 4, 1
// by ldb), 31 columns (16, 8, 4, 2, 1); leading dimensions whose remainder
// mod 1024 lies outside 4..1020 (1024, 1021, 3 past a multiple) and inside.
TEST(BlockedSmatcopy, RowMajorTransposeAcrossItsBlocks) {
  const auto rows_here = blocked_rows();
  SKIP_WITHOUT_ROWS(rows_here);
  struct shape {
    i64 rows, cols;
  };
  const form& rt = forms[3];
  for (const auto& [name, t, need] : rows_here) {
    SCOPED_TRACE(name);
    for (shape s : {shape{385, 9}, shape{1000, 37}, shape{7, 31}, shape{389, 16}, shape{2, 3}})
      for (i64 ldb : {1024, 1021, 1027, 1000, 2000, 2051})
        for (float alpha : {-1.5f, 1.0f, 0.0f}) {
          if (ldb < s.rows) continue;
          EXPECT_TRUE(check(*t, rt, s.rows, s.cols, alpha, ldb - s.rows));
        }
  }
}

// Nothing is read or written for an empty matrix, whatever alpha.
TEST(BlockedSmatcopy, EmptyMatricesTouchNothing) {
  const auto rows_here = blocked_rows();
  SKIP_WITHOUT_ROWS(rows_here);
  for (const auto& [name, t, need] : rows_here)
    for (const form& f : forms)
      for (float alpha : {0.0f, 1.0f, 3.0f}) {
        float b[4] = {canary, canary, canary, canary};
        (t->*f.slot)(0, 3, alpha, nullptr, 1, b, 4);
        (t->*f.slot)(3, 0, alpha, nullptr, 4, b, 1);
        for (float v : b) EXPECT_EQ(bits(v), bits(canary)) << name << " " << f.name;
      }
}

}  // namespace
