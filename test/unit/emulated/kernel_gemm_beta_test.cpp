// The real beta kernels (C := beta*C before a micro-kernel adds into C) of
// the AVX2 and AVX-512 tables in both precisions, one row per table, each
// where this build runs it, by the rule of the template it binds:
// kernel/shared/gemm_beta.h (HASWELL, SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS:
// a zero beta of either sign stores +0.0 without reading C, every other
// beta, 1 and NaN included, multiplies) or kernel/shared/gemm_beta_fill.h
// (ZEN's own slots: a zero or NaN beta is stored itself, sign and payload
// kept, C unread; every other beta multiplies). Special values in C (NaN
// and infinity vanish under a storing beta), blocks tight (one contiguous
// block) and loose, canaries around the block, empty blocks with no C.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/target_table.h"
#include "support/model_operands.h"
#include "unit/kernel_gemm_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::bits_of;

template <class T> T from_bits(bits_of<T> u) {
  T v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
template <class T> bits_of<T> to_bits(T v) {
  bits_of<T> u;
  std::memcpy(&u, &v, sizeof v);
  return u;
}
template <class T> T canary() { return from_bits<T>(bits_of<T>(0x5a5a5a5a5a5a5a5aull)); }

template <class T> auto beta_slot() {
  if constexpr (sizeof(T) == 8) return &target_table::dgemm_beta;
  else return &target_table::sgemm_beta;
}

template <class T> void check_row(const table_rows::table_row& row) {
  const bool fill_rule = !std::strcmp(row.name, "ZEN");
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  // NaNs with payloads and either sign: a storing beta keeps its bits.
  const T pay_nan = sizeof(T) == 8 ? from_bits<T>(bits_of<T>(0x7ff8000000012345ull))
                                   : from_bits<T>(bits_of<T>(0x7fc01234u));
  const T neg_nan = sizeof(T) == 8 ? from_bits<T>(bits_of<T>(0xfff8000000000042ull))
                                   : from_bits<T>(bits_of<T>(0xffc00042u));
  const T betas[] = {T(0), T(-0.0), pay_nan, neg_nan, T(2), T(1), T(-0.5), T(2.5), inf};
  const T specials[] = {T(0), T(-0.0), T(1), nan, inf, -inf, T(-3.5), T(0.75), T(7)};
  const std::array<i64, 3> shapes[] = {{13, 3, 16}, {8, 2, 8}, {7, 1, 9}, {1, 1, 1},
                                       {17, 4, 17}, {24, 2, 30}, {5, 3, 8}, {6, 4, 6},
                                       {13, 2, 13}, {5, 3, 5},  {5, 3, 7}, {0, 3, 4},
                                       {4, 0, 4}};
  for (auto [m, n, ldc] : shapes)
    for (T beta : betas) {
      std::vector<T> c(ldc * (n + 1) + 4, canary<T>());
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) c[i + j * ldc] = specials[(i + 3 * j) % 9];
      std::vector<T> want = c;
      const bool store = beta == T(0) || (fill_rule && beta != beta);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          T& w = want[i + j * ldc];
          w = store ? (fill_rule ? beta : T(0)) : w * beta;
        }
      EXPECT_EQ(((*row.t).*beta_slot<T>())(m, n, 0, beta, nullptr, 0, nullptr, 0, c.data(), ldc),
                0);
      for (std::size_t x = 0; x < c.size(); ++x) {
        // The payload of a NaN that a product makes is not part of the rule.
        const bool made_nan = !store && want[x] != want[x] && c[x] != c[x];
        ASSERT_TRUE(made_nan || to_bits(c[x]) == to_bits(want[x]))
            << row.name << ' ' << m << 'x' << n << " ldc " << ldc << " beta " << beta << " (0x"
            << std::hex << to_bits(beta) << std::dec << ") element " << x << ": " << c[x]
            << " where " << want[x] << " was due";
      }
    }
  // Empty blocks touch nothing (C is null: any access would crash).
  for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {-1, 3}, {3, -2}})
    for (T beta : {T(0), T(2), nan})
      EXPECT_EQ(((*row.t).*beta_slot<T>())(m, n, 0, beta, nullptr, 0, nullptr, 0, nullptr, 4), 0)
          << row.name;
}

TEST(GemmBeta, EachTableKeepsItsRule) {
  const auto rows = kernel_gemm_rows::avx_rows_here();
  if (rows.empty()) GTEST_SKIP() << "no row runs in this build";
  for (const auto& row : rows) {
    check_row<double>(row);
    check_row<float>(row);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
