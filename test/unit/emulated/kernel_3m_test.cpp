// The 3M micro-kernels and packing copies (kernel/shared/gemm3m_kernel.h,
// gemm3m_copy.h), single and double complex, one row per table that binds
// the shared 3M lines on 256-bit vectors at 8 x 4 single and 4 x 4 double
// (HASWELL, ZEN; SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS), each where this
// build runs it (the AVX-512 rows on the emulation build here), bit for bit against the scalar models of their order of operations (the
// reference 3M kernels): the kernel over every column block and row tile
// shape and the depths around its unrolled loop, with the weights of the
// three passes and others; the GEMM3M copies in both source forms and the
// SYMM3M/HEMM3M copies across the diagonal, with special values; nothing
// written outside the block or the panel. Then (production build) the
// drivers on the selected table's 3M kernels against the naive product on
// integer data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "unit/l3_gemm3m_copy_checks.h"
#include "unit/l3_gemm3m_support.h"
#include "unit/kernel_gemm_rows.h"

using namespace l3test;
using namespace l3test::copies3m;
using tesmira::p3m;

namespace {

// The kernel of table t against the model, over a grid of shapes.
template <class Pr> void kernel_grid(const target_table& t, const char* name) {
  using R = typename Pr::real;
  using P3 = p3m<Pr>;
  const R weights[][2] = {{0, 1}, {1, -1}, {-1, -1}, {R(0.5), R(-2)}};
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33})
    for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 25})
      for (i64 k : {1, 7, 23, 24, 25, 31, 32, 40}) {
        const std::vector<R> pa = values<R>(m * k, 0.3 * m + k);
        const std::vector<R> pb = values<R>(n * k, 1.7 * n - k);
        const i64 ldc = m + 3;
        for (const auto& w : weights) {
          std::vector<R> got = values<R>(2 * ldc * n, double(m * n));
          std::vector<R> want = got;
          (t.*P3::kernel)(m, n, k, w[0], w[1], pa.data(), pb.data(), got.data(), ldc);
          set3m<Pr>::ref::kernel(m, n, k, w[0], w[1], pa.data(), pb.data(), want.data(), ldc);
          for (std::size_t e = 0; e < got.size(); ++e)
            ASSERT_TRUE(same_bits(got[e], want[e]))
                << name << " " << Pr::letter << " m " << m << " n " << n << " k " << k
                << " weights " << w[0] << "," << w[1] << " real " << e;
        }
      }
  // Empty extents: C untouched even with NaN weights.
  const R nan = std::numeric_limits<R>::quiet_NaN();
  std::vector<R> c(8, R(1)), pa(8, R(1)), pb(8, R(1));
  const i64 empty[3][3] = {{0, 2, 2}, {2, 0, 2}, {2, 2, 0}};
  for (const i64* s : empty) {
    (t.*P3::kernel)(s[0], s[1], s[2], nan, nan, pa.data(), pb.data(), c.data(), 2);
    for (R x : c) EXPECT_EQ(x, R(1)) << name;
  }
}


class Kernel3m : public ::testing::TestWithParam<table_rows::table_row> {
 protected:
  target_table& table() { return *GetParam().t; }
  const char* name() { return GetParam().name; }
};

TEST_P(Kernel3m, KernelMatchesModel) {
  SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name);
  ref3::scoped_table use(&table());  // the model reads the set's widths
  kernel_grid<prec_c>(table(), name());
  kernel_grid<prec_z>(table(), name());
}

TEST_P(Kernel3m, GemmCopiesMatchModel) {
  SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name);
  ref3::scoped_table use(&table());
  gemm_copies<prec_c>(table(), name());
  gemm_copies<prec_z>(table(), name());
}

TEST_P(Kernel3m, SymmAndHemmCopiesMatchModel) {
  SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name);
  ref3::scoped_table use(&table());
  symm_copies<prec_c, false>(table(), name());
  symm_copies<prec_c, true>(table(), name());
  symm_copies<prec_z, false>(table(), name());
  symm_copies<prec_z, true>(table(), name());
}

// Every row, each skipped where this build does not run its table.
INSTANTIATE_TEST_SUITE_P(Tables, Kernel3m, ::testing::ValuesIn(kernel_gemm_rows::avx_rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#ifndef TESMIRA_TEST_EMULATED_TABLES
namespace {

// The 3M drivers on the selected table's 3M kernels and blocking (reference
// complex GEMM kernels stand in for its beta), rows and depth across the 3M
// blocks: every product exact on integer data.
template <class Pr> void drivers_on_table() {
  using E = elem<Pr>;
  const i64 P = kolvane->*p3m<Pr>::block_m, Q = kolvane->*p3m<Pr>::block_k;
  const shape3m shapes[] = {{P + 13, 29, Q + 7}, {2 * P + 5, 7, 3}, {61, 45, 2 * Q + 1}};
  for (const shape3m& s : shapes)
    for (int idx : {0, 2 + 8, 1 + 12, 7}) {
      case3m<Pr> x(idx & 3, idx >> 2, s, E(2, -1), E(1, 1));
      EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[0][idx])) << Pr::letter << " index " << idx;
      EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[1][idx], 8)) << Pr::letter << " threaded " << idx;
    }
  for (int herm = 0; herm < 2; ++herm)
    for (int idx = 0; idx < 4; ++idx) {
      case3m<Pr> x(herm != 0, idx >> 1, idx & 1, {P + 3, 37, 0}, E(-1, 2), E(0, 0));
      EXPECT_TRUE(x.run(drivers3m<Pr>::symm[herm][0][idx]))
          << Pr::letter << (herm ? " hemm3m " : " symm3m ") << idx;
    }
}

TEST(Drivers3mOnTable, ExactOnIntegerData) {
  target_table t = reference_table();
  const target_table& base = *kolvane;
  // The selected table's own 3M kernels, copies and blocks, and its
  // complex GEMM blocks, which place pack_b and set the threaded steps.
#define TT_KEEP(p)                                                        \
  t.p##gemm_block_m = base.p##gemm_block_m;                               \
  t.p##gemm_block_k = base.p##gemm_block_k;                               \
  t.p##gemm_block_n = base.p##gemm_block_n;                               \
  t.p##gemm3m_block_m = base.p##gemm3m_block_m;                           \
  t.p##gemm3m_block_k = base.p##gemm3m_block_k;                           \
  t.p##gemm3m_block_n = base.p##gemm3m_block_n;
  TT_KEEP(c) TT_KEEP(z)
#undef TT_KEEP
  ref3::scoped_table use(&t);
  drivers_on_table<prec_c>();
  drivers_on_table<prec_z>();
}

}  // namespace
#endif
