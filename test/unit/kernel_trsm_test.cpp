// The real TRSM kernels, one row per (table, precision, GEMM under them),
// held to the TRSM model (support/trsm_tile_model.h), which makes the same
// GEMM calls and solves each tile in scalar code; kernel and model must
// agree bit for bit in C and in both panels. The rows and their policies
// (kernel_trsm_rows.h): the 4 x 8 double tiles (HASWELL, ZEN; the full RN
// tile fused), 8 x 4 double and 16 x 4 single (SANDYBRIDGE), the AVX2
// single kernels' column groups (HASWELL, ZEN, 8 x 4), the SSE tile orders
// of PRESCOTT and BARCELONA (4 x 4 double, 8 x 4 single) and NEHALEM's
// split rules (2 x 8 double, 4 x 8 single); these last sum each tile's
// solved part themselves in their tile orders. The others subtract it
// through the table's GEMM slot: the double rows run under a copy of the
// table whose dgemm_kernel slot is a scalar model of the GEMM contract and
// again under the table's own GEMM kernel; the single rows under the
// table's own (the model table replaces only the double and double-complex
// GEMM slots). Beside the model: every copy with its kernel solves
// exactly, a left solve cut into row slices equals one call, and the AVX2
// single groups treat an empty chain as they should. The AVX-512 tables'
// rows (16 x 2 double, 16 x 4 single, fused tile solves) are in
// emulated/kernel_tri_avx512_test.cpp, with the same checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unit/kernel_trsm_rows.h"

using namespace trsm_rows;

namespace {

// The PRESCOTT, BARCELONA and NEHALEM kernels call no GEMM slot: one row
// under the table itself.
const model_row kModelRows[] = {
    {&kHaswell, false, false},        {&kHaswell, false, true},
    {&kZen, false, false},            {&kZen, false, true},
    {&kSandybridge, false, false},    {&kSandybridge, false, true},
    {&kNehalem, false, true},
    {&kPrescott, false, true},        {&kBarcelona, false, true},
    {&kHaswellSingle, true, true},    {&kZenSingle, true, true},
    {&kSandybridgeSingle, true, true}, {&kNehalemSingle, true, true},
    {&kPrescottSingle, true, true},   {&kBarcelonaSingle, true, true},
};

class TrsmKernelModel : public ::testing::TestWithParam<model_row> {};

// The double sets whose copies and kernels the drivers pair.
const set_desc* const kDoubleSets[] = {&kHaswell,     &kZen,      &kSandybridge,
                                       &kNehalem,     &kPrescott, &kBarcelona};

class TrsmKernelDouble : public ::testing::TestWithParam<const set_desc*> {
 protected:
  void SetUp() override {
    if (!GetParam()->runs())
      GTEST_SKIP() << GetParam()->name << "'s code does not run in this build here";
  }
};

}  // namespace

TEST_P(TrsmKernelModel, KernelsFollowTheirSetsOrder) { check_model_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tables, TrsmKernelModel, ::testing::ValuesIn(kModelRows),
                         [](const auto& info) { return info.param.name(); });

// A full group forms C + its chain even when the chain is empty, so a
// right-hand side of -0.0 is solved from +0.0 there, while an edge panel
// without a slot call solves it as it stands: n = 13 is a 12-column group
// and a 1-wide edge, k the block alone (the first unknown solved has no
// update), unit diagonal.
TEST(TrsmKernelAvx2Single, FullGroupsAddTheEmptyChainEdgesDoNot) {
  int ran = 0;
  for (const set_desc* sd : {&kHaswellSingle, &kZenSingle}) {
    if (!sd->runs()) continue;
    ++ran;
    for (kind kd : {kind::LN, kind::LT, kind::RN, kind::RT}) {
      SCOPED_TRACE(std::string(sd->name) + " " + tesmira_test::trsm_name(kd));
      const bool left = is_left(kd), fwd = tesmira_test::trsm_forward(kd);
      const i64 m = 8, n = 13, k = left ? m : n, ldc = m;
      const i64 tw = left ? m : n;
      std::vector<float> tri(std::size_t(tw * k)), rhs(std::size_t((left ? n : m) * k), 0.0f);
      for (i64 j = 0; j < tw; ++j)
        for (i64 q = 0; q < k; ++q)
          tri[std::size_t(tesmira_test::packed_offset(j, q, tw, k, left ? 8 : 4))] =
              q == j ? 1.0f : 0.5f;
      std::vector<float> c(std::size_t(ldc * n), -0.0f);
      auto& pa = left ? tri : rhs;
      auto& pb = left ? rhs : tri;
      kernel_of<float>(kd, *sd)(m, n, k, -1.0f, pa.data(), pb.data(), c.data(), ldc, 0);
      // The first unknown of the edge column 12 (left: the first row
      // solved; right: every row, the edge being solved first in RT and
      // from a slot update of zeros in RN, fma(-1, +0, -0) = -0).
      const i64 first_row = fwd ? 0 : m - 1;
      for (i64 i = 0; i < m; ++i) {
        if (left && i != first_row) continue;
        EXPECT_TRUE(std::signbit(c[std::size_t(i + 12 * ldc)])) << "edge row " << i;
      }
      for (i64 j = 0; j < 12; ++j)
        for (i64 i = 0; i < m; ++i)
          EXPECT_FALSE(std::signbit(c[std::size_t(i + j * ldc)])) << i << ", " << j;
    }
  }
  SKIP_IF_NONE_RAN(ran);
}

TEST_P(TrsmKernelDouble, CopiesAndKernelsSolveExactly) { solve_exactly(*GetParam()); }

// A left solve cut into row slices of one packed triangle, in the kernel's
// direction, equals one call over all rows.
TEST_P(TrsmKernelDouble, LeftSolveInRowSlicesEqualsOneCall) { left_solve_in_slices(*GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tables, TrsmKernelDouble, ::testing::ValuesIn(kDoubleSets),
                         [](const auto& info) { return std::string(info.param->name); });
