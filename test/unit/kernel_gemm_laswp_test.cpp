// The double row-interchange packing copy (dlaswp_ncopy) of the HASWELL
// set's lines, one row per table that binds it (HASWELL, ZEN), against a
// model that applies the interchanges one row at a time, column by column,
// and packs the rows in 8-column panels: identity, chained, next-row and
// out-of-range pivots, a single row, every panel tail; all of A (rows k1..k2
// too) and nothing written outside A's rows or the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "unit/kernel_gemm_rows.h"
#include "unit/kernel_gemm_special_values.h"

namespace {

using i64 = std::int64_t;

using namespace gemm_special;

// Row interchanges with packing: the model applies them column by column
// (the kernel's column groups do not interact).
void laswp_model(i64 n, i64 k1, i64 k2, std::vector<double>& a, i64 lda,
                 const std::vector<int>& ipiv, std::vector<double>& buf) {
  const i64 depth = k2 - k1 + 1;
  for (i64 j = 0; j < n; ++j) {
    for (i64 i = k1; i <= k2; ++i) {
      i64 p = ipiv[i - 1];
      if (p < 1 || p > lda) p = i;  // out-of-range pivots do not interchange
      const double vi = a[(i - 1) + j * lda];
      double out = vi;
      if (p != i) {
        out = a[(p - 1) + j * lda];
        a[(p - 1) + j * lda] = vi;
      }
      buf[tesmira_test::packed_offset(j, i - k1, n, depth, 8)] = out;
    }
  }
}

void LaswpNcopy(const tesmira::target_table& T) {
  const i64 rows = 9;
  struct pivots {
    const char* name;
    i64 k1, k2;
    std::vector<int> ipiv;
  } const cases[] = {
      {"identity", 1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"interchanges", 2, 7, {1, 5, 3, 9, 5, 2, 8, 8, 9}},
      {"chained", 1, 4, {3, 3, 4, 1, 5, 6, 7, 8, 9}},
      // One row at a time: row 2 takes row 1 at once, row 4 row 3.
      {"next row", 1, 5, {2, 2, 4, 4, 9, 6, 7, 8, 9}},
      {"single row", 6, 6, {1, 2, 3, 4, 5, 8, 7, 8, 9}},
      {"out of range", 1, 6, {0, -4, 10, 1 << 30, 2, 6, 7, 8, 9}},
  };
  for (const pivots& pc : cases) {
    for (i64 n : {1, 3, 8, 15, 22}) {
      const i64 lda = rows;  // tight: a pivot past the rows would leave A
      std::vector<double> a(lda * n + 4), want_a;
      for (i64 x = 0; x < i64(a.size()); ++x) a[x] = x < lda * n ? value(x) + x : from_bits(kSentinel);
      want_a = a;
      const i64 depth = pc.k2 - pc.k1 + 1;
      std::vector<double> buf(n * depth + 8, from_bits(kSentinel)), want_buf = buf;
      laswp_model(n, pc.k1, pc.k2, want_a, lda, pc.ipiv, want_buf);
      T.dlaswp_ncopy(n, pc.k1, pc.k2, a.data(), lda, pc.ipiv.data(), buf.data());
      for (i64 x = 0; x < i64(a.size()); ++x)
        ASSERT_EQ(bits(a[x]), bits(want_a[x])) << pc.name << " n " << n << " A at " << x;
      for (i64 x = 0; x < i64(buf.size()); ++x)
        ASSERT_EQ(bits(buf[x]), bits(want_buf[x])) << pc.name << " n " << n << " buffer at " << x;
    }
  }
  // Rows outside the leading dimension, or none: nothing is written.
  std::vector<double> a(18, 1.0), buf(8, from_bits(kSentinel));
  const std::vector<int> ipiv(12, 1);
  for (auto [k1, k2] : {std::array<i64, 2>{0, 3}, {1, 10}, {4, 3}}) {
    T.dlaswp_ncopy(2, k1, k2, a.data(), 9, ipiv.data(), buf.data());
    for (double v : buf) ASSERT_EQ(bits(v), kSentinel);
    for (double v : a) ASSERT_EQ(v, 1.0);
  }
}

// The rows this build runs.
const auto kRowsHere = kernel_gemm_rows::rows_here({"HASWELL", "ZEN"});

TEST(GemmLaswp, NcopyInterchangesAndPacks) {
  kernel_gemm_rows::for_each_row(kRowsHere, LaswpNcopy);
}

}  // namespace
